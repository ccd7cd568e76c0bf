/*
 * Keeps one waiting hook per kind of window in a child object of the running application. The
 * public functions are thin wrappers that name a slot; SetSlot creates the store when needed, and
 * TakeSlot empties the slot as it hands the hook over.
 */
#include "ui/test_hooks.h"

#include <QCoreApplication>
#include <QObject>

namespace vrn::ui {
namespace {

// The slots, kept by the application object so that they end with it.
class HookSlots : public QObject {
  public:
    explicit HookSlots(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("vrnTestHooks"));
    }
    MessageBoxHook m_messageBox;
    OpenFileHook m_openFile;
    FolderHook m_folder;
    SaveFileHook m_saveFile;
};

HookSlots* FindSlots(bool bCreate) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return nullptr;
    }
    for (QObject* child : app->children()) {
        // The class has no Q_OBJECT macro, so dynamic_cast finds it where qobject_cast could not.
        if (auto* store = dynamic_cast<HookSlots*>(child)) {
            return store;
        }
    }
    // Only setting creates the store; taking from an application without one just yields an empty
    // hook.
    return bCreate ? new HookSlots(app) : nullptr;
}

template <class Hook>
bool SetSlot(Hook HookSlots::*member, Hook hook) {
    HookSlots* store = FindSlots(true);
    if (store == nullptr) {
        return false;
    }
    // A hook still waiting in the slot is replaced, not queued.
    store->*member = std::move(hook);
    return true;
}

template <class Hook>
Hook TakeSlot(Hook HookSlots::*member) {
    HookSlots* store = FindSlots(false);
    if (store == nullptr) {
        return {};
    }
    // The slot is cleared before the caller can run the hook, so a hook set from inside it
    // survives.
    return std::exchange(store->*member, Hook{});
}

}  // namespace

bool SetMessageBoxHook(MessageBoxHook hook) {
    return SetSlot(&HookSlots::m_messageBox, std::move(hook));
}
bool SetOpenFileHook(OpenFileHook hook) {
    return SetSlot(&HookSlots::m_openFile, std::move(hook));
}
bool SetFolderHook(FolderHook hook) {
    return SetSlot(&HookSlots::m_folder, std::move(hook));
}
bool SetSaveFileHook(SaveFileHook hook) {
    return SetSlot(&HookSlots::m_saveFile, std::move(hook));
}

MessageBoxHook TakeMessageBoxHook() {
    return TakeSlot(&HookSlots::m_messageBox);
}
OpenFileHook TakeOpenFileHook() {
    return TakeSlot(&HookSlots::m_openFile);
}
FolderHook TakeFolderHook() {
    return TakeSlot(&HookSlots::m_folder);
}
SaveFileHook TakeSaveFileHook() {
    return TakeSlot(&HookSlots::m_saveFile);
}

}  // namespace vrn::ui
