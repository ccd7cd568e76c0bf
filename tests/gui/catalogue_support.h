#pragma once

// Switches the program's texts between the Japanese source texts and the English catalogue
// inside one test process. The catalogue is compiled once from po/en*.po into a folder of the
// test's own; where the build provides its catalogue (VRN_TEST_LOCALE_DIR) that one is taken.
#include <libintl.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <clocale>
#include <memory>
#include <string>

#include "platform/translation.h"
#include "ui/message_box.h"

namespace vrn::test {

namespace catalogue_detail {

inline bool Run(const QString& program, const QStringList& args, std::string& strReason) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        strReason = program.toStdString() +
                    " failed: " + QString::fromUtf8(process.readAllStandardError()).toStdString();
        return false;
    }
    return true;
}

// The folder that holds en/LC_MESSAGES/vrn.mo, empty (with the reason) when it cannot be made.
inline std::string LocaleDir(std::string& strReason) {
#ifdef VRN_TEST_LOCALE_DIR
    return VRN_TEST_LOCALE_DIR;
#else
    static const auto dir = std::make_unique<QTemporaryDir>();
    static std::string strDir;
    static std::string strFailure;
    if (strDir.empty() && strFailure.empty()) {
        const QDir po(QStringLiteral(VRN_PO_DIR));
        QStringList files;
        for (const QString& name : po.entryList({QStringLiteral("en*.po")}, QDir::Files)) {
            files << po.filePath(name);
        }
        const QString merged = dir->filePath(QStringLiteral("en.po"));
        const QString folder = dir->filePath(QStringLiteral("en/LC_MESSAGES"));
        QDir().mkpath(folder);
        if (files.isEmpty()) {
            strFailure = "no po/en*.po";
        } else if (Run(QStringLiteral("msgcat"),
                       QStringList{QStringLiteral("--use-first"), QStringLiteral("-o"), merged} +
                           files,
                       strFailure) &&
                   Run(QStringLiteral("msgfmt"),
                       {QStringLiteral("--check"), QStringLiteral("-o"),
                        QDir(folder).filePath(QStringLiteral("vrn.mo")), merged},
                       strFailure)) {
            strDir = dir->path().toStdString();
        }
    }
    strReason = strFailure;
    return strDir;
#endif
}

}  // namespace catalogue_detail

// While it lives the program's texts and Qt's standard buttons are English (as under
// LANG=en_US.UTF-8); afterwards they are the Japanese source texts again, as under C.
class EnglishTexts {
  public:
    EnglishTexts() {
        const std::string strDir = catalogue_detail::LocaleDir(m_strReason);
        if (strDir.empty()) {
            return;
        }
        m_strSavedLocale = std::setlocale(LC_ALL, nullptr);
        InitTranslation(strDir.c_str());
        // Any en_* locale will do; where none is generated, C.UTF-8 with LANGUAGE is the same
        // to gettext (only the plain C locale ignores LANGUAGE).
        if (std::setlocale(LC_MESSAGES, "en_US.UTF-8") == nullptr) {
            setenv("LANGUAGE", "en", 1);
            m_bLanguageSet = true;
            if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
                m_strReason = "neither en_US.UTF-8 nor C.UTF-8 is a locale here";
                Restore();
                return;
            }
        }
        if (std::string(Tr("ｷｬﾝｾﾙ")) != "Cancel") {
            m_strReason = "the catalogue in " + strDir + " gives no English";
            Restore();
            return;
        }
        ui::InstallQtTranslation(*QCoreApplication::instance());
        m_bActive = true;
    }
    ~EnglishTexts() { Restore(); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    bool Active() const { return m_bActive; }
    const std::string& Reason() const { return m_strReason; }

  private:
    void Restore() {
        if (m_bLanguageSet) {
            unsetenv("LANGUAGE");
            m_bLanguageSet = false;
        }
        if (!m_strSavedLocale.empty()) {
            std::setlocale(LC_ALL, m_strSavedLocale.c_str());
            m_strSavedLocale.clear();
        }
        if (m_bActive) {
            ui::InstallQtTranslation(*QCoreApplication::instance());
            m_bActive = false;
        }
    }

    bool m_bActive = false;
    bool m_bLanguageSet = false;
    std::string m_strSavedLocale;
    std::string m_strReason;
};

}  // namespace vrn::test
