// The main of every GUI test: one QApplication on the offscreen platform, with Qt's Japanese
// translation installed as the program installs it.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/message_box.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!vrn::ui::InstallJapaneseTranslation(app)) {
        fprintf(stderr, "Qt's Japanese translation (qtbase_ja) is missing\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
