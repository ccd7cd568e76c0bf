/*
 * Gathers the PNG resources into one QIcon.
 */
#include "ui/app_icon.h"

namespace vrn::ui {

QIcon AppIcon() {
    QIcon icon;
    for (int nSize : {16, 32, 48, 64, 128, 256}) {
        // Size 16 names vrn-16.png, registered as 16x16.
        icon.addFile(QStringLiteral(":/vrn/icons/vrn-%1.png").arg(nSize), QSize(nSize, nSize));
    }
    return icon;
}

}  // namespace vrn::ui
