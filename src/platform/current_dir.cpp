/*
 * Reads and changes the working directory of the whole process, against which relative paths
 * resolve.
 */
#include "platform/current_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace vrn {

std::optional<std::string> GetCurrentDir() {
    // Given a null buffer, getcwd allocates one that fits, which free must release.
    std::unique_ptr<char, decltype(&std::free)> p(::getcwd(nullptr, 0), &std::free);
    if (!p) {
        return std::nullopt;
    }
    return std::string(p.get());
}

bool SetCurrentDir(const std::string& strPath) {
    return !strPath.empty() && ::chdir(strPath.c_str()) == 0;
}

}  // namespace vrn
