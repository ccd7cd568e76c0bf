#include "ui/dialog_growth.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <limits>

#include "ui/qt_text.h"

namespace vrn::ui {
namespace {

// The width a wrapping label needs to keep its text within its height.
int WrappedLabelWidth(const QLabel& label) {
    const int nHeight = label.height();
    int nLow = label.width();
    if (label.heightForWidth(nLow) <= nHeight) {
        return nLow;
    }
    int nHigh = std::max(1, nLow) * 4;
    if (label.heightForWidth(nHigh) > nHeight) {
        return nLow;  // no width gives it room: it stays as the template has it
    }
    while (nHigh - nLow > 1) {
        const int nMiddle = (nLow + nHigh) / 2;
        (label.heightForWidth(nMiddle) <= nHeight ? nHigh : nLow) = nMiddle;
    }
    return nHigh;
}

int LabelWidth(const QLabel& label, const ControlTemplate& control) {
    const QFontMetrics metrics(label.font());
    if (label.height() >= 2 * metrics.height()) {
        return WrappedLabelWidth(label);
    }
    // As the builder's fitting measures a one-line label.
    const QString shown = (control.m_nStyle & CS_NOPREFIX) != 0 || label.buddy() == nullptr
                              ? label.text()
                              : StripMnemonic(label.text());
    return metrics.horizontalAdvance(shown) + 1;
}

int PushButtonWidth(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const int nText = QFontMetrics(button.font()).horizontalAdvance(StripMnemonic(button.text()));
    return button.width() + std::max(0, nText - room.width());
}

int GroupBoxWidth(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const int nText = QFontMetrics(box.font()).horizontalAdvance(StripMnemonic(box.title()));
    return std::max(box.width(), nText + 2 * label.left());
}

int ListWidth(const QComboBox& combo, int nId, std::span<const InitItem> items) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics metrics(combo.font());
    int nText = 0;
    for (const InitItem& item : items) {
        if (item.m_nControlId == nId) {
            nText = std::max(nText, metrics.horizontalAdvance(TrText(item.m_strText)));
        }
    }
    return combo.width() + std::max(0, nText - field.width());
}

// The width the control's text needs, or its own width where it has no text to fit.
int NeededWidth(const QWidget& widget, const ControlTemplate& control,
                std::span<const InitItem> items) {
    switch (control.m_kind) {
        case ControlKind::Label:
            if (const auto* label = qobject_cast<const QLabel*>(&widget);
                label != nullptr && !label->text().isEmpty() &&
                (control.m_nStyle & CS_CENTER) == 0) {
                return LabelWidth(*label, control);
            }
            break;
        case ControlKind::AutoRadioButton:
        case ControlKind::AutoCheckBox:
            return widget.sizeHint().width();
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
                return PushButtonWidth(*button);
            }
            break;
        case ControlKind::GroupBox:
            if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
                return GroupBoxWidth(*box);
            }
            break;
        case ControlKind::DropDownList:
            if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
                return ListWidth(*combo, control.m_nId, items);
            }
            break;
        default:
            break;
    }
    return widget.width();
}

// Labels, radio buttons and check boxes: the builder's fitting widens them into free room.
bool GrowsIntoFreeRoom(const ControlTemplate& control) {
    return control.m_kind == ControlKind::Label || control.m_kind == ControlKind::AutoRadioButton ||
           control.m_kind == ControlKind::AutoCheckBox;
}

bool OverlapDown(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Puts in a strip nWidth wide at x: edges at x or right of it move by nWidth.
void InsertStrip(std::span<QWidget* const> widgets, int x, int nWidth, int& nDialogWidth) {
    for (QWidget* widget : widgets) {
        const QRect rect = widget->geometry();
        const int nLeft = rect.left() >= x ? rect.left() + nWidth : rect.left();
        const int nEnd = rect.left() + rect.width();
        const int nNewEnd = nEnd >= x ? nEnd + nWidth : nEnd;
        widget->setGeometry(nLeft, rect.top(), nNewEnd - nLeft, rect.height());
    }
    if (nDialogWidth >= x) {
        nDialogWidth += nWidth;
    }
}

}  // namespace

int MakeRoomForTexts(std::span<const ControlTemplate> controls, std::span<QWidget* const> widgets,
                     std::span<const InitItem> items, const DialogUnits& units, int nDialogWidth) {
    // The gap a strip leaves between a grown text and what it made room against.
    const int nGap = units.ToPixelsX(4);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QRect rect = widgets[i]->geometry();
        const int nEnd = rect.left() + rect.width();
        const int nNeeded = NeededWidth(*widgets[i], controls[i], items);
        if (nNeeded <= rect.width()) {
            continue;
        }
        if (!GrowsIntoFreeRoom(controls[i])) {
            InsertStrip(widgets, nEnd, nNeeded - rect.width(), nDialogWidth);
            continue;
        }
        // The nearest limit on the right: the dialog's edge, the group box around the control,
        // or the first control beside it.
        int nLimit = nDialogWidth;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const QRect other = widgets[j]->geometry();
            if (j == i || !OverlapDown(rect, other)) {
                continue;
            }
            if (controls[j].m_kind == ControlKind::GroupBox && other.contains(rect)) {
                nLimit = std::min(nLimit, other.left() + other.width());
            } else if (other.left() >= nEnd) {
                nLimit = std::min(nLimit, other.left());
            }
        }
        const int nRoom = nLimit - rect.left();
        if (nNeeded > nRoom) {
            InsertStrip(widgets, nLimit, nNeeded - nRoom + nGap, nDialogWidth);
        }
        // Otherwise the builder's fitting grows it into the free room, as it always has.
    }
    return nDialogWidth;
}

}  // namespace vrn::ui
