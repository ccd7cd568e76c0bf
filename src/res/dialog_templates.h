#pragma once

#include "res/dialog_template.h"

namespace vrn {

enum DialogId : int {
    IDD_ABOUTBOX = 100,
    IDD_MAIN_DIALOG = 102,
    IDD_PROGRESS = 103,
    IDD_COMMAND_HELP = 133,
    IDD_SETTINGS = 134,
};

// Main dialog (102).
enum MainDialogControl : int {
    IDC_MAIN_SPLIT = 1001,
    IDC_MAIN_MERGE = 1002,
    IDC_MAIN_FILE = 1003,
    IDC_MAIN_SIZE = 1004,
    IDC_MAIN_START = 1005,
    IDC_MAIN_OPTIONS = 1006,
    IDC_MAIN_SIZE_LABEL = 1007,
    IDC_MAIN_BROWSE_FILE = 1008,
    IDC_MAIN_FILE_LABEL = 1009,
    IDC_MAIN_FOLDER_LABEL = 1010,
    IDC_MAIN_FOLDER = 1011,
    IDC_MAIN_BROWSE_FOLDER = 1012,
};

// Progress dialog (103).
enum ProgressDialogControl : int {
    IDC_PROGRESS_BAR = 1003,
    IDC_PROGRESS_PERCENT = 1004,
    IDC_PROGRESS_STATUS = 1005,
};

// Settings dialog (134). The ids do not follow the naming order: the fourth naming button is
// 1033, the header box 1032.
enum SettingsDialogControl : int {
    IDC_SETTINGS_BATCH = 1001,
    IDC_SETTINGS_NAMING_VRN = 1029,
    IDC_SETTINGS_NAMING_EXT = 1030,
    IDC_SETTINGS_NAMING_NUMBER = 1031,
    IDC_SETTINGS_HEADER = 1032,
    IDC_SETTINGS_NAMING_KEEP = 1033,
    IDC_SETTINGS_CHECKSUM = 1034,
    IDC_SETTINGS_CUSTOM_SIZE_LABEL = 1035,
    IDC_SETTINGS_CUSTOM_SIZE = 1036,  // the byte count of the size list's "ｻｲｽﾞ指定"
    IDC_SETTINGS_RECOVERY = 1037,     // write recovery files after a split
    IDC_SETTINGS_RECOVERY_PERCENT_LABEL = 1038,
    IDC_SETTINGS_RECOVERY_PERCENT = 1039,  // their redundancy in percent
};

// The template of a dialog, nullptr for an unknown id.
const DialogTemplate* FindDialogTemplate(int nId);

// Every template, in resource order.
std::span<const DialogTemplate> AllDialogTemplates();

}  // namespace vrn
