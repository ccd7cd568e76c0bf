// When the files of a job are put on their device: every piece finished so far before any
// message box (the user may change the medium on any of them) and before the completion
// message; the file being written before any question. The flushes are seen through the
// process's own fsync (support/flush_log).
#include <dirent.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "support/descriptor_limit.h"
#include "support/engine_texts.h"
#include "support/flush_log.h"
#include "support/same_bytes.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

namespace fs = std::filesystem;
using test::FlushLog;
using test::kAbortQuestion;
using test::kFloppy144;
using test::kMergeDone;
using test::kSetupSize;
using test::kSplitDone;
using test::MakeDir;
using test::OverwriteQuestion;
using test::PatternBytes;
using test::ReadFileBytes;
using test::SameBytes;
using test::ScriptedJob;
using test::TempDir;
using test::WasFlushed;
using test::WriteFileBytes;

int OpenDescriptors() {
    int nCount = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++nCount;
    }
    return nCount;
}

class DeferredFlushTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir / "pieces");
        MakeDir(dir / "dest");
        WriteFileBytes(dir / "setup.exe", PatternBytes(kSetupSize, 51));
        FlushLog().clear();
    }

    std::string Piece(int k) const { return dir / ("pieces/setup00" + std::to_string(k) + ".VRN"); }

    // Answers the next box after checking that pieces 1 to nDone are on their device as they
    // stand now, whole.
    void AnswerAfterFlushOf(ScriptedJob& job, int nAnswer, int nDone) {
        job.host.Answer(nAnswer, [this, nDone] {
            for (int k = 1; k <= nDone; ++k) {
                EXPECT_TRUE(
                    WasFlushed(Piece(k), static_cast<std::int64_t>(fs::file_size(Piece(k)))))
                    << "piece " << k << " before box " << FlushLog().size();
            }
        });
    }

    TempDir dir;
};

// Pieces that are there already bring an overwrite question before pieces 2 and 3: each comes
// after the pieces before it are flushed, whole; the completion message after all three and the
// batch file.
TEST_F(DeferredFlushTest, FinishedPiecesAreFlushedBeforeEachBoxAndTheCompletionMessage) {
    WriteFileBytes(Piece(2), "old");
    WriteFileBytes(Piece(3), "old");
    ScriptedJob job;
    job.options.m_bHeader = 0;  // the batch file is written for plain pieces
    job.host.m_saveChoice = SaveFileChoice{dir / "pieces/Merge.bat", "Merge.bat"};
    AnswerAfterFlushOf(job, IDYES, 1);
    AnswerAfterFlushOf(job, IDYES, 2);
    job.host.Answer(IDOK, [this] {
        for (int k = 1; k <= 3; ++k) {
            EXPECT_TRUE(WasFlushed(Piece(k), static_cast<std::int64_t>(fs::file_size(Piece(k)))))
                << k;
        }
        EXPECT_TRUE(WasFlushed(dir / "pieces/Merge.bat",
                               static_cast<std::int64_t>(fs::file_size(dir / "pieces/Merge.bat"))));
    });
    job.engine.m_nOperation = 0;
    job.engine.m_nSize = 1;
    job.engine.m_strFile = dir / "setup.exe";
    job.engine.m_strFolder = dir / "pieces";
    job.engine.OnStart();
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{OverwriteQuestion(Piece(2)),
                                                     OverwriteQuestion(Piece(3)), kSplitDone}));
    EXPECT_EQ(job.engine.Result().m_outcome, JobOutcome::Completed);
}

// A stop asked for in the middle of a piece: the pieces before it and the part of this one
// written so far are on their device before the question.
TEST_F(DeferredFlushTest, PieceBeingWrittenIsFlushedBeforeTheStopQuestion) {
    ScriptedJob job;
    job.options.m_bMakeBatch = 0;
    int nTakes = 0;
    job.host.m_progress.m_onTakeCancel = [&](int) {
        // Before the second chunk of piece 2: each piece takes six (five and a rest).
        if (++nTakes == 8) {
            job.host.m_progress.PressCancel();
        }
    };
    job.host.Answer(IDNO, [this] {
        EXPECT_TRUE(WasFlushed(Piece(1), kFloppy144));
        const auto nSoFar = static_cast<std::int64_t>(fs::file_size(Piece(2)));
        EXPECT_GT(nSoFar, 13);
        EXPECT_LT(nSoFar, kFloppy144);
        EXPECT_TRUE(WasFlushed(Piece(2), nSoFar)) << nSoFar;
    });
    job.host.Answer(IDOK);
    job.engine.m_nSize = 1;
    job.engine.m_strFile = dir / "setup.exe";
    job.engine.m_strFolder = dir / "pieces";
    job.engine.SplitFile();
    EXPECT_EQ(job.Texts(), (std::vector<std::string>{kAbortQuestion, kSplitDone}));
}

