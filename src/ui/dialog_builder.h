#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QVariant>
#include <functional>

#include "res/dialog_template.h"

namespace vrn::ui {

// The property that carries a control's template id (IDC_STATIC for fixed texts).
inline constexpr char kControlIdProperty[] = "vrnControlId";
// The property of a radio group: the id of its first button.
inline constexpr char kRadioGroupProperty[] = "vrnFirstRadioId";

// The dialog font: the template's point size in the first family this desktop has of
// "MS PGothic", "IPAPGothic" and "Noto Sans CJK JP".
QFont DialogFont(int nPoints);

// Dialog units of a font: a quarter of the average width of the Latin letters across, an
// eighth of the font's height down.
struct DialogUnits {
    int m_nBaseX = 0;
    int m_nBaseY = 0;

    int ToPixelsX(int x) const;
    int ToPixelsY(int y) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
};

DialogUnits MeasureDialogUnits(const QFont& font);

// Makes the widget of one control in place of the standard one, or answers nullptr to keep
// the standard one. The widget must be a child of the given parent.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Creates the template's controls on the dialog in template order (wider where a translated
// text needs room: MakeRoomForTexts), sizes the dialog (fixed size), sets its font, caption and
// frame, the Tab order, default button, radio groups, label mnemonics and the list entries of the
// template. Buttons 1 and 2 run accept() and reject(); a button's mnemonic clicks it at once, with
// the focus on it.
void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate,
                 const ControlFactory& factory = {});

// The template id of a control, or 0 for a widget that is no control.
int ControlId(const QObject* widget);

// The control with this template id, or nullptr when there is none of that type.
template <class T>
T* FindControl(const QWidget* dialog, int nId) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (T* child : dialog->findChildren<T*>()) {
        if (ControlId(child) == nId) {
            return child;
        }
    }
    return nullptr;
}

// The radio group that starts with this button; the buttons' ids in the group are their
// indexes 0, 1, ...
QButtonGroup* FindRadioGroup(const QWidget* dialog, int nFirstId);

// The index of the button that is on, -1 when none is.
int CheckedRadioIndex(const QButtonGroup& group);
// Turns on the button with this index and the others off; any other index leaves all off.
void CheckRadioIndex(QButtonGroup& group, int nIndex);

// A template text without its mnemonic markers ("&S" → "S", "&&" → "&").
QString StripMnemonic(const QString& text);

}  // namespace vrn::ui
