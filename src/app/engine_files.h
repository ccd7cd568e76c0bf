#pragma once

#include <string>

namespace vrn {

class File;
struct FileIdentity;

// Deletes a file. Throws FileError.
void RemoveFile(const std::string& strPath);

// Closes a file that a stopped job leaves as far as it got, after putting its bytes on the
// device (the user may take the medium out next); failures are not reported here.
void LeaveFile(File& file) noexcept;

// TRUE when nothing at all, not even a link, has the name.
bool NothingAt(const std::string& strPath);
// Deletes the file under the name, but only while the name itself (not a link) still names the
// file of that identity; for a file the job created and must take away again. Failures are not
// reported.
void RemoveIfSameFile(const std::string& strPath, const FileIdentity& identity) noexcept;

// TRUE when no folder is found under the path: nothing is there, or something else than a
// folder. The empty path is the current folder.
bool FolderIsMissing(const std::string& strFolder);

// TRUE when two paths name one file: the same device and inode where both exist, else the same
// resolved folder and name (a file still on another medium, or not yet created).
bool SameFile(const std::string& strFirst, const std::string& strSecond);

}  // namespace vrn
