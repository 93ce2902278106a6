// A capture folder of a test's own, and what is in it.
#pragma once

#include "temp_files.h"

#include <filesystem>
#include <set>
#include <string>

namespace talo::test {

inline std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// An empty folder of the test's own, removed again when the test ends.
class CaptureFolder {
public:
    explicit CaptureFolder(const std::string& name) : path(tempPath(name))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~CaptureFolder() { std::filesystem::remove_all(path); }
    CaptureFolder(const CaptureFolder&) = delete;
    CaptureFolder& operator=(const CaptureFolder&) = delete;

    const std::filesystem::path path;
};

}  // namespace talo::test
