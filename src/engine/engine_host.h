#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "engine/job.h"
#include "engine/pending_flushes.h"
#include "engine/progress_tally.h"
#include "engine/step.h"
#include "engine/window_services.h"
#include "pieces/chunk_mover.h"

namespace vrn {

class DigestThreads;
class File;
class FileError;
class PieceHeader;
struct MergeBatch;

// The running job: its request, its host's services, the progress it shows, the files it has
// finished and not yet put on their device, and what it has come to. One is made for every job
// (RunJob and the engines' own entry points in engine/job.h); the engines are its operations.
class CEngineHost {
  public:
    CEngineHost(JobServices& services, const JobRequest& request);
    ~CEngineHost() = default;
    CEngineHost(const CEngineHost&) = delete;
    CEngineHost& operator=(const CEngineHost&) = delete;

    // The Start button: checks the request and runs the engine it asks for.
    void OnStart();
    void SplitFile();
    void MergeFromHeader();
    void MergeFromBatch(const MergeBatch& batch);

    // Copies at most nCount bytes in chunks of a fifth of the count, advancing the progress bar
    // and collecting Cancel between chunks. The count copied, or -1 when the job must stop.
    std::int64_t CopyChunks(File& source, File& target, std::int64_t nCount, double dScale);
    // As CopyChunks, but a target that meets a full medium (no space left, or a file larger than
    // the medium's file system takes) ends the copy without a message instead of failing it:
    // bMediumFull is set, the count is what the target really holds of this call, and the
    // source stands just past those bytes, whatever part of a chunk was read or written.
    std::int64_t CopyChunksToMedium(File& source, File& target, std::int64_t nCount, double dScale,
                                    bool& bMediumFull);
    // "中断してよろしいですか？": TRUE for Yes.
    bool ConfirmAbort();
    // Between the steps of a long operation (a chunk, a stretch of a digest): FALSE when Cancel
    // was pressed and the user confirmed the stop.
    bool GoesOn() { return !(m_progressDlg.TakeCancelRequest() && ConfirmAbort()); }
    void WriteMergeBatch(const PieceHeader& header, const std::vector<std::string>& pieceNames);

    // Asks through the window services; an error is noted in the result. The files the job has
    // finished are put on their device first (the user may change the medium on any box): one
    // that cannot be throws FlushError instead, and nothing is asked.
    int Ask(const Question& question);
    const AppOptions& Options() const { return m_options; }
    // What the last job (OnStart, or an engine called on its own) came to.
    const JobResult& Result() const { return m_result; }
    // A piece created again under its name (on another medium) is named once.
    void NoteWritten(const std::string& strPath);
    // The route the chunks of every copy start on, for tests that compare them; by default the
    // one the files' positions call for.
    void SetChunkRoute(std::optional<ChunkRoute> route) { m_chunkRoute = route; }

    // Names the digests the bytes of every copy go to while it lives (a checksum list's). With
    // bAhead the source is whole before its copy (a merge's piece): its bytes go to the digests
    // a little ahead of the copy, so that the hashing starts with it instead of one stretch later.
    class HashedCopies {
      public:
        HashedCopies(CEngineHost& host, DigestThreads& digests, bool bAhead = false)
            : m_host(host) {
            m_host.m_pDigests = &digests;
            m_host.m_bDigestsAhead = bAhead;
        }
        ~HashedCopies() {
            m_host.m_pDigests = nullptr;
            m_host.m_bDigestsAhead = false;
        }
        HashedCopies(const HashedCopies&) = delete;
        HashedCopies& operator=(const HashedCopies&) = delete;

      private:
        CEngineHost& m_host;
    };

  private:
    // The job members, as the request gave them.
    const Operation m_operation;
    const int m_nSize;              // size list index 0-5 (5: the options' own size)
    const std::string m_strFile;    // file to split, first piece or merge batch file
    const std::string m_strFolder;  // destination folder as typed
    const AppOptions m_options;

    JobServices& m_services;
    ProgressWindow& m_progressDlg;

