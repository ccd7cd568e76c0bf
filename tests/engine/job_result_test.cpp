// What a job reports it wrote: every file it created or wrote into, in order, each once, also
// for a job that stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_texts.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

TEST(JobResultTest, NamesEveryFileTheJobWrote) {
    test::TempDir dir;
    test::MakeDir(dir / "out");
    test::MakeDir(dir / "rebuilt");
    test::WriteFileBytes(dir / "setup.exe", test::PatternBytes(test::kSetupSize, 5));
    const auto Piece = [&](int n) { return dir / ("out/setup00" + std::to_string(n) + ".VRN"); };

    test::ScriptedJob split;
    split.options.m_bHeader = 0;
    split.options.m_bChecksum = 1;
    split.host.m_saveChoice = SaveFileChoice{dir / "out/Merge.bat", "Merge.bat"};
    split.host.Answer(IDOK);
    split.engine.m_strFile = dir / "setup.exe";
    split.engine.m_strFolder = dir / "out";
    split.engine.m_nSize = 1;
    split.engine.OnStart();
    ASSERT_EQ(split.engine.Result().m_outcome, JobOutcome::Completed);
    EXPECT_EQ(split.engine.Result().m_written,
              (std::vector<std::string>{Piece(1), Piece(2), Piece(3), dir / "out/setup.exe.sha256",
                                        dir / "out/Merge.bat"}));

    test::ScriptedJob merge;
    merge.host.Answer(IDOK);
    merge.engine.m_nOperation = 1;
    merge.engine.m_strFile = dir / "out/Merge.bat";
    merge.engine.m_strFolder = dir / "rebuilt";
    merge.engine.OnStart();
    ASSERT_EQ(merge.engine.Result().m_outcome, JobOutcome::Completed);
    EXPECT_EQ(merge.engine.Result().m_written, std::vector<std::string>{dir / "rebuilt/setup.exe"});

    // Stopped at the overwrite question of piece 2: piece 1 is written, nothing after it.
    test::ScriptedJob stopped;
    stopped.options.m_bMakeBatch = 0;
    stopped.host.Answer(IDYES);  // overwrite piece 1
    stopped.host.Answer(IDNO);   // overwrite piece 2
    stopped.host.Answer(IDYES);  // stop
    stopped.engine.m_strFile = dir / "setup.exe";
    stopped.engine.m_strFolder = dir / "out";
    stopped.engine.m_nSize = 1;
    stopped.engine.OnStart();
    EXPECT_EQ(stopped.engine.Result().m_outcome, JobOutcome::Stopped);
    EXPECT_EQ(stopped.engine.Result().m_written, std::vector<std::string>{Piece(1)});
}

}  // namespace
}  // namespace vrn
