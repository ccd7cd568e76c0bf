// The window stays live while a job runs: the job runs beside the window's thread, its
// questions come over to it and its Cancel is seen at once, in a long copy and in a long digest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/piece_size.h"
#include "engine/engine_messages.h"
#include "gui_test_support.h"
#include "platform/profile.h"
#include "res/dialog_templates.h"
#include "support/temp_dir.h"
#include "ui/dialog_builder.h"
#include "ui/main_dlg.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

// How soon the stop question must follow Esc, and the longest the window may go unserved: about
// 100 ms, with half as much again for a loaded machine's scheduler (the job itself looks at
// Cancel every few milliseconds). The sanitizers slow the job's own code several times over.
#if defined(VRN_SANITIZED_BUILD)
constexpr qint64 kPromptMs = 400;
#else
constexpr qint64 kPromptMs = 150;
#endif

// The bytes of the file split: two pieces large enough that each takes a good part of a second
// to copy and to hash, so that Esc falls inside one or the other.
constexpr std::int64_t kPieceBytes = std::int64_t{160} << 20;

// Counts the repaints of a widget.
class PaintCounter : public QObject {
  public:
    int m_nPaints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_nPaints;
        }
        return QObject::eventFilter(watched, event);
    }
};

class JobThreadTest : public ::testing::Test {
  protected:
    test::TempDir m_dir;
    Profile m_profile{m_dir / "VRN.INI"};
    AppOptions m_options;
    std::unique_ptr<CMainDlg> m_dlg;
    std::string m_strSource = m_dir / "big.bin";
    std::string m_strPieces = m_dir / "pieces";

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.Path()));
        test::MakeDir(m_strPieces);
        // Sparse: made at once, read back as zeros at the speed of any data.
        test::WriteFileBytes(m_strSource, "");
        ASSERT_EQ(::truncate(m_strSource.c_str(), 2 * kPieceBytes), 0);
        m_options.m_bHeader = 0;
        m_options.m_bMakeBatch = 0;
        m_options.m_bChecksum = 1;
        m_options.m_nCustomSize = kPieceBytes;
        m_dlg = std::make_unique<CMainDlg>(m_options, m_profile);
        m_dlg->m_nOperation = 0;
        m_dlg->m_nSize = kCustomSizeIndex;
        m_dlg->m_strFile = m_strSource;
        m_dlg->m_strFolder = m_strPieces;
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDown() override {
        m_dlg.reset();
        TakeMessageBoxHook();
    }

    QProgressBar* Bar() const {
        return FindControl<QProgressBar>(&m_dlg->m_progressDlg, IDC_PROGRESS_BAR);
    }
    void Start() const {
        QTest::mouseClick(FindControl<QAbstractButton>(m_dlg.get(), IDC_MAIN_START),
                          Qt::LeftButton);
    }

    // Presses Esc on the progress window once the bar has reached nAtPercent (the copy of piece
    // 1 is under way below 50; at 50 it is copied and its digest runs), answers the stop
    // question with No and lets the job end. Returns the time from Esc to the question.
    qint64 EscapeAt(int nAtPercent) {
        QElapsedTimer sinceEscape;
        qint64 nPromptMs = -1;
        bool bQuestionOnWindowThread = false;
        SetMessageBoxHook([&](const std::string& strText, const std::string&, unsigned) {
            EXPECT_EQ(strText, kTextAbortQuestion);
            nPromptMs = sinceEscape.isValid() ? sinceEscape.elapsed() : -1;
            bQuestionOnWindowThread = QThread::currentThread() == qApp->thread();
            // The completion message that follows the answer.
            SetMessageBoxHook([](const std::string& strDone, const std::string&, unsigned) {
                EXPECT_EQ(strDone, "ファイルの分割が終了しました。");
                return int(IDOK);
            });
            return int(IDNO);
        });

        // The window's thread is served all the time: this timer's ticks never lie far apart.
        QElapsedTimer sinceTick;
        qint64 nLongestGapMs = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (sinceTick.isValid()) {
                nLongestGapMs = std::max(nLongestGapMs, sinceTick.elapsed());
            }
            sinceTick.start();
            if (!sinceEscape.isValid() && m_dlg->m_progressDlg.isVisible() &&
                Bar()->value() >= nAtPercent) {
                sinceEscape.start();
                QTest::keyClick(&m_dlg->m_progressDlg, Qt::Key_Escape);
            }
        });
        PaintCounter paints;
        Bar()->installEventFilter(&paints);
        ticks.start();
        Start();
        ticks.stop();

        EXPECT_TRUE(sinceEscape.isValid()) << "the bar never reached " << nAtPercent;
        EXPECT_TRUE(bQuestionOnWindowThread);
        EXPECT_LT(nLongestGapMs, kPromptMs);
        EXPECT_GT(paints.m_nPaints, 2);
        // No went on: the job ran to its end.
        EXPECT_EQ(std::filesystem::file_size(m_strPieces + "/big002.VRN"),
                  static_cast<std::uintmax_t>(kPieceBytes));
        EXPECT_TRUE(test::Exists(m_strPieces + "/big.bin.sha256"));
        return nPromptMs;
    }
};

TEST_F(JobThreadTest, EscapeInALongCopyAsksAtOnce) {
    const qint64 nPromptMs = EscapeAt(10);
    EXPECT_GE(nPromptMs, 0);
    EXPECT_LT(nPromptMs, kPromptMs);
}

TEST_F(JobThreadTest, EscapeWhileAPieceIsHashedAsksAtOnce) {
    const qint64 nPromptMs = EscapeAt(50);
    EXPECT_GE(nPromptMs, 0);
    EXPECT_LT(nPromptMs, kPromptMs);
}

// A question is answered on the window's thread while the job waits on its own; the answer
// takes the job on from where it asked.
TEST_F(JobThreadTest, AnswerOnTheWindowsThreadResumesTheJob) {
    test::WriteFileBytes(m_strPieces + "/big001.VRN", "old");
    int nBoxes = 0;
    SetMessageBoxHook([&](const std::string& strText, const std::string&, unsigned) {
        ++nBoxes;
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        EXPECT_EQ(strText, OverwriteQuestionText(m_strPieces + "/big001.VRN"));
        // The window is served while the job waits for the answer.
        QElapsedTimer waited;
        waited.start();
        bool bServed = false;
        QTimer::singleShot(10, [&] { bServed = true; });
        while (!bServed && waited.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_TRUE(bServed);
        // Nothing was written while the question waited.
        EXPECT_EQ(test::ReadFileBytes(m_strPieces + "/big001.VRN"), "old");
        SetMessageBoxHook([&](const std::string& strDone, const std::string&, unsigned) {
            ++nBoxes;
            EXPECT_EQ(strDone, "ファイルの分割が終了しました。");
            return int(IDOK);
        });
        return int(IDYES);
    });
    Start();
    EXPECT_EQ(nBoxes, 2);
    EXPECT_EQ(std::filesystem::file_size(m_strPieces + "/big001.VRN"),
              static_cast<std::uintmax_t>(kPieceBytes));
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(m_dlg->m_progressDlg.isVisible());
}

}  // namespace
}  // namespace vrn::ui
