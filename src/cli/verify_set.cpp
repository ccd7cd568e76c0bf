/*
 * Has the verify engine compare a set with its checksum list, then prints the result for each
 * file. If the list could not be used, the reason goes to standard error and no file lines appear.
 * Otherwise the lines pass through Answer, which remembers the first write error until Finish
 * reports it. Exit status kExitDone needs both good files and output that arrived.
 */
#include "cli/verify_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_options.h"
#include "engine/verify_engine.h"
#include "platform/translation.h"

namespace vrn::cli {

namespace {

void Say(std::FILE* stream, const std::string& strText) {
    std::fputs(strText.c_str(), stream);
}

// The lines for standard output, which the user asked for: a write that fails is an error.
class Answer {
  public:
    // Only the first error is kept, and errno is copied at once because later calls may change it.
    // Further lines are still tried.
    void Line(const std::string& strText) {
        if (std::fputs(strText.c_str(), stdout) == EOF && m_nError == 0) {
            m_nError = errno;
        }
    }
    // FALSE, said on standard error, when a line did not arrive.
    bool Finish() {
        // Buffered lines may fail only when they are flushed, so success can't be told before this
        // point.
        if (std::fflush(stdout) != 0 && m_nError == 0) {
            m_nError = errno;
        }
        if (m_nError == 0) {
            return true;
        }
        Say(stderr, std::string(Tr("vrn-cli: 標準出力への書き込みに失敗しました。(")) +
                        std::strerror(m_nError) + ")\n");
        return false;
    }

  private:
    int m_nError = 0;
};

const char* StateText(VerifiedState state) {
    switch (state) {
        case VerifiedState::Good:
            return ": OK\n";
        case VerifiedState::Damaged:
            return Tr(": 壊れています\n");
        case VerifiedState::Missing:
            return Tr(": 見つかりません\n");
        // Unreadable leaves the switch for the text below, which also serves a value outside the
        // enumeration.
        case VerifiedState::Unreadable:
            break;
    }
    return Tr(": 読み込めません\n");
}

// Why the set could not be checked, for standard error; empty when it was.
std::string VerdictText(const VerifyReport& report, const std::string& strFile) {
    // Every verdict but Checked must give a text, since the caller prints whatever comes back
    // after the program's name.
    const std::string& strList = report.m_strList;
    switch (report.m_verdict) {
        case VerifyVerdict::Checked:
            return {};
        case VerifyVerdict::NotASetFile:
            return strFile +
                   Tr(" は第１ファイルでも結合用ﾊﾞｯﾁﾌｧｲﾙでもチェックサムファイルでもありません。");
        case VerifyVerdict::ListMissing:
            return Tr("チェックサムファイル ") + strList + Tr(" が見つかりません。");
        case VerifyVerdict::ListUnreadable:
            return Tr("チェックサムファイル ") + strList + Tr(" が読み込めません。");
        case VerifyVerdict::ListMalformed:
            return Tr("チェックサムファイル ") + strList +
                   Tr(" はチェックサムファイルとして正しくありません。");
        case VerifyVerdict::ListMismatch:
            break;
    }
    return Tr("チェックサムファイル ") + strList + Tr(" に記録されたファイルが一致しません。");
}

}  // namespace

int VerifySet(const std::string& strFile) {
    const VerifyReport report = vrn::VerifySet(strFile);
    // The piece states are used only after a verdict of Checked.
    if (report.m_verdict != VerifyVerdict::Checked) {
        Say(stderr, "vrn-cli: " + VerdictText(report, strFile) + "\n");
        return kExitStopped;
    }
    Answer answer;
    for (const VerifiedFile& file : report.m_pieces) {
        answer.Line(file.m_strName + StateText(file.m_state));
    }
    // The merged file is optional: it gets a line, after those of the pieces, only when the report
    // holds one.
    if (report.m_whole) {
        answer.Line(report.m_whole->m_strName + StateText(report.m_whole->m_state));
    }
    // Lost output ends the run here, so the summary about bad files is not printed as well. The
    // status would be kExitStopped either way if a file were bad.
    if (!answer.Finish()) {
        return kExitStopped;
    }
    const bool bGood = report.AllGood();
    if (!bGood) {
        Say(stderr, Tr("vrn-cli: 壊れているか見つからないファイルがあります。\n"));
    }
    return bGood ? kExitDone : kExitStopped;
}

}  // namespace vrn::cli
