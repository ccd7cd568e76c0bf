#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/file_error.h"
#include "platform/file_status.h"

namespace vrn {

namespace {

// Opens an existing file (through a link to one, too) or creates a new one, but never creates
// the target of a dangling symbolic link: that would write outside the folder the user chose.
// Truncation waits for the lock, so it is not done here. -1 with errno set on failure.
int OpenOrCreate(const std::string& strPath, int nOpen) {
    // A file that comes or goes between the two attempts is looked at again; a few turns are
    // plenty, as only a race with another program can take them.
    for (int nTry = 0; nTry < 8; ++nTry) {
        const int fd = ::open(strPath.c_str(), nOpen);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        // O_EXCL never follows a link: a dangling one makes it fail with EEXIST.
        const int created = ::open(strPath.c_str(), nOpen | O_CREAT | O_EXCL, 0666);
        if (created >= 0 || errno != EEXIST) {
            return created;
        }
        if (IsDanglingLink(strPath)) {
            errno = ELOOP;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

// Reads until the buffer is full or the file ends, at the position (moving it) or, given an
// offset, there (leaving it). The count read; a failure throws FileError.
std::size_t ReadFull(int fd, std::span<std::byte> buffer, std::optional<std::int64_t> nOffset,
                     const std::string& strPath) {
    std::size_t nTotal = 0;
    while (nTotal < buffer.size()) {
        std::byte* pAt = buffer.data() + nTotal;
        const std::size_t nWant = buffer.size() - nTotal;
        const ssize_t n =
            nOffset ? ::pread(fd, pAt, nWant,
                              static_cast<off_t>(*nOffset + static_cast<std::int64_t>(nTotal)))
                    : ::read(fd, pAt, nWant);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, strPath);
        }
        if (n == 0) {
            break;
        }
        nTotal += static_cast<std::size_t>(n);
    }
    return nTotal;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& strPath) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileIdentity{st.st_dev, st.st_ino};
}

File::~File() {
    Abort();
}

File::File(File&& other) noexcept
    : m_fd(other.m_fd), m_nLastError(other.m_nLastError), m_strPath(std::move(other.m_strPath)) {
    other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Abort();
        m_fd = other.m_fd;
        m_nLastError = other.m_nLastError;
        m_strPath = std::move(other.m_strPath);
        other.m_fd = -1;
    }
    return *this;
}

bool File::Open(const std::string& strPath, unsigned nFlags) {
    Abort();
    m_strPath = strPath;
    m_nLastError = 0;

    const bool bWrite = (nFlags & (modeWrite | modeReadWrite)) != 0;
    const bool bRead = (nFlags & modeWrite) == 0;
    int nOpen = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    nOpen |= (nFlags & modeReadWrite) ? O_RDWR : (nFlags & modeWrite) ? O_WRONLY : O_RDONLY;
    // O_EXCL never follows a link, not even one planted after the name was cleared.
    const bool bNew = (nFlags & modeCreateNew) != 0;
    const int fd = bNew                    ? ::open(strPath.c_str(), nOpen | O_CREAT | O_EXCL, 0666)
                   : (nFlags & modeCreate) ? OpenOrCreate(strPath, nOpen)
                                           : ::open(strPath.c_str(), nOpen);
    if (fd < 0) {
        m_nLastError = errno;
        return false;
    }
    struct stat st {};
    auto fail = [&](int nErr) {
        ::close(fd);
        // A file this call created and cannot give out goes again.
        if (bNew && st.st_ino != 0) {
            RemoveIfSameFile(strPath, FileIdentity{st.st_dev, st.st_ino});
        }
        m_nLastError = nErr;
        return false;
    };

    if (::fstat(fd, &st) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // The non-blocking open only guards against a FIFO under the name; plain I/O blocks.
    const int nFl = ::fcntl(fd, F_GETFL);
    if (nFl < 0 || ::fcntl(fd, F_SETFL, nFl & ~O_NONBLOCK) != 0) {
        return fail(errno);
    }

    if (nFlags & (shareExclusive | shareDenyWrite)) {
        struct flock lock {};
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        // A read lock needs read access: a file open for writing only takes a write lock.
        const bool bExclusive = (nFlags & shareExclusive) != 0;
        lock.l_type = (bExclusive && bWrite) || !bRead ? F_WRLCK : F_RDLCK;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            return fail(errno == EAGAIN ? EACCES : errno);
        }
    }
    if ((nFlags & modeCreate) && ::ftruncate(fd, 0) != 0) {
        return fail(errno);
    }
    m_fd = fd;
    return true;
}

std::size_t File::Read(std::span<std::byte> buffer) {
    return ReadFull(m_fd, buffer, std::nullopt, m_strPath);
}

std::size_t File::ReadAt(std::span<std::byte> buffer, std::int64_t nOffset) const {
    return ReadFull(m_fd, buffer, nOffset, m_strPath);
}

void File::Write(std::span<const std::byte> data) {
    Write(data.data(), data.size());
}

void File::Write(const void* pData, std::size_t nCount) {
    const auto* p = static_cast<const std::byte*>(pData);
    while (nCount > 0) {
        const ssize_t n = ::write(m_fd, p, nCount);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, m_strPath);
        }
        if (n == 0) {
            throw FileError(ENOSPC, m_strPath);
        }
        p += n;
        nCount -= static_cast<std::size_t>(n);
    }
}

