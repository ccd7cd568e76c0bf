#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vrn::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path() + "/" + name.
    std::string operator/(std::string_view name) const;

  private:
    std::string m_strPath;
};

void WriteFileBytes(const std::string& strPath, std::string_view bytes);
std::string ReadFileBytes(const std::string& strPath);
// The bytes of every file in the folder by name, read through links.
std::map<std::string, std::string> FolderContents(const std::string& strFolder);
// Deterministic pseudo-random bytes.
std::string PatternBytes(std::size_t nCount, std::uint32_t nSeed = 1);
// Sets the last write and last access times, in seconds since 1970. Throws on failure.
void SetFileTimes(const std::string& strPath, std::int64_t nMtime, std::int64_t nAtime);
bool Exists(const std::string& strPath);
void MakeDir(const std::string& strPath);

}  // namespace vrn::test
