#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "engine/engine_host.h"
#include "engine/job.h"
#include "pieces/piece_header.h"
#include "platform/file.h"

namespace vrn::test {

struct RecordedBox {
    std::string m_strText;
    std::string m_strCaption;
    unsigned m_nStyle = 0;
    int m_nAnswer = 0;
    QuestionKind m_kind = QuestionKind::Information;
    std::string m_strPath;
    int m_nErrno = 0;
};

// A progress window that records what the engines show and presses Cancel when told to.
class ScriptedProgress : public ProgressWindow {
  public:
    bool OpenProgress() override;
    int SetPos(int nPos) override;
    int OffsetPos(int nDelta) override;
    void SetStatusText(const std::string& strText) override;
    bool TakeCancelRequest() override;
    bool DestroyWindow() override;

    bool IsOpen() const { return m_bOpen; }
    // Like the window's Cancel button: raises a request until the next TakeCancelRequest.
    void PressCancel() { m_bCancel = true; }

    std::vector<std::string> m_statusLines;
    std::vector<int> m_positions;  // bar position after every SetPos / OffsetPos
    int m_nPos = 0;
    int m_nOpenCount = 0;
    int m_nTakeCount = 0;
    // Called at the start of every TakeCancelRequest with its 1-based count.
    std::function<void(int)> m_onTakeCancel;
    // The main window's enabled state as the progress window leaves it.
    bool m_bOwnerEnabled = true;

  private:
    bool m_bOpen = false;
    bool m_bCancel = false;
};

// Window services for tests: records every message box and answers it from a queue. A box that
// finds the queue empty is a test failure; it is then answered with the answer that stops the
// job, so a faulty engine can never loop.
class ScriptedHost : public JobServices {
  public:
    ProgressWindow& Progress() override { return m_progress; }
    int Ask(const Question& question) override;
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override;

    // Queue an answer; the action, when given, runs before the answer is returned (to change
    // the "medium", free space and the like).
    void Answer(int nAnswer, std::function<void()> action = {});
    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;

    std::vector<RecordedBox> m_boxes;
    ScriptedProgress m_progress;
    std::vector<SaveFileRequest> m_saveRequests;
    // What the save chooser answers; nullopt = the user cancels.
    std::optional<SaveFileChoice> m_saveChoice;
    // Set when a message box is shown while the progress window is open.
    std::vector<bool> m_progressOpenAtBox;

  private:
    std::deque<std::pair<int, std::function<void()>>> m_answers;
};

// Drives the engines as a main window does: its fields (the job members of a window) and the
// options make the request of every job it starts. An engine's operations called on their own
// (CopyChunks, ConfirmAbort, WriteMergeBatch) run on one job made from the fields as they are
// at the first such call; starting an engine makes a new job.
class EngineDriver {
  public:
    EngineDriver(JobServices& services, const AppOptions& options)
        : m_services(services), m_options(options) {}

    int m_nOperation = 0;  // 0 split, 1 merge, anything else no operation
    int m_nSize = 0;
    std::string m_strFile;
    std::string m_strFolder;

    void OnStart() { Fresh().OnStart(); }
    void SplitFile() { Fresh().SplitFile(); }
    void MergeFromHeader() { Fresh().MergeFromHeader(); }
    void MergeFromBatch(const MergeBatch& batch) { Fresh().MergeFromBatch(batch); }

    std::int64_t CopyChunks(File& source, File& target, std::int64_t nCount, double dScale) {
        return Current().CopyChunks(source, target, nCount, dScale);
    }
    bool ConfirmAbort() { return Current().ConfirmAbort(); }
    void WriteMergeBatch(const PieceHeader& header, const std::vector<std::string>& pieceNames) {
        Current().WriteMergeBatch(header, pieceNames);
    }
    void SetChunkRoute(std::optional<ChunkRoute> route) {
        m_chunkRoute = route;
        if (m_job) {
            m_job->SetChunkRoute(route);
        }
    }
    const JobResult& Result() const { return m_job ? m_job->Result() : m_noResult; }
    // The request the fields make now.
    JobRequest Request() const;

  private:
    CEngineHost& Fresh();
    CEngineHost& Current() { return m_job ? *m_job : Fresh(); }

    JobServices& m_services;
    const AppOptions& m_options;
    std::optional<ChunkRoute> m_chunkRoute;
    std::optional<CEngineHost> m_job;
    JobResult m_noResult;
};

// An engine driver with the scripted window services and its own options.
struct ScriptedJob {
    ScriptedHost host;
    AppOptions options;
    EngineDriver engine{host, options};

    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;
};

}  // namespace vrn::test
