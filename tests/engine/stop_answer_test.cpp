#include "engine/stop_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_host.h"
#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

// The front ends answer with StopAnswer when they cannot ask (end of input, an unexpected box),
// so it must tell the engine's own questions apart as the engine shows them: No to a file
// replacement, Yes to the stop question that follows it.
TEST(StopAnswerTest, EndsASplitAtTheOverwriteAndTheStopQuestion) {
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
    EXPECT_FALSE(IsStopQuestion(overwrite.m_strText, overwrite.m_nStyle));
    EXPECT_TRUE(IsStopQuestion(stop.m_strText, stop.m_nStyle));
    EXPECT_EQ(StopAnswer(overwrite.m_strText, overwrite.m_nStyle), IDNO);
    EXPECT_EQ(StopAnswer(stop.m_strText, stop.m_nStyle), IDYES);
    EXPECT_EQ(job.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_EQ(test::ReadFileBytes(dir / "out/setup001.VRN"), "old");
}

}  // namespace
}  // namespace vrn
