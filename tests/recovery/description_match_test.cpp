// A file against what a recovery set's file description tells of it.
#include "recovery/description_match.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/file.h"
#include "platform/md5.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::PatternBytes;
using test::TempDir;
using test::WriteFileBytes;

par2::FileDescription Describe(const std::string& bytes) {
    const auto data = std::as_bytes(std::span(bytes));
    par2::FileDescription description;
    description.m_strName = "data001.VRN";
    description.m_nLength = bytes.size();
    description.m_md5 = Md5Of(data);
    description.m_md5First16k = Md5Of(data.first(std::min(data.size(), par2::kFirstBlockSize)));
    return description;
}

// Over 4 MiB, so that the whole file's digest takes more than one read.
constexpr std::size_t kSize = (5 << 20) + 123;

TEST(DescriptionMatch, TellsAChangedOrShortenedFileFromTheDescribedOne) {
    const struct {
        const char* pszName;
        std::size_t nFlipAt;  // kSize: none
        std::size_t nLength;  // what is left of the file
    } kCases[] = {
        {"Same", kSize, kSize},
        {"FirstBlock", 100, kSize},
        {"AfterTheFirstBlock", 16 * 1024, kSize},
        {"LastByte", kSize - 1, kSize},
        {"Shorter", kSize, kSize - 1},
        {"Empty", kSize, 0},
    };
    const std::string original = PatternBytes(kSize, 3);
    const par2::FileDescription description = Describe(original);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        TempDir dir;
        std::string bytes = original.substr(0, c.nLength);
        if (c.nFlipAt < bytes.size()) {
            bytes[c.nFlipAt] = static_cast<char>(bytes[c.nFlipAt] ^ 1);
        }
        WriteFileBytes(dir / "data001.VRN", bytes);
        File file;
        ASSERT_TRUE(file.Open(dir / "data001.VRN", File::modeRead | File::typeBinary));
        file.Seek(7);
        EXPECT_EQ(MatchDescription(file, description),
                  bytes == original ? DescriptionMatch::Same : DescriptionMatch::Differs);
        EXPECT_EQ(file.GetPosition(), 7);  // the merge reads the piece from where it stood
    }
}

TEST(DescriptionMatch, AnEmptyFileMatchesItsDescription) {
    TempDir dir;
    WriteFileBytes(dir / "empty", "");
    File file;
    ASSERT_TRUE(file.Open(dir / "empty", File::modeRead | File::typeBinary));
    EXPECT_EQ(MatchDescription(file, Describe("")), DescriptionMatch::Same);
}

TEST(DescriptionMatch, KeepGoingIsAskedAndStopsIt) {
    TempDir dir;
    const std::string bytes = PatternBytes(kSize, 3);
    WriteFileBytes(dir / "data001.VRN", bytes);
    File file;
    ASSERT_TRUE(file.Open(dir / "data001.VRN", File::modeRead | File::typeBinary));
    int nAsked = 0;
    EXPECT_EQ(MatchDescription(file, Describe(bytes),
                               [&nAsked] {
                                   ++nAsked;
                                   return true;
                               }),
              DescriptionMatch::Same);
    EXPECT_GE(nAsked, 2);
    EXPECT_EQ(MatchDescription(file, Describe(bytes), [] { return false; }),
              DescriptionMatch::Stopped);
}

}  // namespace
}  // namespace vrn
