#pragma once

#include "platform/file.h"

namespace vrn {

// The file an engine writes, left as far as it got on every way out of the scope that holds this
// guard (a stop, an error, an exception): still open, it is put on its device and closed, since
// the user may take the medium out next. A file the engine has closed itself is left alone.
// Declared in the engine's body, so that an exception leaves the file before the handler above
// reports it.
class LeftFiles {
  public:
    explicit LeftFiles(File& file) : m_file(file) {}
    ~LeftFiles() { LeaveFile(m_file); }
    LeftFiles(const LeftFiles&) = delete;
    LeftFiles& operator=(const LeftFiles&) = delete;

  private:
    File& m_file;
};

}  // namespace vrn