void File::AdviseSequential() const noexcept {
    // A file system that ignores it copies just as well.
    (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void File::Flush() {
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        throw FileError(errno, m_strPath);
    }
}

std::int64_t File::GetPosition() const {
    const off_t nPos = ::lseek(m_fd, 0, SEEK_CUR);
    if (nPos < 0) {
        throw FileError(errno, m_strPath);
    }
    return nPos;
}

void File::Seek(std::int64_t nPos) {
    if (::lseek(m_fd, static_cast<off_t>(nPos), SEEK_SET) < 0) {
        throw FileError(errno, m_strPath);
    }
}

std::int64_t File::GetLength() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        throw FileError(errno, m_strPath);
    }
    return st.st_size;
}

void File::SetLength(std::int64_t nLength) {
    if (::ftruncate(m_fd, static_cast<off_t>(nLength)) != 0) {
        throw FileError(errno, m_strPath);
    }
}

File File::ReopenForReading() const {
    File again;
    // The descriptor's name in /proc leads to the open file itself; the identity check guards
    // against a /proc that is not the kernel's.
    if (!again.Open("/proc/self/fd/" + std::to_string(m_fd),
                    modeRead | shareDenyNone | typeBinary) ||
        again.Identity() != Identity()) {
        throw FileError(EIO, m_strPath);
    }
    again.m_strPath = m_strPath;
    return again;
}

FileIdentity File::Identity() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        throw FileError(errno, m_strPath);
    }
    return FileIdentity{st.st_dev, st.st_ino};
}

FileStamp File::Stamp() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        throw FileError(errno, m_strPath);
    }
    return FileStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

void File::Close() {
    if (m_fd < 0) {
        return;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileError(errno, m_strPath);
    }
}

void File::Abort() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void RemoveFile(const std::string& strPath) {
    if (::unlink(strPath.c_str()) != 0) {
        throw FileError(errno, strPath);
    }
}

void LeaveFile(File& file) noexcept {
    if (!file.IsOpen()) {
        return;
    }
    try {
        file.Flush();
    } catch (const FileError&) {
    }
    file.Abort();
}

bool NothingAt(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) != 0 && errno == ENOENT;
}

bool SomethingAt(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

void RemoveIfSameFile(const std::string& strPath, const FileIdentity& identity) noexcept {
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        FileIdentity{st.st_dev, st.st_ino} == identity) {
        ::unlink(strPath.c_str());
    }
}

bool IsLockedElsewhere(const std::string& strPath) {
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    File probe;
    if (!probe.Open(strPath, File::modeRead | File::shareDenyNone) ||
        probe.Identity() != FileIdentity{st.st_dev, st.st_ino}) {
        return false;
    }
    // A write lock of our own would conflict with any lock another open file holds.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(probe.Descriptor(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool FolderIsMissing(const std::string& strFolder) {
    struct stat st {};
    if (::stat(strFolder.empty() ? "." : strFolder.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    return !S_ISDIR(st.st_mode);
}

int FolderErrno(const std::string& strFolder) {
    struct stat st {};
    if (::stat(strFolder.empty() ? "." : strFolder.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int ReadErrno(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    const int nErrno = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return nErrno;
}

std::optional<std::string> ReadSmallFile(File& file, std::int64_t nCap) {
    if (file.GetLength() > nCap) {
        return std::nullopt;
    }
    std::string text;
    std::byte block[4096];
    while (const std::size_t nGot = file.Read(block)) {
        text.append(reinterpret_cast<const char*>(block), nGot);
        if (static_cast<std::int64_t>(text.size()) > nCap) {
            return std::nullopt;
        }
    }
    return text;
}

bool WriteWholeFile(const std::string& strPath, std::string_view text, unsigned nMode) {
    const bool bReplacing = !NothingAt(strPath);
    if (bReplacing &&
        (IsLockedElsewhere(strPath) || (::unlink(strPath.c_str()) != 0 && errno != ENOENT))) {
        return false;
    }
    File file;
    if (!file.Open(strPath, File::modeCreateNew | File::modeWrite | File::shareExclusive | nMode)) {
        return false;
    }
    std::optional<FileIdentity> created;
    try {
        if (!bReplacing) {
            created = file.Identity();
        }
        file.Write(text.data(), text.size());
        file.Flush();
        file.Close();
    } catch (const FileError&) {
        file.Abort();
        if (created) {
            RemoveIfSameFile(strPath, *created);
        }
        throw;
    }
    return true;
}

}  // namespace vrn
