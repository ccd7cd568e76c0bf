#include "pieces/digest_threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/sha256.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::PatternBytes;
using test::TempDir;
using test::WriteFileBytes;

std::string HexOf(std::string_view bytes) {
    Sha256 digest;
    digest.Update(std::as_bytes(std::span(bytes)));
    return DigestHex(digest.Digest());
}

class DigestThreadsTest : public ::testing::Test {
  protected:
    void OpenFile(std::size_t nSize) {
        bytes = PatternBytes(nSize, 9);
        WriteFileBytes(dir / "src", bytes);
        ASSERT_TRUE(file.Open(dir / "src", File::modeRead | File::typeBinary));
    }

    TempDir dir;
    std::string bytes;
    File file;
};

// Pieces of a file, each a header of its own and a stretch of the file given in calls of
// various sizes (across the ring's slots, more than the ring holds): each piece's digest is that
// of its header and its stretch, the whole file's that of the stretches alone.
TEST_F(DigestThreadsTest, PiecesAndTheWholeFileComeOutAsHashedInOne) {
    constexpr std::size_t kSize = 3 * 1024 * 1024 + 4097;
    OpenFile(kSize);
    struct Piece {
        std::string header;
        std::size_t nStart;
        std::size_t nEnd;
        std::size_t nCall;  // bytes a call gives
    };
    const std::vector<Piece> pieces = {
        {"<VrN>head1", 0, 1, 1},
        {"", 1, 262144 + 1, 262144},
        {std::string(300000, 'h'), 262145, 1500000, 4 << 20},
        {"<VrN>x", 1500000, 2000000, 1000},
        {"", 2000000, kSize, 1 << 20},
    };
    // Settled after every piece, or only once at the end: the next piece's bytes may be given
    // while the last piece's are still being hashed.
    for (const bool bSettleEach : {true, false}) {
        SCOPED_TRACE(bSettleEach ? "settled after every piece" : "settled at the end");
        DigestThreads digests;
        Sha256 whole;
        std::deque<Sha256> pieceDigests;
        for (const Piece& piece : pieces) {
            digests.Aim(pieceDigests.emplace_back(), whole);
            digests.AddToPiece(std::as_bytes(std::span(piece.header)));
            for (std::size_t nPos = piece.nStart; nPos < piece.nEnd; nPos += piece.nCall) {
                const std::size_t nCount = std::min(piece.nCall, piece.nEnd - nPos);
                digests.AddFromFile(file, static_cast<std::int64_t>(nPos),
                                    static_cast<std::int64_t>(nCount));
            }
            if (bSettleEach) {
                digests.Settle();
            }
        }
        digests.Settle();
        for (std::size_t n = 0; n < pieces.size(); ++n) {
            const Piece& piece = pieces[n];
            SCOPED_TRACE(piece.nStart);
            EXPECT_EQ(DigestHex(pieceDigests[n].Digest()),
                      HexOf(piece.header + bytes.substr(piece.nStart, piece.nEnd - piece.nStart)));
        }
        EXPECT_EQ(DigestHex(whole.Digest()), HexOf(bytes));
    }
}

// A file that ends before the bytes asked for is a read error of that file, reported by the next
// call; and the threads stop with the object while bytes are still waiting for them.
TEST_F(DigestThreadsTest, ShortFileIsAReadErrorAndWaitingBytesAreLeft) {
    OpenFile(1000);
    Sha256 pieceDigest;
    Sha256 whole;
    {
        DigestThreads digests;
        digests.Aim(pieceDigest, whole);
        digests.AddFromFile(file, 500, 1000);
        try {
            digests.Settle();
            FAIL() << "no read error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), file.GetFilePath());
        }
        EXPECT_THROW(digests.AddFromFile(file, 0, 1000), FileError);
    }
    {
        DigestThreads digests;
        digests.Aim(pieceDigest, whole);
        for (int i = 0; i < 100; ++i) {
            digests.AddFromFile(file, 0, 1000);
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace vrn
