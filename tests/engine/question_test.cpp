#include "engine/question.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_host.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

// The front ends answer with StopAnswer when they cannot ask (end of input, an unexpected box),
// so the engine's questions must carry what they are: No to a file replacement, Yes to the stop
// question that follows it.
TEST(QuestionTest, EndsASplitAtTheOverwriteAndTheStopQuestion) {
    test::TempDir dir;
    test::MakeDir(dir / "out");
    test::WriteFileBytes(dir / "setup.exe", test::PatternBytes(test::kSetupSize, 1));
    test::WriteFileBytes(dir / "out/setup001.VRN", "old");
    test::ScriptedJob job;
    job.options.m_bMakeBatch = 0;
    job.host.Answer(IDNO);   // overwrite?
    job.host.Answer(IDYES);  // stop?
    job.engine.m_strFile = dir / "setup.exe";
    job.engine.m_strFolder = dir / "out";
    job.engine.m_nSize = 1;
    job.engine.SplitFile();

    ASSERT_EQ(job.host.m_boxes.size(), 2u);
    const test::RecordedBox& overwrite = job.host.m_boxes[0];
    const test::RecordedBox& stop = job.host.m_boxes[1];
    EXPECT_EQ(stop.m_strText, test::kAbortQuestion);
    EXPECT_EQ(overwrite.m_kind, QuestionKind::Overwrite);
    EXPECT_EQ(overwrite.m_strPath, dir / "out/setup001.VRN");
    EXPECT_EQ(stop.m_kind, QuestionKind::Stop);
    EXPECT_EQ(StopAnswer({overwrite.m_kind, overwrite.m_strText, overwrite.m_strCaption,
                          overwrite.m_nStyle, overwrite.m_strPath}),
              IDNO);
    EXPECT_EQ(StopAnswer({stop.m_kind, stop.m_strText, stop.m_strCaption, stop.m_nStyle, {}}),
              IDYES);
    EXPECT_EQ(job.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_EQ(test::ReadFileBytes(dir / "out/setup001.VRN"), "old");
}

// What ends a job, by kind and buttons; a text never decides.
TEST(QuestionTest, StopAnswerFollowsTheKindAndTheButtons) {
    struct Case {
        QuestionKind kind;
        unsigned nStyle;
        int nAnswer;
    };
    const Case cases[] = {
        {QuestionKind::Stop, MB_YESNO | MB_ICONQUESTION, IDYES},
        {QuestionKind::Overwrite, MB_YESNO | MB_ICONQUESTION, IDNO},
        {QuestionKind::NextMedium, MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL},
        {QuestionKind::RetryAfterError, MB_RETRYCANCEL | MB_ICONHAND, IDCANCEL},
        {QuestionKind::RetryAfterError, MB_OKCANCEL | MB_ICONHAND, IDCANCEL},
        {QuestionKind::DamagedPiece, MB_RETRYCANCEL | MB_ICONHAND, IDCANCEL},
        {QuestionKind::Repair, MB_YESNO | MB_ICONQUESTION, IDNO},
        {QuestionKind::Error, MB_OK | MB_ICONHAND, IDOK},
        {QuestionKind::Information, MB_OK | MB_ICONINFORMATION, IDOK},
    };
    for (const Case& c : cases) {
        // The same text for every kind: only the kind and the buttons may matter.
        EXPECT_EQ(StopAnswer({c.kind, test::kAbortQuestion, "確認", c.nStyle, {}}), c.nAnswer)
            << static_cast<int>(c.kind);
    }
}

}  // namespace
}  // namespace vrn
