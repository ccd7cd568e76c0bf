#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "engine/split_files.h"
#include "merge/merge_batch_text.h"
#include "pieces/checksum_list.h"
#include "pieces/path_parts.h"
#include "pieces/piece_header.h"
#include "platform/current_dir.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/file_status.h"
#include "platform/translation.h"

namespace vrn {

namespace {

// Makes a folder current for the life of the object and gives the former one back on every way
// out; does nothing when either directory cannot be had.
class CurrentDirScope {
  public:
    explicit CurrentDirScope(const std::string& strFolder) {
        m_former = GetCurrentDir();
        m_bChanged = m_former && SetCurrentDir(strFolder);
    }
    ~CurrentDirScope() {
        if (m_bChanged) {
            SetCurrentDir(*m_former);
        }
    }
    CurrentDirScope(const CurrentDirScope&) = delete;
    CurrentDirScope& operator=(const CurrentDirScope&) = delete;

    const std::optional<std::string>& Former() const { return m_former; }

  private:
    std::optional<std::string> m_former;
    bool m_bChanged = false;
};

std::string RefusalText(const std::string& strWhat, const std::string& strName,
                        BatchNameFault fault) {
    const char* pszWhy = fault == BatchNameFault::NotShiftJis
                             ? Tr("\nにはShift_JISで表せない文字が含まれているため、")
                             : Tr("\nにはバッチファイルに書き込めない文字が含まれているため、");
    return strWhat + "\n" + strName + pszWhy + Tr("バッチファイルを作成できません。");
}

// The file that was split, the pieces just written and their checksum list (strList, empty when
// none was written), which the batch file never replaces.
std::vector<FileIdentity> FilesOfTheSplit(const std::string& strFile, const std::string& strFolder,
                                          const std::vector<std::string>& pieceNames,
                                          const std::string& strList) {
    std::vector<FileIdentity> keep = PieceIdentities(strFolder, pieceNames);
    for (const std::string& strPath : {strFile, strList}) {
        if (const auto id = strPath.empty() ? std::nullopt : IdentityOf(strPath)) {
            keep.push_back(*id);
        }
    }
    return keep;
}

// Writes the script and puts it on its device (the user may take the medium out right after the
// split): the text of the failure, or null. A script cut short must not pass for a merge batch
// file: one this job created is taken away again.
const char* WriteBatchFile(const std::string& strPath, const std::string& strText) {
    try {
        if (!WriteWholeFile(strPath, strText, File::typeText)) {
            return Tr(kTextOpenFailed);
        }
    } catch (const FileError&) {
        return Tr("バッチファイルの生成に失敗しました。");
    }
    return nullptr;
}

}  // namespace

void CEngineHost::WriteMergeBatch(const PieceHeader& header,
                                  const std::vector<std::string>& pieceNames) {
    if (pieceNames.empty()) {
        return;
    }
    // Refused before the chooser opens, so that nothing is created for a name the script
    // could not carry.
    const std::string strSource = header.GetSourceName();
    if (const BatchNameFault fault = CheckBatchName(strSource); fault != BatchNameFault::None) {
        ShowError(RefusalText(Tr("ファイル名"), strSource, fault));
        return;
    }
    for (const std::string& strPiece : pieceNames) {
        if (const BatchNameFault fault = CheckBatchName(strPiece); fault != BatchNameFault::None) {
            ShowError(RefusalText(Tr("ファイル名"), strPiece, fault));
            return;
        }
    }

    // The chooser asks before it replaces a file, but the file that was split, the pieces just
    // written and their list are never given up for the batch file. Found before the current
    // directory changes, while relative paths still mean what the user typed.
    const std::string strList = m_options.m_bChecksum != 0
                                    ? JoinPath(m_strFolder, ChecksumListName(header.m_strName))
                                    : std::string();
    const std::vector<FileIdentity> keep =
        FilesOfTheSplit(m_strFile, m_strFolder, pieceNames, strList);

    CurrentDirScope folderScope(m_strFolder);
    SaveFileRequest request;
    // A folder typed as a relative path stays relative to where the user was.
    request.m_strFolder = !m_strFolder.empty() && m_strFolder.front() != '/' && folderScope.Former()
                              ? JoinPath(*folderScope.Former(), m_strFolder)
                              : m_strFolder;
    request.m_strFileName = "Merge.bat";
    request.m_strDefaultExt = "bat";
    request.m_filters = {{Tr("ﾊﾞｯﾁﾌｧｲﾙ (*.bat)"), "*.bat"}, {Tr("すべてのﾌｧｲﾙ (*.*)"), "*.*"}};
    const std::optional<SaveFileChoice> choice = m_services.ChooseSaveFile(request);
    if (!choice) {
        return;
    }
    const std::string strBatchName =
        choice->m_strFileName.empty()
            ? ExtractPathPart(choice->m_strPathName, PART_FNAME | PART_EXT)
            : choice->m_strFileName;
    if (const BatchNameFault fault = CheckBatchName(strBatchName); fault != BatchNameFault::None) {
        ShowError(RefusalText(Tr("バッチファイル名"), strBatchName, fault));
        return;
    }

    if (const auto id = IdentityOf(choice->m_strPathName);
        id && std::find(keep.begin(), keep.end(), *id) != keep.end()) {
        ShowError(
            Tr("ファイル\n") + choice->m_strPathName +
            Tr("\nは分割したファイルか分割先のファイルのため、バッチファイルで上書きできません。"));
        return;
    }

    // The chooser sees no file under a link that points nowhere, so nobody was asked.
    if (IsDanglingLink(choice->m_strPathName)) {
        ShowError(DanglingLinkText(choice->m_strPathName));
        return;
    }

    std::optional<std::string> text;
    try {
        text = MakeMergeBatchText(header, pieceNames, strBatchName);
    } catch (const std::bad_alloc&) {
        ShowError(Tr(kTextNoMemory));
        return;
    }
    if (!text) {
        // Every name was checked above; only a failing conversion can bring us here.
        ShowError(Tr("バッチファイルの生成に失敗しました。"));
        return;
    }

    if (const char* pszFailure = WriteBatchFile(choice->m_strPathName, *text)) {
        ShowError(pszFailure);
        return;
    }
    NoteWritten(choice->m_strPathName);
}

}  // namespace vrn
