/*
 * Builds the exception's text from path and system message.
 */
#include "platform/file_error.h"

#include <cstring>

namespace vrn {

namespace {
std::string Describe(int nErrno, const std::string& strPath) {
    return strPath + ": " + std::strerror(nErrno);
}
}  // namespace

// The base class is built before the members, so Describe reads strPath before the last
// initialiser moves it away.
FileError::FileError(int nErrno, std::string strPath)
    : std::runtime_error(Describe(nErrno, strPath)),
      m_nErrno(nErrno),
      m_strPath(std::move(strPath)) {}

std::string FileError::ErrorText() const {
    return std::strerror(m_nErrno);
}

}  // namespace vrn
