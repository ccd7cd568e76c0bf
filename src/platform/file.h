#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrn {

// Which file a path or an open descriptor is: two names of one file compare equal.
struct FileIdentity {
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& strPath);

// What changes when a file's bytes are written: its size and modification time.
struct FileStamp {
    std::int64_t m_nSize = 0;
    std::int64_t m_nSeconds = 0;
    std::int64_t m_nNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// An open file with the open modes and sharing rules the engines use. Sharing is realised with
// open file description locks, so another instance of the program cannot write what we read or
// touch what we write. Only regular files can be opened.
class File {
  public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,  // create, or truncate an existing file; never through a dangling link
        modeCreateNew = 0x2000,  // create a new file; fails (EEXIST) when anything, a link too,
                                 // has the name
        typeText = 0x4000,       // accepted for symmetry; bytes are never translated
        typeBinary = 0x8000,
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // FALSE when the file cannot be opened; LastError() then holds errno.
    bool Open(const std::string& strPath, unsigned nFlags);
    bool IsOpen() const { return m_fd >= 0; }
    int LastError() const { return m_nLastError; }
    const std::string& GetFilePath() const { return m_strPath; }
    int Descriptor() const { return m_fd; }

    // The count read, 0 at the end of the file. Throws FileError.
    std::size_t Read(std::span<std::byte> buffer);
    // Reads from nOffset bytes after the start, leaving the position where it is: the count
    // read, less than the buffer holds only where the file ends. Throws FileError.
    std::size_t ReadAt(std::span<std::byte> buffer, std::int64_t nOffset) const;
    // Writes every byte or throws FileError (a full medium included).
    void Write(std::span<const std::byte> data);
    void Write(const void* pData, std::size_t nCount);
    // Tells the kernel the file is read or written front to back; only a hint.
    void AdviseSequential() const noexcept;
    // Puts what was written on the device (fsync). Throws FileError.
    void Flush();
    std::int64_t GetPosition() const;
    // Moves the position to nPos bytes from the start. Throws FileError.
    void Seek(std::int64_t nPos);
    std::int64_t GetLength() const;
    // Cuts the file to nLength bytes (or extends it with zeros); the position stays. Throws
    // FileError.
    void SetLength(std::int64_t nLength);
    FileIdentity Identity() const;
    // Throws FileError.
    FileStamp Stamp() const;
    // The same open file once more, for reading and without a lock (this one may hold one), even
    // where it is open for writing only; found through this descriptor, not the name, which may
    // name another file by now. It reports its errors under this file's path. Throws FileError.
    File ReopenForReading() const;
    // Closes the file; a failure to close throws FileError, the descriptor is released anyway.
    void Close();
    // Closes without reporting; for paths that already fail.
    void Abort() noexcept;

  private:
    int m_fd = -1;
    int m_nLastError = 0;
    std::string m_strPath;
};

// Deletes a file. Throws FileError.
void RemoveFile(const std::string& strPath);

// Closes a file that a stopped job leaves as far as it got, after putting its bytes on the
// device (the user may take the medium out next); failures are not reported here.
void LeaveFile(File& file) noexcept;

// TRUE when nothing at all, not even a link, has the name.
bool NothingAt(const std::string& strPath);
// TRUE when something, a link too, is found under the name (FALSE also where it cannot be
// looked at).
bool SomethingAt(const std::string& strPath);
// Deletes the file under the name, but only while the name itself (not a link) still names the
// file of that identity; for a file the job created and must take away again. Failures are not
// reported.
void RemoveIfSameFile(const std::string& strPath, const FileIdentity& identity) noexcept;

// TRUE when another open file holds the file under the name (not a link's target) under a lock:
// another job writes or reads it. FALSE also when that cannot be told.
bool IsLockedElsewhere(const std::string& strPath);

// TRUE when no folder is found under the path: nothing is there, or something else than a
// folder. The empty path is the current folder.
bool FolderIsMissing(const std::string& strFolder);
// Why no file can go into the folder as far as the system tells: ENOTDIR for something else
// than a folder, the error of looking it up when there is nothing, 0 for a folder.
int FolderErrno(const std::string& strFolder);
// Why the file cannot be read: the error of opening it, EISDIR for a folder, 0 when it opens.
int ReadErrno(const std::string& strPath);

// What an open file holds from its position on, when that is no more than nCap bytes; nullopt
// when the file is larger. Its length is looked at first, so that a huge file is never read,
// and the count read too, for a file that grows meanwhile. Throws FileError.
std::optional<std::string> ReadSmallFile(File& file, std::int64_t nCap);

// Puts a new file with the text (nMode: File::typeText or File::typeBinary) under the name and
// puts it on its device. Whatever had the name is removed first (a link itself, never what it
// points to), but not while another open file holds it under a lock. FALSE when the name cannot
// be had or the new file cannot be created (also when something took the name in between). A
// failure while writing throws FileError; the file is then taken away again when nothing had the
// name before, else left as far as it got.
bool WriteWholeFile(const std::string& strPath, std::string_view text, unsigned nMode);

}  // namespace vrn
