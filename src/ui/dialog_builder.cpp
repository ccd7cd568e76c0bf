#include "ui/dialog_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <span>
#include <vector>

#include "engine/window_services.h"
#include "ui/app_icon.h"
#include "ui/dialog_growth.h"
#include "ui/mnemonic_click.h"
#include "ui/qt_text.h"

namespace vrn::ui {
namespace {

// A radio button that keeps the template's focus policy: Qt makes the focused button of a group
// a Tab stop (and the others none), while the templates decide which controls Tab visits.
class TemplateRadioButton final : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

    void KeepFocusPolicy() { m_policy = focusPolicy(); }

  protected:
    void focusInEvent(QFocusEvent* pEvent) override {
        QRadioButton::focusInEvent(pEvent);
        if (QButtonGroup* pGroup = group()) {
            for (QAbstractButton* pButton : pGroup->buttons()) {
                if (auto* pRadio = dynamic_cast<TemplateRadioButton*>(pButton)) {
                    pRadio->setFocusPolicy(pRadio->m_policy);
                }
            }
        }
    }

  private:
    Qt::FocusPolicy m_policy = Qt::ClickFocus;
};

bool HasMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') {
                return true;
            }
            ++i;
        }
    }
    return false;
}

// Controls that the keyboard can reach: the ones a label's mnemonic may lead to.
bool CanTakeFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::GroupBox:
        case ControlKind::Icon:
        case ControlKind::EtchedHorzLine:
        case ControlKind::ProgressBar:
            return false;
        default:
            return true;
    }
}

QWidget* MakeStandardControl(const ControlTemplate& control, QWidget* parent,
                             const DialogUnits& units) {
    const QString text = TrText(control.m_strText);
    switch (control.m_kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(control.m_kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::AutoRadioButton:
            // Exclusive in Qt's own way too: screen readers are told a radio button only then.
            return new TemplateRadioButton(text, parent);
        case ControlKind::AutoCheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::Label: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(
                Qt::AlignTop |
                ((control.m_nStyle & CS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft));
            label->setText(text);
            return label;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            if (control.m_nResource == IDR_MAINFRAME) {
                label->setPixmap(AppIcon().pixmap(32, 32));
            }
            return label;
        }
        case ControlKind::EtchedHorzLine: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            bar->setRange(0, 100);
            bar->setValue(0);
            // Qt repaints a bar only once its change passes a chunk's width; this one shows
            // every value, as the percentage beside it does.
            QObject::connect(bar, &QProgressBar::valueChanged, bar, [bar] { bar->update(); });
            return bar;
        }
        case ControlKind::Edit:
            return new QLineEdit(parent);
        case ControlKind::DropDownList:
        case ControlKind::DropDownCombo: {
            auto* combo = new QComboBox(parent);
            if (control.m_kind == ControlKind::DropDownCombo) {
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
            }
            // The template height is that of the opened list, edit field included.
            const int nListHeight = units.ToPixelsY(control.m_cy);
            const int nItemHeight = std::max(1, combo->fontMetrics().height() + 2);
            combo->setMaxVisibleItems(std::max(1, nListHeight / nItemHeight - 1));
            return combo;
        }
    }
    return nullptr;
}

// Places a control: most take the template rectangle; a combo box takes its own height
// (the template gives the opened list), an icon its image, a line its two pixels.
void PlaceControl(QWidget& widget, const ControlTemplate& control, const DialogUnits& units) {
    QRect rect = units.ToPixels(control.m_x, control.m_y, control.m_cx, control.m_cy);
    switch (control.m_kind) {
        case ControlKind::DropDownList:
        case ControlKind::DropDownCombo:
            rect.setHeight(std::min(widget.sizeHint().height(), rect.height()));
            break;
        case ControlKind::Icon:
            rect.setSize(QSize(32, 32));
            break;
        case ControlKind::EtchedHorzLine:
            rect.setHeight(2);
            break;
        default:
            break;
    }
    widget.setGeometry(rect);
}

// The layouts were made for a font whose Latin letters are narrower than those of the fonts
// here: a one-line label grows sideways (within the dialog) rather than cut its text off.
void FitOneLineLabel(QLabel& label, const ControlTemplate& control, int nDialogWidth) {
    const QFontMetrics metrics(label.font());
    QRect rect = label.geometry();
    if (rect.height() >= 2 * metrics.height()) {
        return;  // room for more lines: the text wraps
    }
    label.setWordWrap(false);
    const QString shown = (control.m_nStyle & CS_NOPREFIX) != 0 || label.buddy() == nullptr
                              ? label.text()
                              : StripMnemonic(label.text());
    const int nNeeded = std::min(metrics.horizontalAdvance(shown) + 1, nDialogWidth);
    if (nNeeded <= rect.width()) {
        return;
    }
    int nLeft = rect.left();
    if ((control.m_nStyle & CS_CENTER) != 0) {
        nLeft = rect.center().x() - nNeeded / 2;
    }
    nLeft = std::clamp(nLeft, 0, nDialogWidth - nNeeded);
    label.setGeometry(nLeft, rect.top(), nNeeded, rect.height());
}

