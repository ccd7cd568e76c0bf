#pragma once

#include <string>

namespace vrn::test {

// The path prefix (a resolved folder with its trailing "/", or a file's resolved path) whose
// files a test's own stand-ins for write or fsync make fail, as a failing medium would; empty
// for none.
std::string& FailingFolder();

// TRUE when the file of the descriptor, as the kernel names it, lies under FailingFolder().
bool UnderFailingFolder(int fd);

}  // namespace vrn::test
