#pragma once
// One QApplication on Qt's offscreen platform for a test program's widgets.
#include <gtest/gtest.h>

#include <QApplication>

namespace glimora {

class OffscreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

}  // namespace glimora
