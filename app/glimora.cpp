// glimora: the interactive photo editor.
#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

#include "app/core/ExclusiveTask.h"
#include "app/core/fileVersion.h"
#include "app/core/saveRecords.h"
#include "app/core/vantorellProcessorU.h"
#include "app/core/workFiles.h"
#include "app/widgets/KeyRepeat.h"
#include "app/windows/mainWindow.h"
#include "helpers/HelperFunctions.h"
#include "helpers/Lifeline.h"
#include "helpers/StopSignals.h"
#include "platform/rtl/Exceptions.h"
#include "platform/webupdate/WebUpdate.h"

namespace {

// Exceptions never cross Qt's event dispatch: a failed step is logged and
// abandoned, and the program goes on.
class GlimoraApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        bool result = false;
        glimora::runGuarded("event", [&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread or child starts: the children (the noise reducer,
    // the batch driver) end once this process is gone, however it ends.
    helpers::holdLifeline();
    // An update killed half way is undone before any of its files is used
    // (starting again from the restored program file when it was undone
    // under this one).
    webupdate::TWebUpdate::FinishInterruptedUpdate(helpers::programFolder(), argv);
    // The work files go into a folder of this process's own, locked while it
    // runs, so that what a killed or cut-off run left (its lock gone with
    // it) is told apart from the work of a running one and cleared here.
    // The saves' work files beside the photos are recorded in the user's
    // state folder, under a lock of the run's own, so that a start after a
    // reboot or with the temporary folder cleared still removes what a
    // killed save left. Both outlive the application object, whose end
    // waits for the last work.
    std::unique_ptr<glimora::TworkFolder> workFolder;
    std::unique_ptr<glimora::TsaveRecords> saveRecords;
    // A start without a display ends inside the application's constructor
    // (Qt aborts): the folders are made after it, before any thread of ours
    // starts (every work file name comes from them).
    GlimoraApplication app(argc, argv);
    glimora::runGuarded("work folder", [&] {
        const std::string temporary = helpers::GetTempFolder();
        glimora::clearStaleWorkFolders(temporary);
        workFolder = std::make_unique<glimora::TworkFolder>(temporary);
        helpers::UseWorkFolder(workFolder->path());
    });
    glimora::runGuarded("save records", [&] {
        const std::string records = glimora::saveRecordsFolder();
        if (records.empty())
            throw rtl::EInOutError("no state folder ($XDG_STATE_HOME, $HOME/.local/state): "
                                   "a save cut short by a kill will leave its work file");
        saveRecords = std::make_unique<glimora::TsaveRecords>(records);
        saveRecords->clearDeadRuns();
        saveRecords->recordWorkFiles(workFolder ? workFolder->path() : std::string());
    });
    QApplication::setApplicationName("glimora");
    QApplication::setApplicationDisplayName("GLIMORA PRO");
    // The same version the about box reads back from the program file.
    QApplication::setApplicationVersion(QString::fromStdString(glimora::buildVersionText()));
    // A held arrow key in a box or on a track is one gesture: one run.
    glimora::askForDetectableKeyRepeat();

    std::vector<std::string> commandLine;
    for (int i = 1; i < argc; ++i) commandLine.emplace_back(argv[i]);

    std::unique_ptr<glimora::TmainWindowForm> window;
    if (!glimora::runGuarded("start", [&] {
            window = std::make_unique<glimora::TmainWindowForm>(glimora::makeGlimoraProcessor(), commandLine);
        }))
        return 1;

    // SIGTERM, SIGINT and SIGHUP (a closed terminal) close the window as the
    // user would: running work ends first and the settings are written. Once
    // the main window has closed, the program is ending and a signal ends the
    // event loop itself: closing the closed window again would do nothing.
    // A signal ignored at start (`nohup`) stays ignored.
    if (const int closeRequests = helpers::closeRequestsOnTerminationSignals(); closeRequests >= 0) {
        auto* notifier = new QSocketNotifier(closeRequests, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&, closeRequests] {
            char byte;
            [[maybe_unused]] auto got = ::read(closeRequests, &byte, 1);
            if (!window || window->hasClosed())
                QCoreApplication::exit(0);
            else
                window->close();
        });
    }

    window->show();
    const int status = app.exec();
    window.reset();
    helpers::UseWorkFolder({});
    return status;
}
