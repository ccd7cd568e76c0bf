#include "ui/history_combo_box.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <utility>
#include <vector>

#include "platform/profile.h"

namespace vrn::ui {

namespace {

std::string HistoryKey(int i) {
    return "Hist" + std::to_string(i);
}

}  // namespace

QString FirstDroppedPath(const QMimeData* pData) {
    if (pData == nullptr || !pData->hasUrls()) {
        return {};
    }
    for (const QUrl& url : pData->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

CHistoryComboBox::CHistoryComboBox(std::string strSection, const Profile& profile)
    : m_strSection(std::move(strSection)), m_profile(profile) {}

CHistoryComboBox::~CHistoryComboBox() {
    try {
        OnDestroy();
    } catch (...) {
        // A history that cannot be stored is lost, as a failed profile write always is.
    }
}

QComboBox* CHistoryComboBox::Combo() const {
    return qobject_cast<QComboBox*>(m_pCombo.data());
}

void CHistoryComboBox::SubclassDlgItem(QComboBox* pCombo) {
    if (QComboBox* pOld = Combo()) {
        pOld->removeEventFilter(this);
        if (pOld->lineEdit() != nullptr) {
            pOld->lineEdit()->removeEventFilter(this);
        }
    }
    m_pCombo = pCombo;
    m_bWritten = false;
    if (pCombo == nullptr) {
        return;
    }
    // Entries enter only where AddToHistory puts them: Enter must not append the text, and
    // the edit field shows what the user types, not a completion.
    pCombo->setInsertPolicy(QComboBox::NoInsert);
    pCombo->setDuplicatesEnabled(false);
    if (pCombo->lineEdit() != nullptr) {
        pCombo->setCompleter(nullptr);
        pCombo->lineEdit()->installEventFilter(this);
    }
    pCombo->setAcceptDrops(true);
    pCombo->installEventFilter(this);
}

int SelectComboString(QComboBox& combo, const QString& text) {
    const int nIndex = combo.findText(text, Qt::MatchStartsWith);
    if (nIndex < 0) {
        return -1;
    }
    combo.setCurrentIndex(nIndex);
    // Selecting the entry that is already current leaves a typed text in place otherwise.
    if (combo.isEditable()) {
        combo.setEditText(combo.itemText(nIndex));
    }
    return nIndex;
}

int CHistoryComboBox::SelectString(const QString& text) {
    QComboBox* pCombo = Combo();
    return pCombo != nullptr ? SelectComboString(*pCombo, text) : -1;
}

void CHistoryComboBox::AddToHistory(const QString& text) {
    QComboBox* pCombo = Combo();
    if (pCombo == nullptr || text.isEmpty()) {
        return;
    }
    const int nOld = pCombo->findText(text, Qt::MatchFixedString);
    if (nOld >= 0) {
        pCombo->removeItem(nOld);
    }
    pCombo->insertItem(0, text);
    while (pCombo->count() > kMaxEntries) {
        pCombo->removeItem(kMaxEntries);
    }
    SelectString(text);
}

void CHistoryComboBox::LoadHistory() {
    QComboBox* pCombo = Combo();
    if (pCombo == nullptr || m_strSection.empty()) {
        return;
    }
    // Qt makes the first entry of an empty list current, which would replace the start text.
    const QString startText = pCombo->currentText();
    const bool bEditable = pCombo->isEditable();
    for (int i = 0; i < kMaxEntries; ++i) {
        const QString entry =
            QString::fromStdString(m_profile.GetString(m_strSection, HistoryKey(i), ""));
        // A hand-edited profile may hold gaps or the same text twice; the list stays unique
        // and in order.
        if (entry.isEmpty() || pCombo->findText(entry, Qt::MatchFixedString) >= 0) {
            continue;
        }
        pCombo->insertItem(std::min(i, pCombo->count()), entry);
    }
    if (bEditable) {
        pCombo->setCurrentIndex(-1);
        pCombo->setEditText(startText);
    }
}

void CHistoryComboBox::OnDestroy() {
    QComboBox* pCombo = Combo();
    if (m_bWritten || pCombo == nullptr || m_strSection.empty()) {
        return;
    }
    m_bWritten = true;
    const int nCount = std::min(pCombo->count(), kMaxEntries);
    if (nCount == 0) {
        return;
    }
    // The whole list in one replacement of the profile.
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < nCount; ++i) {
        values.emplace_back(HistoryKey(i), pCombo->itemText(i).toStdString());
    }
    m_profile.WriteStrings(m_strSection, values);
}

void CHistoryComboBox::OnKillFocus() {
    QComboBox* pCombo = Combo();
    if (pCombo != nullptr) {
        AddToHistory(pCombo->currentText());
    }
}

void CHistoryComboBox::OnDropFiles(const QString& strPath) {
    QComboBox* pCombo = Combo();
    if (pCombo == nullptr) {
        return;
    }
    pCombo->setEditText(strPath);
    AddToHistory(strPath);
}

bool CHistoryComboBox::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // Events also arrive while the box and its edit field are being destroyed; qobject_cast
    // no longer recognises them then.
    QComboBox* pCombo = Combo();
    if (pCombo == nullptr ||
        (pWatched != pCombo && qobject_cast<QLineEdit*>(pWatched) == nullptr)) {
        return false;
    }
    switch (pEvent->type()) {
        case QEvent::FocusOut: {
            // Leaving the box with Tab, the mouse or a mnemonic; opening its own list or
            // another window taking over does not count, nor does the box being disabled
            // under the focus (a job started with Enter in the box disables the dialog).
            const auto reason = static_cast<QFocusEvent*>(pEvent)->reason();
            if (pWatched == pCombo && pCombo->isEnabled() && reason != Qt::PopupFocusReason &&
                reason != Qt::ActiveWindowFocusReason) {
                OnKillFocus();
            }
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* pDrag = static_cast<QDragMoveEvent*>(pEvent);
            if (FirstDroppedPath(pDrag->mimeData()).isEmpty()) {
                return false;
            }
            pDrag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* pDrop = static_cast<QDropEvent*>(pEvent);
            const QString strPath = FirstDroppedPath(pDrop->mimeData());
            if (strPath.isEmpty()) {
                return false;
            }
            pDrop->acceptProposedAction();
            OnDropFiles(strPath);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace vrn::ui
