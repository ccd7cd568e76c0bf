#include <new>

#include "engine/engine_host.h"
#include "engine/engine_messages.h"
#include "merge/merge_batch_reader.h"
#include "pieces/piece_header.h"
#include "platform/file.h"
#include "platform/file_error.h"
#include "platform/translation.h"

namespace vrn {

void CEngineHost::OnStart() {
    m_result = {};
    const bool bSplit = m_operation == Operation::Split;
    if (m_strFile.empty()) {
        ShowError(bSplit ? Tr("分割するファイルを入力してください。")
                         : Tr("結合する第１ファイルを入力してください。"));
        return;
    }
    if (m_strFolder.empty()) {
        ShowError(bSplit ? Tr("分割先を入力してください。") : Tr("結合先を入力してください。"));
        return;
    }
    if (m_operation == Operation::Split) {
        SplitFile();
    } else if (m_operation == Operation::Merge) {
        StartMerge();
    } else {
        ShowError(Tr("動作の項目値が異常です。"));
    }
    // The engines leave nothing unflushed; should one, the job still ends with its files on
    // their device or with the error of the one that is not.
    try {
        FlushPending();
    } catch (const FlushError& failure) {
        m_result.m_outcome = JobOutcome::Failed;
        ReportFileError(failure.m_error);
    }
    m_progressDlg.DestroyWindow();
}

void CEngineHost::StartMerge() {
    if (!HasMergeBatchName(m_strFile)) {
        MergeFromHeader();
        return;
    }
    File batch;
    if (!batch.Open(m_strFile, File::modeRead | File::shareDenyWrite | File::typeText)) {
        ShowError(Tr(kTextOpenFailed), m_strFile, batch.LastError());
        return;
    }
    bool bMarked = false;
    try {
        TextLineReader reader(batch);
        bMarked = ReadMergeBatchMarker(reader);
        if (bMarked) {
            const MergeBatch description = ReadMergeBatch(reader);
            batch.Close();
            MergeFromBatch(description);
        }
    } catch (const FlushError& failure) {
        // The file being rebuilt, not the batch file.
        ReportFileError(failure.m_error);
        return;
    } catch (const MergeBatchError&) {
        ShowError(Tr(kTextMergeInfoFailed));
        return;
    } catch (const FileError& error) {
        ShowError(Tr(kTextMergeInfoFailed), error.Path(), error.Errno());
        return;
    } catch (const std::bad_alloc&) {
        ShowError(Tr(kTextMergeInfoFailed));
        return;
    }
    if (!bMarked) {
        // Not a batch file of ours: the header-driven merge says that it is no first piece.
        batch.Abort();
        MergeFromHeader();
    }
}

}  // namespace vrn
