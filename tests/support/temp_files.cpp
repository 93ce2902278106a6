#include "temp_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace talo::test {

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "talo_" + std::to_string(getpid()) + "_" + name;
}

std::string createTempFile(const std::string& tag)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder ? folder : "/tmp") + "/talo-" + tag + "-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

}  // namespace talo::test