// Likewise a check box or radio button grows to show its indicator and whole text.
void FitCheckButton(QWidget& button, int nDialogWidth) {
    const QRect rect = button.geometry();
    const int nNeeded = std::min(button.sizeHint().width(), nDialogWidth - rect.left());
    if (nNeeded > rect.width()) {
        button.setGeometry(rect.left(), rect.top(), nNeeded, rect.height());
    }
}

void SetFocusPolicy(QWidget& widget, const ControlTemplate& control) {
    if (!CanTakeFocus(control.m_kind)) {
        widget.setFocusPolicy(Qt::NoFocus);
    } else if ((control.m_nStyle & CS_TABSTOP) != 0) {
        widget.setFocusPolicy(Qt::StrongFocus);
    } else {
        widget.setFocusPolicy(Qt::ClickFocus);  // a click or a mnemonic, never Tab
    }
}

Qt::WindowFlags FlagsFor(const DialogTemplate& dialogTemplate) {
    Qt::WindowFlags flags = (dialogTemplate.m_nStyle & DS_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((dialogTemplate.m_nStyle & DS_CAPTION) != 0) {
        flags |= Qt::WindowTitleHint;
    }
    if ((dialogTemplate.m_nStyle & DS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((dialogTemplate.m_nStyle & DS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

}  // namespace

QFont DialogFont(int nPoints) {
    QFont font;
    font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(nPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int DialogUnits::ToPixelsX(int x) const {
    // Rounded like the desktop's own conversion of dialog units.
    const long long n = static_cast<long long>(x) * m_nBaseX;
    return static_cast<int>(n >= 0 ? (n + 2) / 4 : (n - 2) / 4);
}

int DialogUnits::ToPixelsY(int y) const {
    const long long n = static_cast<long long>(y) * m_nBaseY;
    return static_cast<int>(n >= 0 ? (n + 4) / 8 : (n - 4) / 8);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

DialogUnits MeasureDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int nLetters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average letter width, rounded.
    return DialogUnits{std::max(1, (nLetters / 26 + 1) / 2), std::max(1, metrics.height())};
}

namespace {

// One widget per control of the template, in template order: placed, named by its id, in its
// radio group, and with the dialog's OK and Cancel behind IDOK and IDCANCEL.
std::vector<QWidget*> MakeControls(QDialog& dialog, std::span<const ControlTemplate> controls,
                                   const ControlFactory& factory, const DialogUnits& units) {
    std::vector<QWidget*> widgets;
    widgets.reserve(controls.size());
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : controls) {
        QWidget* widget = factory ? factory(control, &dialog) : nullptr;
        if (widget == nullptr) {
            widget = MakeStandardControl(control, &dialog, units);
        }
        widget->setProperty(kControlIdProperty, control.m_nId);
        if (control.m_nId > 0) {
            widget->setObjectName(QStringLiteral("idc_%1").arg(control.m_nId));
        }
        SetFocusPolicy(*widget, control);
        if (auto* radio = dynamic_cast<TemplateRadioButton*>(widget)) {
            radio->KeepFocusPolicy();
        }
        PlaceControl(*widget, control, units);
        if ((control.m_nStyle & CS_ACCEPTFILES) != 0) {
            widget->setAcceptDrops(true);
        }

        // A group runs from a control with the group style to the next one; its radio
        // buttons form one radio group.
        if ((control.m_nStyle & CS_GROUP) != 0) {
            radioGroup = nullptr;
        }
        if (auto* radio = qobject_cast<QAbstractButton*>(widget);
            radio != nullptr && control.m_kind == ControlKind::AutoRadioButton) {
            if (radioGroup == nullptr) {
                radioGroup = new QButtonGroup(&dialog);
                radioGroup->setExclusive(true);
                radioGroup->setProperty(kRadioGroupProperty, control.m_nId);
            }
            radio->setCheckable(true);
            radioGroup->addButton(radio, static_cast<int>(radioGroup->buttons().size()));
        }

        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            ClickAtOnceOnMnemonic(*button);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (control.m_nId == IDOK) {
                QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
            } else if (control.m_nId == IDCANCEL) {
                QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
            }
        }
        widgets.push_back(widget);
    }
    return widgets;
}

// Label mnemonics lead to the next control in template order; a label without one (or with
// nothing after it) shows its text without the markers.
void ConnectLabels(std::span<const ControlTemplate> controls, std::span<QWidget* const> widgets) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(widgets[i]);
        if (label == nullptr || controls[i].m_kind != ControlKind::Label ||
            (controls[i].m_nStyle & CS_NOPREFIX) != 0) {
            continue;
        }
        QWidget* buddy = nullptr;
        if (HasMnemonic(label->text())) {
            for (std::size_t j = i + 1; j < controls.size() && buddy == nullptr; ++j) {
                if (CanTakeFocus(controls[j].m_kind)) {
                    buddy = widgets[j];
                }
            }
        }
        if (buddy != nullptr) {
            label->setBuddy(buddy);
        } else {
            label->setText(StripMnemonic(label->text()));
        }
    }
}

// Labels of one line, radio buttons and check boxes grow to show their whole text.
void FitTexts(std::span<const ControlTemplate> controls, std::span<QWidget* const> widgets,
              int nDialogWidth) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(widgets[i]);
        if (label != nullptr && controls[i].m_kind == ControlKind::Label) {
            FitOneLineLabel(*label, controls[i], nDialogWidth);
        }
        if (controls[i].m_kind == ControlKind::AutoRadioButton ||
            controls[i].m_kind == ControlKind::AutoCheckBox) {
            FitCheckButton(*widgets[i], nDialogWidth);
        }
    }
}

// Tab goes through the tab-stop controls in template order; frames lie under the controls they
// surround, so that those take the clicks.
void OrderControls(std::span<const ControlTemplate> controls, std::span<QWidget* const> widgets) {
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if ((controls[i].m_nStyle & CS_TABSTOP) == 0 || !CanTakeFocus(controls[i].m_kind)) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widgets[i]);
        }
        previous = widgets[i];
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].m_kind == ControlKind::GroupBox ||
            controls[i].m_kind == ControlKind::EtchedHorzLine) {
            widgets[i]->lower();
        }
    }
}

