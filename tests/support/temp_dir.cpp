/*
 * File helpers for tests that work on a real disk. A TempDir owns a folder for its lifetime and
 * builds paths in it, which the free functions then fill, read back or inspect. Making the folder,
 * reading, writing and setting times throw on failure, so a broken setup stops the test early,
 * whereas the destructor ignores errors.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vrn::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string strTemplate = (fs::temp_directory_path() / "vrn-test-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so strTemplate holds the real path
    // afterwards.
    if (::mkdtemp(strTemplate.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_strPath = strTemplate;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files and folders made by a test must not keep the folder from going.
    for (auto it = fs::recursive_directory_iterator(m_strPath, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the iterator advances, since stepping into a subfolder needs its read and
        // search permission.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_strPath, ec);
}

std::string TempDir::operator/(std::string_view name) const {
    return m_strPath + "/" + std::string(name);
}

void WriteFileBytes(const std::string& strPath, std::string_view bytes) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + strPath);
    }
}

std::string ReadFileBytes(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + strPath);
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on ss here, but str() still returns an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> FolderContents(const std::string& strFolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder)) {
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

std::string PatternBytes(std::size_t nCount, std::uint32_t nSeed) {
    std::string bytes(nCount, '\0');
    // The + 1 starts seed 0 at state 1, giving 0x21 as first byte; from state 0 the shifts would
    // yield only zeros.
    std::uint32_t x = nSeed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

void SetFileTimes(const std::string& strPath, std::int64_t nMtime, std::int64_t nAtime) {
    struct timespec times[2]{};
    // utimensat expects the access time first, the reverse of this function's parameters.
    times[0].tv_sec = nAtime;
    times[1].tv_sec = nMtime;
    if (::utimensat(AT_FDCWD, strPath.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the times of " + strPath);
    }
}

bool Exists(const std::string& strPath) {
    struct stat st {};
    // lstat doesn't follow links, so a dangling link counts as existing.
    return ::lstat(strPath.c_str(), &st) == 0;
}

void MakeDir(const std::string& strPath) {
    fs::create_directories(strPath);
}

}  // namespace vrn::test
