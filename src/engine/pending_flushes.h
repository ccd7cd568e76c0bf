#pragma once

#include <cstddef>
#include <vector>

#include "platform/file.h"
#include "platform/file_error.h"

namespace vrn {

// A file of the job that could not be put on its device. Kept apart from FileError so that no
// handler meant for reading or copying errors takes it for one of those: it is always reported
// as the write error of the file it names.
struct FlushError {
    FileError m_error;
};

// The files a job has finished writing whose bytes are not yet known to be on their device. They
// stay open, so the flush needs no name (which could meanwhile name another file) and the kernel
// writes them back in the meantime; they are flushed, in the order they were finished, before
// the user is told anything and at the end of the job.
class PendingFlushes {
  public:
    // Files held open at most; beyond them the group is flushed and closed, so that a job of
    // thousands of pieces keeps a few descriptors only.
    static constexpr std::size_t kGroupSize = 64;

    PendingFlushes() = default;
    // Files still held are closed without a flush: only a job that has already failed leaves any.
    ~PendingFlushes() = default;
    PendingFlushes(const PendingFlushes&) = delete;
    PendingFlushes& operator=(const PendingFlushes&) = delete;

    // Takes over an open file whose writing is done. Throws FlushError when the group it
    // completes cannot be put on its device.
    void Add(File&& file);
    // Puts every file held on its device and closes it. The first failure throws FlushError for
    // its file, after the others have been flushed and closed all the same.
    void FlushAll();
    bool Empty() const { return m_files.empty(); }

  private:
    std::vector<File> m_files;
};

}  // namespace vrn
