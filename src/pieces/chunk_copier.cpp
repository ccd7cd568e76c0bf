#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "app/engine_host.h"
#include "app/engine_messages.h"
#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

namespace {

constexpr const char* kTextNoBuffer = "メモリが確保できません。";
constexpr const char* kTextCopyError = "ファイルコピー中にエラーが発生しました。";

// The buffer of one call: a fifth of the count (the whole count below 10), shrinking to a fifth
// of a half, a third, ... of it while memory is short. Empty when not even one byte can be had.
class ChunkBuffer {
  public:
    static std::size_t SizeFor(std::int32_t nCount, std::int32_t nDivisor) {
        std::int32_t nSize = nCount / nDivisor;
        if (nSize / 5 > 1) {
            nSize /= 5;
        }
        return nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
    }

    bool Allocate(std::int32_t nCount) {
        for (std::int32_t nDivisor = 1; nCount > 0 && nDivisor <= nCount; ++nDivisor) {
            const std::size_t nSize = SizeFor(nCount, nDivisor);
            if (nSize == 0) {
                break;
            }
            try {
                m_data = std::make_unique_for_overwrite<std::byte[]>(nSize);
                m_nSize = nSize;
                return true;
            } catch (const std::bad_alloc&) {
            }
        }
        return false;
    }

    bool Empty() const { return m_nSize == 0; }
    std::size_t Size() const { return m_nSize; }
    std::span<std::byte> First(std::size_t nCount) { return {m_data.get(), nCount}; }

  private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_nSize = 0;
};

bool IsRegular(const File& file) {
    struct stat st {};
    return ::fstat(file.Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
}

void AdviseSequential(const File& file) {
    // Only a hint; a file system that ignores it copies just as well.
    (void)::posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool KernelRefuses(int nErrno) {
    return nErrno == EXDEV || nErrno == EINVAL || nErrno == ENOSYS || nErrno == EOPNOTSUPP;
}

// Moves up to nCount bytes inside the kernel from the files' positions, advancing both. The
// count moved; bRefused when the kernel cannot copy between these files (the rest of the chunk
// is then still to do). Any other failure (a full medium, an I/O error) throws FileError.
std::size_t KernelCopy(File& source, File& target, std::size_t nCount, bool& bRefused) {
    std::size_t nDone = 0;
    bRefused = false;
    while (nDone < nCount) {
        const ssize_t n = ::copy_file_range(source.Descriptor(), nullptr, target.Descriptor(),
                                            nullptr, nCount - nDone, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (KernelRefuses(errno)) {
                bRefused = true;
                return nDone;
            }
            // The kernel does not say which side failed; a failed write is the usual cause.
            throw FileError(errno, errno == EIO ? source.GetFilePath() : target.GetFilePath());
        }
        if (n == 0) {
            break;  // the source has ended
        }
        nDone += static_cast<std::size_t>(n);
    }
    return nDone;
}

// Moves up to nCount bytes through the buffer, in as many reads as the buffer needs.
std::size_t BufferedCopy(File& source, File& target, ChunkBuffer& buffer, std::size_t nCount) {
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const std::size_t nGot = source.Read(buffer.First(std::min(buffer.Size(), nCount - nDone)));
        if (nGot == 0) {
            break;
        }
        target.Write(buffer.First(nGot));
        nDone += nGot;
    }
    return nDone;
}

}  // namespace

bool CEngineHost::ConfirmAbort() {
    return MessageBox(kTextAbortQuestion, kCaptionConfirm, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int CEngineHost::CopyChunks(File& source, File& target, std::int32_t nCount, double dScale) {
    // A count of 0 has no buffer, whichever path would move the bytes.
    const std::size_t nFirstChunk = nCount > 0 ? ChunkBuffer::SizeFor(nCount, 1) : 0;
    bool bKernel = m_copyMethod == CopyMethod::Kernel && nFirstChunk > 0 && IsRegular(source) &&
                   IsRegular(target);
    // The kernel path needs no buffer; it is taken only if the kernel refuses these files.
    ChunkBuffer buffer;
    if (nFirstChunk == 0 || (!bKernel && !buffer.Allocate(nCount))) {
        MessageBox(kTextNoBuffer, kCaptionError, MB_OK | MB_ICONHAND);
        return -1;
    }
    std::size_t nChunk = bKernel ? nFirstChunk : buffer.Size();
    AdviseSequential(source);
    AdviseSequential(target);

    std::int32_t nTotal = 0;
    std::size_t nLeft = static_cast<std::size_t>(nCount);
    try {
        while (nLeft > 0) {
            const std::size_t nWant = std::min(nChunk, nLeft);
            std::size_t nGot = 0;
            if (bKernel) {
                // The chunk is moved only once the Cancel request has been looked at, so a
                // confirmed stop leaves the target as far as the chunks before it, as below.
                if (m_progressDlg.TakeCancelRequest() && ConfirmAbort()) {
                    return -1;
                }
                bool bRefused = false;
                nGot = KernelCopy(source, target, nWant, bRefused);
                if (bRefused) {
                    bKernel = false;
                    if (!buffer.Allocate(nCount)) {
                        MessageBox(kTextNoBuffer, kCaptionError, MB_OK | MB_ICONHAND);
                        return -1;
                    }
                    nChunk = std::min(nChunk, buffer.Size());
                    nGot += BufferedCopy(source, target, buffer, nWant - nGot);
                }
            } else {
                nGot = source.Read(buffer.First(nWant));
                if (m_progressDlg.TakeCancelRequest() && ConfirmAbort()) {
                    return -1;  // the chunk just read is not written
                }
                if (nGot > 0) {
                    target.Write(buffer.First(nGot));
                }
            }
            if (nGot > 0) {
                m_progressDlg.OffsetPos(ProgressStep(static_cast<std::int64_t>(nGot), dScale));
            }
            nTotal += static_cast<std::int32_t>(nGot);
            if (nGot == 0) {
                break;  // the source has ended
            }
            nLeft -= nGot;
        }
    } catch (const FileError&) {
        MessageBox(kTextCopyError, kCaptionError, MB_OK | MB_ICONHAND);
        return -1;
    }
    return nTotal;
}

}  // namespace vrn
