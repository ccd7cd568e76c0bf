#include "platform/rename_file.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/file_error.h"

namespace vrn {

void RenameFile(const std::string& strFrom, const std::string& strTo, bool bMayReplace) {
    // RENAME_NOREPLACE decides in the kernel, so nothing can take the name in between.
    const unsigned nFlags = bMayReplace ? 0U : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), nFlags) != 0) {
        throw FileError(errno, strTo);
    }
}

}  // namespace vrn
