#include "engine/pending_flushes.h"

#include <optional>
#include <utility>

namespace vrn {

void PendingFlushes::Add(File&& file) {
    m_files.push_back(std::move(file));
    if (m_files.size() >= kGroupSize) {
        FlushAll();
    }
}

void PendingFlushes::FlushAll() {
    // Taken out first: a failure leaves nothing behind that a later flush would report again.
    std::vector<File> files = std::move(m_files);
    m_files.clear();
    std::optional<FileError> failure;
    for (File& file : files) {
        try {
            file.Flush();
            file.Close();
        } catch (const FileError& error) {
            file.Abort();
            if (!failure) {
                failure = error;
            }
        }
    }
    if (failure) {
        throw FlushError{*failure};
    }
}

}  // namespace vrn
