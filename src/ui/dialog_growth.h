#pragma once

#include <QWidget>
#include <span>

#include "res/dialog_template.h"
#include "ui/dialog_builder.h"

namespace vrn::ui {

// Makes room for texts wider than the template allows (translations): where a control's text
// needs more than the free width up to its neighbour on the right, its group box or the
// dialog's edge, a strip is put in at that place: what lies right of it moves right, what spans
// it grows, and so does the dialog. A text that fits leaves every control where the template
// puts it. The widgets are placed, with their label buddies set; answers the dialog's width.
int MakeRoomForTexts(std::span<const ControlTemplate> controls, std::span<QWidget* const> widgets,
                     std::span<const InitItem> items, const DialogUnits& units, int nDialogWidth);

}  // namespace vrn::ui
