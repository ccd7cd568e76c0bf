#pragma once

#include <QIcon>

namespace vrn::ui {

// The application icon (resource 128) in all its sizes: the windows' icon and the one the
// version dialog shows.
QIcon AppIcon();

}  // namespace vrn::ui
