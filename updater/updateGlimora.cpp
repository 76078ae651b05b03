// updateGlimora [-restartapp | /restartapp]
#include <QApplication>

#include "helpers/HelperFunctions.h"
#include "platform/instancecontrol/InstanceControl.h"
#include "updater/Unit1.h"

int main(int argc, char** argv) {
    const std::string programFolder = helpers::programFolder();
    // One updater per installation.
    const instancecontrol::TInstanceControl adpInstanceControl1("updateGlimora:" + programFolder);
    if (!adpInstanceControl1.isFirstInstance()) return 0;

    QApplication application(argc, argv);
    application.setApplicationName("updateGlimora");
    TGlimoraUpdate window(readUpdaterOptions(programFolder, std::vector<std::string>(argv, argv + argc)));
    window.show();
    return application.exec();
}
