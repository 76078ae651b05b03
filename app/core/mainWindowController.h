#pragma once
// The decisions of the editor's main window, apart from its widgets: the
// to-do list roads, opening, processing and saving a photo on exclusive
// workers, the lock of the user interface around them, the settings read
// at first activation and written at close. The window implements
// ImainView and forwards its gestures here.
#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/core/ExclusiveTask.h"
#include "app/core/ToDoList.h"
#include "app/core/adjustmentPanelModel.h"
#include "app/core/applicationSettings.h"
#include "app/core/outputAdjustmentsValuesU.h"
#include "app/core/photoDetails.h"
#include "app/core/photoProcessor.h"
#include "app/core/storedChoices.h"

namespace glimora {

class ImainView {
public:
    virtual ~ImainView() = default;
    // Leaves the start screen for the work view (once).
    virtual void showWorkView() = 0;
    virtual void showThumbnails() = 0;
    // Entries, selection or count text of the to-do list changed.
    virtual void toDoListChanged() = 0;
    // The open and save roads lock everything; processing alone disables
    // what could start another road (the save button included).
    virtual void lockScreen() = 0;
    virtual void unLockScreen() = 0;
    virtual void setProcessingLock(bool locked) = 0;
    // Views detached from the engine's layers, hidden and cleared; attached
    // again they show layer 0 and layer 1 without a copy.
    virtual void detachViews(bool clear) = 0;
    virtual void attachViews() = 0;
    virtual void showStatusBox(const std::string& statusKey) = 0;
    virtual void hideStatusBox() = 0;
    virtual void showPhotoDetails(const TphotoDetails& details) = 0;
    // The output folder or name box changed by the program.
    virtual void outputControlsChanged() = 0;
    // The panel's record and switch states were reset or changed.
    virtual void adjustmentsChanged() = 0;
    virtual bool askOverwrite() = 0;
    virtual void showNotice(const std::string& text) = 0;
    virtual void setSavedNotice(bool visible) = 0;
    virtual void setSaveAvailable(bool available) = 0;
    // Every task has ended after a close was asked for: close now.
    virtual void closeNow() = 0;
};

// How paths reach the to-do list.
enum class TpathRoad { CommandLine, StartScreenDrop, WorkViewDrop, OpenCommand };

class TmainWindowController : public QObject {
    Q_OBJECT
public:
    // Processing attempts before a run counts as failed.
    static constexpr int ProcessingAttempts = 3;

    TmainWindowController(std::unique_ptr<IphotoProcessor> processor, std::unique_ptr<TapplicationSettings> settings,
                          std::string programFolderWithSlash);
    ~TmainWindowController() override;

    void setView(ImainView* view) { view_ = view; }

    // The one-time activation step: stored choices (when the settings file
    // exists), then the command line.
    void activate(const std::vector<std::string>& commandLine);
    // Reads "maximize_window" (creating the settings file).
    bool maximizeWindowSetting();
    // Writes the nine values; the window passes whether it is maximised.
    void writeSettings(bool maximized);

    // Paths from the command line, a drop or the open command.
    void addPaths(const std::vector<std::string>& items, TpathRoad road);
    void loadPhoto(const std::string& filename);
    void loadFirstPhoto();
    void loadNextThumb(bool thumbnailsVisible);
    void loadPrevThumb();
    // The user picked an entry of the strip.
    void thumbnailsImageSelect(int index);
    void removeFromList(int index);
    void removeAllFromList();

    // Carries the panel's record into the processor and starts a run; a
    // request while any worker runs is remembered and runs once afterwards.
    void processPhoto();
    void saveOutputImage();
    void setSavedPhotosAction(bool removeSaved, bool loadNext);

    // Asks to close: true when nothing runs; otherwise the close waits and
    // the view's closeNow comes when every task has ended.
    bool requestClose();
    bool anyTaskRunning() const;
    // A photo is being opened (its begin ran, its finish has not ended).
    bool opening() const { return openFileThread_.isRunning(); }
    // A request that came while a worker ran, waiting to start.
    bool reprocessPending() const { return pendingReprocess_; }
    // For tests and shutdown: blocks until no worker step runs.
    void waitForWorkers();

    // State the window shows and edits.
    IphotoProcessor& processor() { return *processor_; }
    TadjustmentPanelModel panel;
    ToDoList todo;
    ToutputControls outputControls;
    ToutputAdjustments outputAdjustmentsValues;
    TstoredChoices choices;
    std::string outputICCprofileFile;
    std::string currentPhoto;
    std::string inputFolder;
    std::string safetyNameforEmpty;
    bool savedPhotosRemove = true;
    bool savedPhotosLoadNext = false;
    bool isScreenLocked = false;
    bool externalBimapsDisabled = false;
    bool photoReady = false;   // the current photo opened
    bool editedReady = false;  // and its last processing run succeeded
    bool canSave() const { return photoReady && editedReady; }
    int processRuns = 0;      // finished processing runs, for tests
    const std::string& applicationSettingsFile() const { return settings_->settingsFilename; }

signals:
    // After the finish of any road; tests wait on it.
    void roadFinished();

private:
    void updateDetailsFromImage();
    void showFailedPhotoDetails();
    void updateBitmapDetails();
    void afterTaskIdle();
    void applyChoicesToOutputControls();
    void unlockAfterFailedRun();
    // A new opening would be refused now.
    bool openingBlocked() const;

    ImainView* view_ = nullptr;
    std::unique_ptr<IphotoProcessor> processor_;
    std::unique_ptr<TapplicationSettings> settings_;
    std::string programFolder_;
    engine::TRedeyeSelectionList engineRedEyes_;
    ExclusiveTask openFileThread_;
    ExclusiveTask processFileThread_;
    ExclusiveTask saveFileThread_;
    bool pendingReprocess_ = false;
    // Read by the opening worker too: a close lets a test hold go.
    std::atomic<bool> closeRequested_{false};
    // Outcomes the workers leave for their finish steps.
    std::string openError_;
    std::string processError_;
    std::string saveError_;
    std::string saveTarget_;
};

}  // namespace glimora
