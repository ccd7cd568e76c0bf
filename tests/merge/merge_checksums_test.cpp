#include "merge/merge_checksums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/checksum_list.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::MakeDir;
using test::PatternBytes;
using test::TempDir;
using test::WriteFileBytes;
using Verdict = MergeChecksums::Verdict;

std::span<const std::byte> AsBytes(std::string_view text) {
    return std::as_bytes(std::span(text));
}

std::string HexOf(std::string_view bytes) {
    Sha256 digest;
    digest.Update(AsBytes(bytes));
    return DigestHex(digest.Digest());
}

struct TestPiece {
    std::string m_strName;
    std::string m_header;
    std::string m_data;
};

// Three pieces of data.bin with headers of their own, the last one short.
std::vector<TestPiece> ThreePieces() {
    return {{"data001.VRN", std::string(51, 'h'), PatternBytes(3000, 1)},
            {"data002.VRN", std::string(13, 'i'), PatternBytes(3000, 2)},
            {"data003.VRN", std::string(13, 'j'), PatternBytes(700, 3)}};
}

// The lines the split writes: every piece as a whole, then the data of all of them.
std::vector<ChecksumLine> ListOf(const std::vector<TestPiece>& pieces) {
    std::vector<ChecksumLine> lines;
    std::string whole;
    for (const TestPiece& piece : pieces) {
        lines.push_back({HexOf(piece.m_header + piece.m_data), piece.m_strName});
        whole += piece.m_data;
    }
    lines.push_back({HexOf(whole), "data.bin"});
    return lines;
}

class MergeChecksumsTest : public ::testing::Test {
  protected:
    std::string ListPath() const { return dir / "data.bin.sha256"; }
    void WriteList(const std::vector<ChecksumLine>& lines) {
        WriteFileBytes(ListPath(), FormatChecksumList(lines));
    }

    // Copies a piece as a merge does: its start, both digests, its name.
    static void HashPiece(MergeChecksums& checksums, int nPiece, std::int64_t nStart,
                          const TestPiece& piece) {
        checksums.BeginPiece(nPiece, nStart);
        Sha256 digest;
        digest.Update(AsBytes(piece.m_header));
        digest.Update(AsBytes(piece.m_data));
        checksums.Whole().Update(AsBytes(piece.m_data));
        checksums.EndPiece(piece.m_strName, digest.Digest());
    }

    // Every piece in order with a Check after each; the first verdict that is not Good, or
    // Finish's.
    static Verdict MergeAll(MergeChecksums& checksums, const std::vector<TestPiece>& pieces) {
        std::int64_t nStart = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            HashPiece(checksums, static_cast<int>(i + 1), nStart, pieces[i]);
            nStart += static_cast<std::int64_t>(pieces[i].m_data.size());
            if (const Verdict verdict = checksums.Check(); verdict != Verdict::Good) {
                return verdict;
            }
        }
        return checksums.Finish();
    }

    TempDir dir;
};

