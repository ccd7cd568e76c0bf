#pragma once

#include <stdexcept>
#include <string>

namespace vrn {

// A failed file operation: the system error number and the path it concerned.
class FileError : public std::runtime_error {
  public:
    FileError(int nErrno, std::string strPath);

    int Errno() const { return m_nErrno; }
    const std::string& Path() const { return m_strPath; }
    // The system's own text for the error (strerror).
    std::string ErrorText() const;

  private:
    int m_nErrno;
    std::string m_strPath;
};

}  // namespace vrn
