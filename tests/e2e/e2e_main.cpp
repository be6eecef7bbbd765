/*
 * Runs all end-to-end tests in one QApplication, on Qt's offscreen platform unless QT_QPA_PLATFORM
 * is already set, after the global HTTP setup.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/net/http_client.h"
#include "ui/style_sheets.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    orvanta::http_global_init();
    QApplication app(argc, argv);
    orvanta::ui::install_font_substitutes();
    return RUN_ALL_TESTS();
}