// What the list says of the pieces the merge copied, by the way the list or the pieces differ.
TEST_F(MergeChecksumsTest, VerdictOfTheListOnThePieces) {
    struct Case {
        const char* m_pszName;
        // Changes the pieces merged and the list written (no list: the list left empty).
        std::function<void(std::vector<TestPiece>&, std::vector<ChecksumLine>&)> m_change;
        Verdict m_verdict;
        int m_nDamaged;
    };
    const Case cases[] = {
        {"AllMatch", [](auto&, auto&) {}, Verdict::Good, 0},
        {"NoList", [](auto&, auto& lines) { lines.clear(); }, Verdict::Good, 0},
        {"FirstDamaged", [](auto& pieces, auto&) { pieces[0].m_data[5] ^= 1; }, Verdict::Damaged,
         1},
        {"SecondHeaderDamaged", [](auto& pieces, auto&) { pieces[1].m_header[0] ^= 1; },
         Verdict::Damaged, 2},
        {"WholeLineDiffers",
         [](auto&, auto& lines) { lines.back().m_strDigest = std::string(64, '0'); },
         Verdict::WholeDiffers, 0},
        {"OtherPieceName", [](auto& pieces, auto&) { pieces[1].m_strName = "other002.VRN"; },
         Verdict::OtherFiles, 0},
        {"OtherSourceName", [](auto&, auto& lines) { lines.back().m_strName = "other.bin"; },
         Verdict::OtherFiles, 0},
        {"NameOutsideTheFolder", [](auto&, auto& lines) { lines[0].m_strName = "../data001.VRN"; },
         Verdict::OtherFiles, 0},
        {"LineOfAPieceMissing", [](auto&, auto& lines) { lines.erase(lines.begin() + 2); },
         Verdict::OtherFiles, 0},
        // A last piece of its header alone adds nothing to the whole file: its line is all
        // that tells a set of two pieces from one of three.
        {"LineOfAPieceMore",
         [](auto& pieces, auto& lines) {
             pieces[2].m_data.clear();
             lines = ListOf(pieces);
             pieces.pop_back();
         },
         Verdict::OtherFiles, 0},
        {"WholeLineAlone", [](auto&, auto& lines) { lines.erase(lines.begin(), lines.end() - 1); },
         Verdict::OtherFiles, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        std::vector<TestPiece> pieces = ThreePieces();
        std::vector<ChecksumLine> lines = ListOf(pieces);
        c.m_change(pieces, lines);
        std::remove(ListPath().c_str());
        if (!lines.empty()) {
            WriteList(lines);
        }
        MergeChecksums checksums(ListPath(), "data.bin");
        EXPECT_EQ(checksums.ListPath(), ListPath());
        EXPECT_EQ(MergeAll(checksums, pieces), c.m_verdict);
        if (c.m_verdict == Verdict::Damaged) {
            EXPECT_EQ(checksums.DamagedPiece(), c.m_nDamaged);
        }
    }
}

// Before any piece: a list that is no list at all, one that cannot be read, and one whose lines
// could be those of no set of this file's pieces.
TEST_F(MergeChecksumsTest, LookTellsAListThatIsNoList) {
    struct Case {
        const char* m_pszName;
        std::function<void(const std::string&)> m_make;
        Verdict m_verdict;
    };
    const Case cases[] = {
        {"Absent", [](const std::string&) {}, Verdict::Good},
        {"NotHex",
         [](const std::string& strPath) {
             WriteFileBytes(strPath, std::string(63, 'a') + "g  data001.VRN\n" +
                                         std::string(64, 'b') + "  data.bin\n");
         },
         Verdict::Malformed},
        {"NoLineEnd",
         [](const std::string& strPath) {
             WriteFileBytes(strPath, std::string(64, 'a') + "  data.bin");
         },
         Verdict::Malformed},
        {"Folder", [](const std::string& strPath) { MakeDir(strPath); }, Verdict::Unreadable},
        {"WholeLineAlone",
         [](const std::string& strPath) {
             WriteFileBytes(strPath, std::string(64, 'a') + "  data.bin\n");
         },
         Verdict::OtherFiles},
        {"PiecesAlone",
         [](const std::string& strPath) {
             WriteFileBytes(strPath, std::string(64, 'a') + "  data001.VRN\n" +
                                         std::string(64, 'b') + "  data002.VRN\n");
         },
         Verdict::OtherFiles},
        {"NameOutsideTheFolder",
         [](const std::string& strPath) {
             WriteFileBytes(strPath, std::string(64, 'a') + "  ../data001.VRN\n" +
                                         std::string(64, 'b') + "  data.bin\n");
         },
         Verdict::OtherFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        TempDir folder;
        const std::string strPath = folder / "data.bin.sha256";
        c.m_make(strPath);
        MergeChecksums checksums(strPath, "data.bin");
        EXPECT_EQ(checksums.Look(), c.m_verdict);
        EXPECT_FALSE(checksums.Found());
    }
}

// Pieces copied while there was no list are caught up from their headers and the rebuilt file
// once it turns up with the last piece; a piece read again, whichever it is, takes the whole
// file's digest back to where it began, and the set then matches its list.
TEST_F(MergeChecksumsTest, PieceReadAgainAfterTheCatchUpRewindsTheWholeDigest) {
    const std::vector<TestPiece> pieces = ThreePieces();
    std::string rebuiltBytes;
    std::vector<std::int64_t> starts;
    for (const TestPiece& piece : pieces) {
        starts.push_back(static_cast<std::int64_t>(rebuiltBytes.size()));
        rebuiltBytes += piece.m_data;
    }
    WriteFileBytes(dir / "rebuilt", rebuiltBytes);
    File rebuilt;
    ASSERT_TRUE(rebuilt.Open(dir / "rebuilt", File::modeRead | File::shareDenyNone));
    for (const int nAgain : {1, 2, 3}) {
        SCOPED_TRACE(nAgain);
        std::remove(ListPath().c_str());
        MergeChecksums checksums(ListPath(), "data.bin");
        for (int k = 1; k <= 2; ++k) {
            const TestPiece& piece = pieces[static_cast<std::size_t>(k - 1)];
            checksums.BeginPiece(k, starts[static_cast<std::size_t>(k - 1)]);
            ASSERT_EQ(checksums.Look(), Verdict::Good);
            ASSERT_FALSE(checksums.Found());
            checksums.RememberPiece(piece.m_strName, piece.m_header,
                                    static_cast<std::int64_t>(piece.m_data.size()));
            EXPECT_TRUE(checksums.Behind());
        }
        // The last medium, with the list.
        WriteList(ListOf(pieces));
        checksums.BeginPiece(3, starts[2]);
        ASSERT_EQ(checksums.Look(), Verdict::Good);
        ASSERT_TRUE(checksums.Found());
        checksums.CatchUp(rebuilt);
        EXPECT_FALSE(checksums.Behind());
        Sha256 digest;
        digest.Update(AsBytes(pieces[2].m_header));
        digest.Update(AsBytes(pieces[2].m_data));
        checksums.Whole().Update(AsBytes(pieces[2].m_data));
        checksums.EndPiece(pieces[2].m_strName, digest.Digest());
        ASSERT_EQ(checksums.Check(), Verdict::Good);
        EXPECT_EQ(checksums.NameOf(2), "data002.VRN");
        EXPECT_EQ(checksums.StartOf(nAgain), starts[static_cast<std::size_t>(nAgain - 1)]);
        // Read again from piece nAgain on.
        for (int k = nAgain; k <= 3; ++k) {
            HashPiece(checksums, k, starts[static_cast<std::size_t>(k - 1)],
                      pieces[static_cast<std::size_t>(k - 1)]);
            EXPECT_EQ(checksums.Check(), Verdict::Good);
        }
        EXPECT_EQ(checksums.Finish(), Verdict::Good);
    }
}

// Without a catch-up: a piece read again after the list was there from the start.
TEST_F(MergeChecksumsTest, PieceReadAgainRewindsTheWholeDigest) {
    const std::vector<TestPiece> pieces = ThreePieces();
    WriteList(ListOf(pieces));
    for (const int nAgain : {1, 2, 3}) {
        SCOPED_TRACE(nAgain);
        MergeChecksums checksums(ListPath(), "data.bin");
        ASSERT_EQ(MergeAll(checksums, pieces), Verdict::Good);
        std::int64_t nStart = 0;
        for (int k = 1; k < nAgain; ++k) {
            nStart +=
                static_cast<std::int64_t>(pieces[static_cast<std::size_t>(k - 1)].m_data.size());
        }
        for (int k = nAgain; k <= 3; ++k) {
            HashPiece(checksums, k, nStart, pieces[static_cast<std::size_t>(k - 1)]);
            nStart +=
                static_cast<std::int64_t>(pieces[static_cast<std::size_t>(k - 1)].m_data.size());
            EXPECT_EQ(checksums.Check(), Verdict::Good);
        }
        EXPECT_EQ(checksums.Finish(), Verdict::Good);
    }
}

// A list larger than any a split of the file writes (a line a piece, a piece a byte at least) is
// no list of this set and is not read; the writer's own lists of every size are.
TEST(ChecksumListReadTest, SizeOfTheListIsBoundedByTheSplitFile) {
    TempDir folder;
    std::string text;
    for (int n = 1; n <= 40; ++n) {
        text += std::string(64, 'a') + "  data" + std::to_string(1000 + n) + ".VRN\n";
    }
    text += std::string(64, 'b') + "  data.bin\n";
    const std::string strList = folder / "data.bin.sha256";
    WriteFileBytes(strList, text);
    struct Case {
        std::int64_t nSourceSize;
        ListRead read;
    };
    const Case cases[] = {
        {-1, ListRead::Read},      // the size is not known: every list the writer can write
        {40, ListRead::Read},      // forty pieces of a byte and the file's line
        {3, ListRead::Malformed},  // four lines at most
        {0, ListRead::Malformed},
    };
    for (const Case& c : cases) {
        std::vector<ChecksumLine> lines;
        EXPECT_EQ(ReadChecksumList(strList, lines, c.nSourceSize), c.read) << c.nSourceSize;
    }
    EXPECT_EQ(MaxChecksumListSize(0), kMaxChecksumLine);
    EXPECT_EQ(MaxChecksumListSize(kMaxPieceCount * 4), kMaxChecksumListSize);
}

}  // namespace
}  // namespace vrn
