// Recovery files come from outside: names that would lead out of the pieces' folder and
// packets that lie are refused, and nothing is ever written outside the folder.
#include <gtest/gtest.h>

#include "recovery/par2_packets.h"
#include "recovery/recovery_check.h"
#include "recovery/repair.h"
#include "support/temp_dir.h"

namespace vrn {
namespace {

using test::FolderContents;
using test::TempDir;
using test::WriteFileBytes;

// A whole set over one file of that name (8-byte slices), with one recovery slice.
std::string SetNaming(const std::string& strName, const std::string& data) {
    par2::FileDescription file;
    file.m_strName = strName;
    file.m_nLength = data.size();
    const auto bytes = std::as_bytes(std::span(data));
    file.m_md5 = Md5Of(bytes);
    file.m_md5First16k = file.m_md5;
    file.m_fileId = par2::FileIdOf(file.m_md5First16k, file.m_nLength, strName);
    std::vector<par2::SliceCheck> checks;
    for (std::size_t n = 0; n < data.size(); n += 8) {
        std::string slice = data.substr(n, 8);
        slice.resize(8, '\0');
        Md5 md5;
        md5.Update(std::as_bytes(std::span(slice)));
        checks.push_back({md5.Digest(), 0});
    }
    const std::string main = par2::MainBody(8, std::span(&file.m_fileId, 1));
    const par2::Id setId = par2::SetIdOf(main);
    std::string recovery;
    par2::PutLe(recovery, 0, 4);
    recovery.append(8, 'x');
    return par2::Packet(setId, par2::kTypeMain, main) +
           par2::Packet(setId, par2::kTypeFileDesc, par2::FileDescBody(file)) +
           par2::Packet(setId, par2::kTypeIfsc, par2::IfscBody(file.m_fileId, checks)) +
           par2::Packet(setId, par2::kTypeRecvSlic, recovery);
}

TEST(HostileRecoveryFiles, NamesLeadingOutOfTheFolderAreRefused) {
    const std::string names[] = {"../outside",           "sub/piece", "/tmp/abs", "..", ".", "",
                                 std::string("a\0b", 3), "C:evil"};
    for (const std::string& name : names) {
        TempDir outer;
        test::MakeDir(outer / "pieces");
        const std::string folder = outer / "pieces";
        WriteFileBytes(folder + "/set.par2", SetNaming(name, "12345678"));
        const RecoveryCheck check = CheckWithRecovery(folder + "/set.par2");
        EXPECT_EQ(check.m_fault, CheckFault::BadSet) << name;
        EXPECT_EQ(check.m_setFault, par2::SetFault::UnsafeName) << name;
        EXPECT_EQ(Repair(folder + "/set.par2").m_outcome, RepairOutcome::Failed) << name;
        EXPECT_FALSE(test::Exists(outer / "outside")) << name;
        EXPECT_EQ(FolderContents(folder).size(), 1U) << name;
    }
}

TEST(HostileRecoveryFiles, LyingLengthsAndTruncatedPacketsAreRefused) {
    const std::string whole = SetNaming("piece.001", "12345678abcd");
    std::string longer = whole;
    longer[8] = static_cast<char>(0xFC);  // the main packet's length past the end
    longer[13] = 0x10;
    const std::string cases[] = {whole.substr(0, 100), longer, whole.substr(0, whole.size() - 1),
                                 std::string(3, 'P')};
    for (const std::string& bytes : cases) {
        TempDir dir;
        WriteFileBytes(dir / "set.par2", bytes);
        EXPECT_NE(Repair(dir / "set.par2").m_outcome, RepairOutcome::Repaired);
        EXPECT_EQ(FolderContents(dir.Path()).size(), 1U);
    }
}

TEST(HostileRecoveryFiles, ARecoverySliceThatDoesNotFitTheSetIsNotUsed) {
    // The set is whole except its one recovery slice (dropped by the truncation): the missing
    // piece cannot be rebuilt, and the count says so.
    const std::string whole = SetNaming("piece.001", "12345678abcd");
    TempDir dir;
    WriteFileBytes(dir / "set.par2", whole.substr(0, whole.size() - 4));
    const RepairResult result = Repair(dir / "set.par2");
    EXPECT_EQ(result.m_outcome, RepairOutcome::NotEnough);
    EXPECT_EQ(result.m_check.m_nMissingSlices, 2U);
    EXPECT_EQ(result.m_check.m_nRecoverySlices, 0U);
    EXPECT_EQ(FolderContents(dir.Path()).size(), 1U);
}

}  // namespace
}  // namespace vrn