// The combo boxes' items of the template, with nothing selected until the dialog's data says so.
void FillComboBoxes(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    for (const InitItem& item : dialogTemplate.m_initItems) {
        if (auto* combo = FindControl<QComboBox>(&dialog, item.m_nControlId)) {
            combo->addItem(TrText(item.m_strText));
        }
    }
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        combo->setCurrentIndex(-1);
    }
}

}  // namespace

void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate,
                 const ControlFactory& factory) {
    dialog.setWindowFlags(FlagsFor(dialogTemplate));
    dialog.setFont(DialogFont(dialogTemplate.m_nFontPoints));
    dialog.setWindowTitle(TrText(dialogTemplate.m_strCaption));
    const DialogUnits units = MeasureDialogUnits(dialog.font());

    const std::span<const ControlTemplate> controls = dialogTemplate.m_controls;
    const std::vector<QWidget*> widgets = MakeControls(dialog, controls, factory, units);
    ConnectLabels(controls, widgets);
    const int nWidth = MakeRoomForTexts(controls, widgets, dialogTemplate.m_initItems, units,
                                        units.ToPixelsX(dialogTemplate.m_cx));
    FitTexts(controls, widgets, nWidth);
    OrderControls(controls, widgets);
    FillComboBoxes(dialog, dialogTemplate);
    dialog.setFixedSize(nWidth, units.ToPixelsY(dialogTemplate.m_cy));
}

int ControlId(const QObject* widget) {
    if (widget == nullptr) {
        return 0;
    }
    const QVariant id = widget->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QButtonGroup* FindRadioGroup(const QWidget* dialog, int nFirstId) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (QButtonGroup* group : dialog->findChildren<QButtonGroup*>()) {
        const QVariant id = group->property(kRadioGroupProperty);
        if (id.isValid() && id.toInt() == nFirstId) {
            return group;
        }
    }
    return nullptr;
}

int CheckedRadioIndex(const QButtonGroup& group) {
    return group.checkedId();
}

void CheckRadioIndex(QButtonGroup& group, int nIndex) {
    // An exclusive group refuses to turn its last button off; open it for a moment.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) {
        button->setChecked(group.id(button) == nIndex);
    }
    group.setExclusive(true);
}

QString StripMnemonic(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // "&&" keeps one "&", "&x" keeps "x"
        } else if (text[i] == u'&') {
            continue;
        }
        result += text[i];
    }
    return result;
}

}  // namespace vrn::ui
