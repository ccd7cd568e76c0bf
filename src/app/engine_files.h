#pragma once

#include <string>

namespace vrn {

class File;

// Deletes a file. Throws FileError.
void RemoveFile(const std::string& strPath);

// Closes a file that a stopped job leaves as far as it got, after putting its bytes on the
// device (the user may take the medium out next); failures are not reported here.
void LeaveFile(File& file) noexcept;

// TRUE when two paths name one file: the same device and inode where both exist, else the same
// resolved folder and name (a file still on another medium, or not yet created).
bool SameFile(const std::string& strFirst, const std::string& strSecond);

}  // namespace vrn
