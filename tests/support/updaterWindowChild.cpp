// The update window in a process of its own, for tests that must run it as
// another user: it starts as updateGlimora does (the recovery of an
// interrupted update first, then the window, on the offscreen platform)
// for the installation UPDATER_WINDOW_FOLDER, waits until the window has
// settled after its start (its check made, or none to make), and prints
// the window's caption, its status line and "enabled" or "disabled" for
// the update button, one per line. Exit status 0; 1 when the window did
// not settle, with the reason.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <iostream>

#include "updater/Unit1.h"
#include "updater/UpdaterTestSupport.h"

int main(int argc, char** argv) {
    const char* folder = std::getenv("UPDATER_WINDOW_FOLDER");
    if (!folder) {
        std::cout << "UPDATER_WINDOW_FOLDER is not set\n";
        return 1;
    }
    const auto recovery = webupdate::TWebUpdate::FinishInterruptedUpdate(folder, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    TUpdaterOptions options = readUpdaterOptions(folder, std::vector<std::string>(argv, argv + argc));
    noteStartRecovery(options, recovery);
    TGlimoraUpdate window(std::move(options));
    window.show();
    if (!testsupport::waitWithEvents([&] { return window.appstarted; }, 120000)) {
        std::cout << "the window did not settle\n";
        return 1;
    }
    std::cout << window.windowTitle().toStdString() << '\n'
              << window.spSkinShadowLabel10->text().toStdString() << '\n'
              << (window.spSkinXFormButton2->isEnabled() ? "enabled" : "disabled") << '\n';
    return 0;
}
