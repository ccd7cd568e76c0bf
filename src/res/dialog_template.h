#pragma once

#include <span>
#include <string_view>

namespace vrn {

// A dialog window laid out as data: positions and sizes are in dialog units of the dialog's
// font, controls are listed in template order (creation order and Tab order).

enum class ControlKind {
    PushButton,
    DefPushButton,  // the button that Enter presses
    AutoRadioButton,
    AutoCheckBox,
    GroupBox,
    Label,
    Icon,            // shows the icon resource m_nResource
    EtchedHorzLine,  // a sunken horizontal line
    ProgressBar,
    DropDownList,   // combo box without an edit field
    DropDownCombo,  // combo box with an edit field
    Edit,           // one-line edit field with a border
};

// The control styles that change behaviour or look.
enum ControlStyle : unsigned {
    CS_NONE = 0,
    CS_GROUP = 1u << 0,        // starts a group: ends a radio group, starts a new one
    CS_TABSTOP = 1u << 1,      // reached by Tab
    CS_CENTER = 1u << 2,       // label text centred
    CS_NOPREFIX = 1u << 3,     // label shows "&" as it is
    CS_BORDER = 1u << 4,       // thin border
    CS_VSCROLL = 1u << 5,      // drop-down list has a vertical scroll bar
    CS_AUTOHSCROLL = 1u << 6,  // edit field scrolls sideways while typing
    CS_SORT = 1u << 7,         // list sorted on insertion
    CS_ACCEPTFILES = 1u << 8,  // takes files dropped from the desktop
};

// Window styles of the dialog itself.
enum DialogStyle : unsigned {
    DS_NONE = 0,
    DS_CAPTION = 1u << 0,
    DS_SYSMENU = 1u << 1,
    DS_MODALFRAME = 1u << 2,
    DS_MINIMIZEBOX = 1u << 3,
    DS_VISIBLE = 1u << 4,    // visible as soon as it is created
    DS_APPWINDOW = 1u << 5,  // a window of its own in the task bar
};

inline constexpr int IDC_STATIC = -1;
inline constexpr int IDR_MAINFRAME = 128;  // the application icon

struct ControlTemplate {
    int m_nId;
    ControlKind m_kind;
    std::string_view m_strText;
    int m_x, m_y, m_cx, m_cy;
    unsigned m_nStyle = CS_NONE;
    int m_nResource = 0;  // icon resource of an Icon control
};

// Entries put into a list control when the dialog initialises, in this order.
struct InitItem {
    int m_nControlId;
    std::string_view m_strText;
};

struct DialogTemplate {
    int m_nId;
    std::string_view m_strCaption;
    int m_cx, m_cy;
    std::string_view m_strFontFace;
    int m_nFontPoints;
    unsigned m_nStyle;
    std::span<const ControlTemplate> m_controls;
    std::span<const InitItem> m_initItems;
};

}  // namespace vrn
