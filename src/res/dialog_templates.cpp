/*
 * Holds the program's dialogs as constant tables: one array of controls for each dialog, and a
 * table that joins these arrays to captions, sizes and styles. The lookup functions hand out
 * pointers and spans into this static data, so nothing is copied and nothing needs freeing. The
 * order of the rows matters, as it is both the creation order and the Tab order.
 */
#include "res/dialog_templates.h"

#include <array>

#include "platform/message_box_codes.h"

namespace vrn {
namespace {

using enum ControlKind;

// The letters in the name are full-width and have to stay so to match the font. Dialog units
// follow the font, so another face or size would rescale every dialog here.
constexpr std::string_view kDialogFont = "ＭＳ Ｐゴシック";
constexpr unsigned kPopup = DS_CAPTION | DS_SYSMENU | DS_MODALFRAME;

// The numbers in a row are x, y, width and height, followed by the style and the icon resource,
// which may be left out when they are zero.
constexpr std::array kAboutControls = {
    ControlTemplate{IDOK, DefPushButton, "OK", 56, 34, 50, 14, CS_GROUP | CS_TABSTOP},
    ControlTemplate{IDC_STATIC, Icon, "", 7, 7, 18, 20, CS_NONE, IDR_MAINFRAME},
    ControlTemplate{IDC_STATIC, Label, "Morvella Version 1.41", 34, 7, 65, 8, CS_NOPREFIX},
    ControlTemplate{IDC_STATIC, Label, "Copyright (C) Morvella developers", 34, 20, 123, 8},
};

// Shared by the file and folder boxes of the main window: both can be typed in, scroll, sort their
// lists and take dropped files.
constexpr unsigned kEditCombo = CS_AUTOHSCROLL | CS_VSCROLL | CS_TABSTOP | CS_SORT | CS_ACCEPTFILES;

// CS_GROUP on the split button starts the radio group and the one on the group box ends it, so the
// merge button between them must not carry it. Each label with an "&" key stands right before its
// field, because in Windows dialogs such a key moves to the next control. The heights of the combo
// boxes take in the opened list: 50 + 100 reaches well below the dialog's 121 units.
constexpr std::array kMainControls = {
    ControlTemplate{IDC_MAIN_SPLIT, AutoRadioButton, "分割(&S)", 17, 19, 34, 10, CS_GROUP},
    ControlTemplate{IDC_MAIN_MERGE, AutoRadioButton, "結合(&M)", 60, 19, 36, 10},
    ControlTemplate{IDC_STATIC, GroupBox, "動作", 7, 7, 99, 29, CS_GROUP},
    ControlTemplate{IDC_MAIN_SIZE_LABEL, Label, "分割ｻｲｽﾞ(&I):", 111, 21, 37, 8},
    ControlTemplate{IDC_MAIN_SIZE, DropDownList, "", 151, 19, 80, 80, CS_VSCROLL | CS_TABSTOP},
    ControlTemplate{IDC_MAIN_FILE_LABEL, Label, "分割するﾌｧｲﾙ(&F):", 7, 40, 225, 8},
    ControlTemplate{IDC_MAIN_FILE, DropDownCombo, "", 7, 50, 208, 100, kEditCombo},
    ControlTemplate{IDC_MAIN_BROWSE_FILE, PushButton, "...", 216, 50, 15, 12, CS_TABSTOP},
    ControlTemplate{IDC_MAIN_FOLDER_LABEL, Label, "分割先(&D):", 7, 69, 225, 8},
    ControlTemplate{IDC_MAIN_FOLDER, DropDownCombo, "", 7, 80, 208, 100, kEditCombo},
    ControlTemplate{IDC_MAIN_BROWSE_FOLDER, PushButton, "...", 216, 80, 15, 12, CS_TABSTOP},
    ControlTemplate{IDC_MAIN_START, DefPushButton, "開始(&T)", 128, 100, 50, 14, CS_TABSTOP},
    ControlTemplate{IDC_MAIN_OPTIONS, PushButton, "設定(&O)...", 181, 100, 50, 14, CS_TABSTOP},
};

// The size list; an entry's index is the size preset.
constexpr std::array kMainInitItems = {
    InitItem{IDC_MAIN_SIZE, "自動"},
    InitItem{IDC_MAIN_SIZE, "1.44MB ﾌﾛｯﾋﾟｰ"},
    InitItem{IDC_MAIN_SIZE, "1.2MB ﾌﾛｯﾋﾟｰ"},
    InitItem{IDC_MAIN_SIZE, "720KB ﾌﾛｯﾋﾟｰ"},
    InitItem{IDC_MAIN_SIZE, "3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)"},
    InitItem{IDC_MAIN_SIZE, "ｻｲｽﾞ指定"},  // the window adds the size set in the settings
};

// Cancel is the default button, so Enter stops the work as well. The bar, the percentage and the
// status line have IDs of their own so that they can be updated; both texts are centred and keep
// their place as their length changes.
constexpr std::array kProgressControls = {
    ControlTemplate{IDCANCEL, DefPushButton, "ｷｬﾝｾﾙ", 61, 52, 50, 14, CS_TABSTOP},
    ControlTemplate{IDC_PROGRESS_BAR, ProgressBar, "", 7, 34, 157, 13, CS_BORDER},
    ControlTemplate{IDC_PROGRESS_PERCENT, Label, " 0 %", 69, 23, 32, 8, CS_CENTER},
    ControlTemplate{IDC_PROGRESS_STATUS, Label, "", 7, 7, 158, 8, CS_CENTER},
};

// A table of the command line switches put together from single labels: the rows are 8 units
// apart, with the modes on the left and the size numbers from x = 80 on. Sizes 1 to 4 match
// entries 1 to 4 of the main window's size list, so a change to one must be made in the other. OK
// goes on to a normal start and Cancel quits.
constexpr std::array kCommandHelpControls = {
    ControlTemplate{IDOK, DefPushButton, "通常起動(&E)", 170, 7, 50, 14, CS_TABSTOP},
    ControlTemplate{IDCANCEL, PushButton, "終了(&X)", 170, 24, 50, 14, CS_TABSTOP},
    ControlTemplate{IDC_STATIC, Label, "VRN [/S] [/M] [/H] [/?] [/n(0～4)] [File] [Folder]", 7, 7,
                    146, 8},
    ControlTemplate{IDC_STATIC, Label, "動作", 7, 25, 15, 8},
    ControlTemplate{IDC_STATIC, Label, "S", 12, 35, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "M", 12, 43, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "0", 85, 35, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "1", 85, 43, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "2", 85, 51, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "3", 85, 59, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "4", 85, 67, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "分割", 21, 35, 15, 8},
    ControlTemplate{IDC_STATIC, Label, "結合", 21, 43, 15, 8},
    ControlTemplate{IDC_STATIC, Label, "自由", 96, 35, 15, 8},
    ControlTemplate{IDC_STATIC, Label, "分割ｻｲｽﾞ", 80, 25, 30, 8},
    ControlTemplate{IDC_STATIC, Label, "1.44MBﾌﾛｯﾋﾟｰ", 96, 43, 43, 8},
    ControlTemplate{IDC_STATIC, Label, "1.2MBﾌﾛｯﾋﾟｰ", 96, 51, 40, 8},
    ControlTemplate{IDC_STATIC, Label, "720KBﾌﾛｯﾋﾟｰ", 96, 59, 41, 8},
    ControlTemplate{IDC_STATIC, Label, "3MB(Nifty ﾊﾞｲﾅﾘﾒｰﾙ)", 96, 67, 66, 8},
    ControlTemplate{IDC_STATIC, EtchedHorzLine, "", 7, 19, 158, 1},
    ControlTemplate{IDC_STATIC, EtchedHorzLine, "", 7, 78, 158, 1},
    ControlTemplate{IDC_STATIC, Label,
                    "※ 動作および分割ｻｲｽﾞを指定する記号(/)は、ﾏｲﾅｽ記号(-)でもかまいません。", 7, 84,
                    158, 17},
    ControlTemplate{IDC_STATIC, Label, "H", 12, 51, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "?", 12, 59, 8, 8, CS_CENTER},
    ControlTemplate{IDC_STATIC, Label, "このﾀﾞｲｱﾛｸﾞを表示", 21, 51, 55, 8},
    ControlTemplate{IDC_STATIC, Label, "〃", 21, 59, 55, 8, CS_CENTER},
    ControlTemplate{
        IDC_STATIC, Label,
        "※ ﾌｧｲﾙ名に空白文字が入る場合は、そのﾌｧｲﾙ名をﾀﾞﾌﾞﾙｸｫｰﾃｰｼｮﾝ(\")で、括ってください。", 7, 103,
        158, 17},
};

// The four naming buttons form one radio group, from the CS_GROUP on the first to the one on the
// group box. OK and Cancel stand in the middle of the list, so Tab reaches them after the header
// check box and before the batch one. The labels of the two edit fields sit 2 units lower than the
// fields, which lines up their text: 124 against 122, and 157 against 155.
constexpr std::array kSettingsControls = {
    ControlTemplate{IDC_SETTINGS_NAMING_VRN, AutoRadioButton, "ﾌｧｲﾙ名+連番.VRN(&1)", 13, 19, 86, 10,
                    CS_GROUP},
    ControlTemplate{IDC_SETTINGS_NAMING_EXT, AutoRadioButton, "ﾌｧｲﾙ名+連番.拡張子(&2)", 13, 33, 86,
                    10},
    ControlTemplate{IDC_SETTINGS_NAMING_NUMBER, AutoRadioButton, "ﾌｧｲﾙ名.連番(&3)", 13, 47, 62, 10},
    ControlTemplate{IDC_SETTINGS_NAMING_KEEP, AutoRadioButton, "変更なし(&4)", 13, 61, 49, 10},
    ControlTemplate{IDC_STATIC, GroupBox, "分割時のﾌｧｲﾙ名", 7, 7, 100, 69, CS_GROUP},
    ControlTemplate{IDC_SETTINGS_HEADER, AutoCheckBox, "分割時ﾌｧｲﾙ情報ﾍｯﾀﾞを付ける(&H)", 7, 81, 113,
                    10, CS_TABSTOP},
    ControlTemplate{IDOK, DefPushButton, "OK", 118, 7, 50, 14, CS_TABSTOP},
    ControlTemplate{IDCANCEL, PushButton, "ｷｬﾝｾﾙ", 118, 24, 50, 14, CS_TABSTOP},
    ControlTemplate{IDC_SETTINGS_BATCH, AutoCheckBox, "結合用ﾊﾞｯﾁﾌｧｲﾙの生成(&B)", 17, 94, 96, 10,
                    CS_TABSTOP},
    ControlTemplate{IDC_SETTINGS_CHECKSUM, AutoCheckBox, "ﾁｪｯｸｻﾑﾌｧｲﾙを作る(&K)", 7, 107, 113, 10,
                    CS_TABSTOP},
    ControlTemplate{IDC_SETTINGS_CUSTOM_SIZE_LABEL, Label, "指定ｻｲｽﾞ(&Z):", 7, 124, 40, 8},
    ControlTemplate{IDC_SETTINGS_CUSTOM_SIZE, Edit, "", 50, 122, 57, 12,
                    CS_AUTOHSCROLL | CS_TABSTOP},
    // Below the others, in a dialog grown to take them.
    ControlTemplate{IDC_SETTINGS_RECOVERY, AutoCheckBox, "ﾘｶﾊﾞﾘﾌｧｲﾙを作る(&R)", 7, 141, 113, 10,
                    CS_TABSTOP},
    ControlTemplate{IDC_SETTINGS_RECOVERY_PERCENT_LABEL, Label, "冗長度(&P):", 17, 157, 30, 8},
    ControlTemplate{IDC_SETTINGS_RECOVERY_PERCENT, Edit, "", 50, 155, 25, 12,
                    CS_AUTOHSCROLL | CS_TABSTOP},
    ControlTemplate{IDC_STATIC, Label, "%", 78, 157, 10, 8},
};

// The numbers after a caption are the dialog's width and height. The spans refer to the arrays
// above, which must therefore keep static storage. The main window alone has list entries to start
// with. The dialogs without DS_VISIBLE are created hidden and have to be shown by whoever opens
// them. IDs must be unique, since the search stops at the first match.
constexpr std::array kTemplates = {
    DialogTemplate{
        IDD_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報", 163, 55, kDialogFont, 9, kPopup, kAboutControls, {}},
    DialogTemplate{IDD_MAIN_DIALOG, "Morvella", 239, 121, kDialogFont, 9,
                   kPopup | DS_MINIMIZEBOX | DS_VISIBLE | DS_APPWINDOW, kMainControls,
                   kMainInitItems},
    // The caption is set when the window opens.
    DialogTemplate{
        IDD_PROGRESS, "", 171, 73, kDialogFont, 9, kPopup | DS_VISIBLE, kProgressControls, {}},
    DialogTemplate{
        IDD_COMMAND_HELP, "ｺﾏﾝﾄﾞ説明", 227, 127, kDialogFont, 9, kPopup, kCommandHelpControls, {}},
    DialogTemplate{IDD_SETTINGS, "設定", 175, 174, kDialogFont, 9, kPopup, kSettingsControls, {}},
};

}  // namespace

// Gives nullptr for an unknown ID. A pointer that is returned stays valid for the whole run, as it
// points into the static table.
const DialogTemplate* FindDialogTemplate(int nId) {
    for (const DialogTemplate& dialog : kTemplates) {
        if (dialog.m_nId == nId) {
            return &dialog;
        }
    }
    return nullptr;
}

// A view of the same table, in its order, for callers that go through all the dialogs.
std::span<const DialogTemplate> AllDialogTemplates() {
    return kTemplates;
}

}  // namespace vrn
