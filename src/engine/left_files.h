#pragma once

#include <array>

#include "platform/file.h"

namespace vrn {

// The files an engine writes, left as far as they got on every way out of the scope that holds
// this guard (a stop, an error, an exception): each one still open is put on its device and
// closed, since the user may take the medium out next. A file the engine has closed itself is
// left alone. Declared in the engine's body, so that an exception leaves the files before the
// handler above reports it.
class LeftFiles {
  public:
    explicit LeftFiles(File& file) : m_files{&file, nullptr} {}
    LeftFiles(File& first, File& second) : m_files{&first, &second} {}
    ~LeftFiles() { LeaveNow(); }
    LeftFiles(const LeftFiles&) = delete;
    LeftFiles& operator=(const LeftFiles&) = delete;

    // Leaves them at once, where a message about to be shown must find them on the device.
    void LeaveNow() noexcept {
        for (File* pFile : m_files) {
            if (pFile != nullptr) {
                LeaveFile(*pFile);
            }
        }
    }

  private:
    std::array<File*, 2> m_files;  // not owned
};

}  // namespace vrn
