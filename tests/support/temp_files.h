// Temporary files for the tests and the programs they start.
#pragma once

#include <string>

namespace talo::test {

// A file name in the test folder, one per process: other build folders may run
// the same tests at the same time.
std::string tempPath(const std::string& name);

// A new empty file of its own in $TMPDIR (else /tmp), "talo-<tag>-" and a
// unique ending; the caller removes it.
std::string createTempFile(const std::string& tag);

}  // namespace talo::test
