// updateGlimora [-restartapp | /restartapp]
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <iostream>

#include "helpers/HelperFunctions.h"
#include "helpers/StopSignals.h"
#include "platform/instancecontrol/InstanceControl.h"
#include "platform/webupdate/WebUpdate.h"
#include "updater/Unit1.h"

namespace {

// SIGTERM, SIGINT and SIGHUP close the window as the user would, so that
// running work stops and the lock file goes; one ignored at start (`nohup`)
// stays ignored. Caught from the start; a signal that comes before the
// window is there closes it once it is.
int closeRequests = -1;

void closeOnTermination(QApplication& application, QWidget& window) {
    if (closeRequests < 0) return;
    auto* notifier = new QSocketNotifier(closeRequests, QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&window] {
        char byte;
        [[maybe_unused]] auto got = ::read(closeRequests, &byte, 1);
        window.close();
    });
}

}  // namespace

int main(int argc, char** argv) {
    closeRequests = helpers::closeRequestsOnTerminationSignals();
    const std::string programFolder = helpers::programFolder();
    // One updater per installation; another one running is no error.
    const instancecontrol::TInstanceControl adpInstanceControl1("updateGlimora:" + programFolder);
    if (adpInstanceControl1.anotherInstanceRuns()) return 0;
    const bool locked = adpInstanceControl1.isFirstInstance();
    if (!locked) std::cerr << adpInstanceControl1.failure() << std::endl;
    // An update killed half way is undone before anything else looks at the
    // files; when that restores this program's own file, the restored one
    // starts in place of this process (the lock and the signal pair close
    // on exec, so it takes the lock afresh).
    webupdate::TWebUpdate::TStartRecovery recovery;
    if (locked) recovery = webupdate::TWebUpdate::FinishInterruptedUpdate(programFolder, argv);

    QApplication application(argc, argv);
    application.setApplicationName("updateGlimora");
    TUpdaterOptions options = readUpdaterOptions(programFolder, std::vector<std::string>(argv, argv + argc));
    options.startupFailure = adpInstanceControl1.failure();
    noteStartRecovery(options, recovery);
    TGlimoraUpdate window(std::move(options));
    closeOnTermination(application, window);
    window.show();
    const int status = application.exec();
    return locked ? status : 1;
}