    // A question whose OK or Retry goes on (Go) and whose Cancel asks ConfirmAbort: Stop for
    // Yes, Repeat (the current step again) for No. nErrno: the system's reason, 0 for none.
    Step AskRepairable(QuestionKind kind, const std::string& strText, const std::string& strCaption,
                       unsigned nStyle, const std::string& strPath = {}, int nErrno = 0);
    // The same for a question after which the current step is tried again whatever the answer,
    // unless the stop is confirmed: Repeat or Stop.
    Step AskRetry(QuestionKind kind, const std::string& strText, const std::string& strCaption,
                  unsigned nStyle, const std::string& strPath = {}, int nErrno = 0);
    // "同名のファイル…上書きしてよろしいですか？": TRUE for Yes.
    bool AskOverwrite(const std::string& strPath);
    // An error that the engine cannot go on from, naming the path and the system's text; the
    // progress window is closed.
    void ReportFileError(const FileError& error);
    // A message box of caption "ｴﾗｰ" with OK and the stop icon; strPath names the file it is
    // about, where there is one, and nErrno the system's reason, where there is one.
    void ShowError(const std::string& strText, const std::string& strPath = {}, int nErrno = 0);
    // A notice of caption "情報" with OK and the information icon.
    void ShowInformation(const std::string& strText);

    // Runs an engine's body and reports what leaves it: a failed flush or another file error as
    // that file's error, a shortage of memory as such.
    void RunReported(const std::function<void()>& body);
    // The engines' bodies, run through RunReported.
    void SplitFileSteps(File& source, File& piece);
    // Creates a piece; FALSE when it cannot be opened even with every waiting piece let go.
    bool OpenPieceFile(File& piece, const std::string& strPiece);
    void MergeFromHeaderSteps(File& target, File& piece);
    // The merge branch of OnStart: a merge batch file of ours or a first piece.
    void StartMerge();

    // The merges' shared steps, their one loop and the split's steps, declared in
    // engine/merge_steps.h, engine/merge_loop.h and engine/split_steps.h.
    friend struct MergeSteps;
    friend struct MergeLoop;
    friend struct SplitSteps;
    // The checksum list's steps, declared in engine/checksum_steps.h.
    friend struct ChecksumSteps;
    // The recovery files' steps, declared in engine/recovery_steps.h; a repair is offered until
    // the user declines it once.
    friend struct RecoverySteps;
    bool m_bRepairDeclined = false;

    // Puts the finished files of the job on their device; throws FlushError.
    void FlushPending() { m_pendingFlushes.FlushAll(); }
    // Names the file an engine is writing (the piece being copied, the file being rebuilt), so
    // that it too is on its device before any question: the user may change the medium or stop
    // there. Errors with OK alone end the job, which leaves the file flushed anyway.
    class WritingFile {
      public:
        WritingFile(CEngineHost& host, File& file) : m_host(host) { m_host.m_pWriting = &file; }
        ~WritingFile() { m_host.m_pWriting = nullptr; }
        WritingFile(const WritingFile&) = delete;
        WritingFile& operator=(const WritingFile&) = delete;

      private:
        CEngineHost& m_host;
    };

    // Both copies; pbMediumFull is null where a full medium is a copy error.
    std::int64_t CopyChunks(File& source, File& target, std::int64_t nCount, double dScale,
                            bool* pbMediumFull);

    std::optional<ChunkRoute> m_chunkRoute;
    // The bytes the running job has copied, which the copier turns into the bar's position;
    // restarted where an engine sets the bar to 0.
    ProgressTally m_progressTally;
    // The pieces the running job has written and not yet put on their device.
    PendingFlushes m_pendingFlushes;
    File* m_pWriting = nullptr;           // not owned; see WritingFile
    DigestThreads* m_pDigests = nullptr;  // not owned; see HashedCopies
    bool m_bDigestsAhead = false;
    // The pipe of the spliced route, one for the whole job.
    SplicePipe m_splicePipe;
    JobResult m_result;
};

}  // namespace vrn
