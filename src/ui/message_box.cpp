/*
 * Shows message boxes described by MB_ style bits, and sets the language of Qt's standard buttons.
 * ShowMessageBox turns the style into an icon and a list of button and answer pairs, runs the box
 * and looks the clicked button up in the same list. The two translation functions share one
 * translator, which they find again by its object name among the application's children, so no
 * variable of their own has to be kept.
 */
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <string_view>
#include <vector>

#include "engine/window_services.h"
#include "platform/translation.h"
#include "ui/test_hooks.h"

namespace vrn::ui {
namespace {

constexpr char kTranslatorName[] = "vrnQtbaseJa";

// Ties a Qt button to the answer the caller gets for it.
struct ButtonAnswer {
    QMessageBox::StandardButton m_button;
    int m_nAnswer;
};

// The buttons of a style, the first being the default one.
std::vector<ButtonAnswer> ButtonsFor(unsigned nStyle) {
    // The order counts at both ends: the first button is the default one, and the last gives the
    // answer when the box closes without a click.
    switch (nStyle & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        // MB_OK, and any button type not listed above, gets a single OK button.
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconFor(unsigned nStyle) {
    switch (nStyle & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

bool InstallJapaneseTranslation(QCoreApplication& app) {
    // An earlier call has already installed it; a second translator would only repeat the first.
    if (app.findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly)) {
        return true;
    }
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleting it also takes it out of the application's children, so a later call does not
        // mistake it for an installed one and tries again.
        delete translator;
        return false;
    }
    return true;
}

bool InstallQtTranslation(QCoreApplication& app) {
    // A text every catalogue translates: where it stays the source, so do all the others.
    constexpr char kProbe[] = "ｷｬﾝｾﾙ";
    // Compares the characters, not the pointers, so an untranslated text counts as such wherever
    // it is stored.
    if (std::string_view(Tr(kProbe)) == kProbe) {
        return InstallJapaneseTranslation(app);
    }
    // The catalogue translates, so a Japanese translator from an earlier call has to go; Qt then
    // shows its built-in English. With none installed there is nothing to do, and that is a
    // success too.
    if (auto* translator = app.findChild<QTranslator*>(QLatin1String(kTranslatorName),
                                                       Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    return true;
}

int ShowMessageBox(QWidget* owner, const std::string& strText, const std::string& strCaption,
                   unsigned nStyle) {
    // Comes before any widget is made: with a hook set, its result is the answer and no window
    // appears.
    if (MessageBoxHook hook = TakeMessageBoxHook()) {
        return hook(strText, strCaption, nStyle);
    }

    QMessageBox box(IconFor(nStyle), QString::fromStdString(strCaption),
                    QString::fromStdString(strText), QMessageBox::NoButton,
                    owner != nullptr ? owner->window() : nullptr);
    // By default Qt guesses the format, and a text containing something like <b> could be shown as
    // markup instead of as written.
    box.setTextFormat(Qt::PlainText);
    const std::vector<ButtonAnswer> buttons = ButtonsFor(nStyle);
    for (const ButtonAnswer& button : buttons) {
        box.addButton(button.m_button);
    }
    box.setDefaultButton(buttons.front().m_button);
    box.exec();

    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonAnswer& button : buttons) {
        // Retry clicked in an MB_RETRYCANCEL box, for example, matches the first pair and returns
        // IDRETRY.
        if (clicked != nullptr && clicked == box.button(button.m_button)) {
            return button.m_nAnswer;
        }
    }
    // Closed without a button (Esc or the close box where the box allows it): the way out
    // that changes nothing.
    return buttons.size() == 1 ? buttons.front().m_nAnswer : buttons.back().m_nAnswer;
}

}  // namespace vrn::ui
