// Renders the README's screenshots from the real dialogs, offscreen: the main dialog, and the
// main dialog during a split with the progress window over it.
// Usage: vrn-screenshots <output folder> [<language> <catalogue folder>]
// With a language the texts come from that catalogue, in the locale of the environment, and the
// files are named main-dialog-<language>.png and so on.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "engine/engine_messages.h"
#include "platform/profile.h"
#include "platform/translation.h"
#include "res/dialog_templates.h"
#include "ui/dialog_builder.h"
#include "ui/main_dlg.h"
#include "ui/message_box.h"
#include "ui/settings_dlg.h"

namespace {

// A window as the desktop shows it: a plain title bar over the grabbed client area.
QPixmap Framed(QWidget& window) {
    const QPixmap client = window.grab();
    const int nTitle = 24;
    QPixmap framed(client.width() + 2, client.height() + nTitle + 1);
    framed.fill(QColor(0x4a, 0x4f, 0x57));
    QPainter painter(&framed);
    painter.drawPixmap(1, nTitle, client);
    painter.setPen(Qt::white);
    QFont font = window.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, client.width() - 16, nTitle), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    return framed;
}

QString g_suffix;  // "-<language>" for a translation's files

bool Save(const QPixmap& pixmap, const QDir& folder, const char* pszName) {
    const QString path =
        folder.filePath(QString::fromLatin1(pszName) + g_suffix + QStringLiteral(".png"));
    if (!pixmap.save(path, "PNG")) {
        std::fprintf(stderr, "vrn-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr,
                     "usage: vrn-screenshots <output folder> [<language> <catalogue folder>]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (argc == 4) {
        g_suffix = QStringLiteral("-") + QString::fromLocal8Bit(argv[2]);
        vrn::InitTranslation(argv[3]);
    }
    QApplication::setFont(vrn::ui::DialogFont(9));
    vrn::ui::InstallQtTranslation(app);

    // A profile of its own, with a short history, so that nobody's real one is shown or used.
    QTemporaryDir config;
    vrn::Profile profile(QDir(config.path()).filePath(QStringLiteral("VRN.INI")).toStdString());
    profile.WriteString("File History", "Hist0", "/home/user/data/setup.exe");
    profile.WriteString("File History", "Hist1", "/home/user/photos-2024.tar");
    profile.WriteString("Directory History", "Hist0", "/media/user/FLOPPY");
    vrn::AppOptions options;

    vrn::ui::CMainDlg dlg(options, profile);
    dlg.m_nOperation = 0;
    dlg.m_nSize = 1;
    dlg.m_strFile = "/home/user/data/setup.exe";
    dlg.m_strFolder = "/media/user/FLOPPY";
    dlg.show();
    QApplication::processEvents();
    bool bOk = Save(Framed(dlg), folder, "main-dialog");

    // The second of three pieces, a little under half way.
    dlg.m_progressDlg.OpenProgress();
    dlg.m_progressDlg.SetStatusText(vrn::SplitStatusText(2, 3, 1457664 - 601234));
    dlg.m_progressDlg.SetPos(47);
    QApplication::processEvents();
    const QPixmap main = Framed(dlg);
    const QPixmap progress = Framed(dlg.m_progressDlg);
    QPixmap scene(main.width() + progress.width() / 3, main.height() + progress.height() / 2);
    scene.fill(QColor(0xe8, 0xe8, 0xe8));
    {
        QPainter painter(&scene);
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(scene.width() - progress.width(), scene.height() - progress.height(),
                           progress);
    }
    bOk = Save(scene, folder, "split-progress") && bOk;
    dlg.m_progressDlg.DestroyWindow();

    // The settings with headers off, the batch file on and a size of one's own.
    vrn::ui::CSettingsDlg settings(&dlg);
    settings.m_nNaming = 2;
    settings.m_bHeader = 0;
    settings.m_bBatch = 1;
    settings.m_strCustomSize = "4095M";
    settings.UpdateData(false);
    settings.OnOptionChanged();
    settings.show();
    QApplication::processEvents();
    bOk = Save(Framed(settings), folder, "settings-dialog") && bOk;
    return bOk ? 0 : 1;
}