// The merge: the rebuilt file as far as it got before the medium question, whole before the
// completion message.
TEST_F(DeferredFlushTest, RebuiltFileIsFlushedBeforeTheMediumQuestionAndTheCompletionMessage) {
    ScriptedJob split;
    split.options.m_bMakeBatch = 0;
    split.host.Answer(IDOK);
    split.engine.m_nSize = 1;
    split.engine.m_strFile = dir / "setup.exe";
    split.engine.m_strFolder = dir / "pieces";
    split.engine.SplitFile();
    ASSERT_EQ(split.Texts(), std::vector<std::string>{kSplitDone});
    fs::rename(Piece(3), dir / "piece3");

    FlushLog().clear();
    const std::string strRebuilt = dir / "dest/setup.exe";
    ScriptedJob merge;
    merge.host.Answer(IDOK, [&] {
        EXPECT_TRUE(WasFlushed(strRebuilt, (kFloppy144 - 47) + (kFloppy144 - 13)));
        fs::rename(dir / "piece3", Piece(3));
    });
    merge.host.Answer(
        IDOK, [&] { EXPECT_TRUE(WasFlushed(strRebuilt, static_cast<std::int64_t>(kSetupSize))); });
    merge.engine.m_strFile = Piece(1);
    merge.engine.m_strFolder = dir / "dest";
    merge.engine.MergeFromHeader();
    EXPECT_EQ(merge.Texts(),
              (std::vector<std::string>{test::MediumQuestion(Piece(3)), kMergeDone}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(strRebuilt), ReadFileBytes(dir / "setup.exe")));
}

// A split into many pieces keeps few descriptors open, and one that runs out of descriptors lets
// the waiting pieces go instead of failing.
TEST_F(DeferredFlushTest, ManyPiecesKeepFewDescriptors) {
    constexpr int kPieces = 150;
    constexpr std::size_t kCapacity = 730112;
    WriteFileBytes(dir / "many.bin", PatternBytes(kPieces * kCapacity - 1000, 52));
    for (const bool bLimited : {false, true}) {
        SCOPED_TRACE(bLimited ? "limited" : "free");
        fs::remove_all(dir / "pieces");
        MakeDir(dir / "pieces");
#if defined(__SANITIZE_ADDRESS__)
        if (bLimited) {
            // The sanitizers' run-time needs descriptors of its own.
            continue;
        }
#endif
        const int nBefore = OpenDescriptors();
        std::optional<test::DescriptorLimit> limit;
        if (bLimited) {
            // Room for the source, a piece and a few pieces waiting, far fewer than a group.
            limit.emplace(12);
            ASSERT_TRUE(limit->IsSet());
        }
        ScriptedJob job;
        job.options.m_bHeader = 0;
        job.options.m_bMakeBatch = 0;
        int nMost = 0;
        if (!bLimited) {
            job.host.m_progress.m_onTakeCancel = [&](int) {
                nMost = std::max(nMost, OpenDescriptors() - nBefore);
            };
        }
        job.host.Answer(IDOK);
        job.engine.m_nSize = 3;
        job.engine.m_strFile = dir / "many.bin";
        job.engine.m_strFolder = dir / "pieces";
        job.engine.SplitFile();
        limit.reset();
        EXPECT_EQ(job.Texts(), std::vector<std::string>{kSplitDone});
        if (!bLimited) {
            // A group of pieces, the source, the piece being written and the listing itself.
            EXPECT_GT(nMost, 0);
            EXPECT_LE(nMost, static_cast<int>(PendingFlushes::kGroupSize) + 3);
        }
        EXPECT_EQ(OpenDescriptors(), nBefore);
        EXPECT_TRUE(WasFlushed(dir / "pieces/many150.VRN"));
        std::string strAll;
        for (int k = 1; k <= kPieces; ++k) {
            char szName[32];
            std::snprintf(szName, sizeof szName, "pieces/many%03d.VRN", k);
            EXPECT_TRUE(WasFlushed(dir / szName)) << k;
            strAll += ReadFileBytes(dir / szName);
        }
        EXPECT_TRUE(SameBytes(strAll, ReadFileBytes(dir / "many.bin")));
    }
}

}  // namespace
}  // namespace vrn
