/*
 * Coordinates opening, processing and saving a photo, and the to-do list, around one photo
 * processor. Each of these roads runs on its own ExclusiveTask in three steps. A start step sets
 * flags and prepares the view. The work calls the processor and stores an error text. The finish
 * applies the outcome and emits roadFinished. Flags such as photoReady, editedReady,
 * isScreenLocked and pendingReprocess_ are shared between the steps and decide what may start
 * next. Each use of view_ is checked for null.
 */
#include "app/core/mainWindowController.h"

#include <QMetaObject>

#include <chrono>
#include <thread>

#include "app/core/testHold.h"
#include "helpers/HelperFunctions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// An empty result means success. An exception with an empty text, or one not derived from
// std::exception, becomes "unknown failure", so a failure never reads as success.
std::string messageOf(const std::function<void()>& step) {
    try {
        step();
        return {};
    } catch (const std::exception& e) {
        return std::string(e.what()).empty() ? "unknown failure" : e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

TmainWindowController::TmainWindowController(std::unique_ptr<IphotoProcessor> processor,
                                             std::unique_ptr<TapplicationSettings> settings,
                                             std::string programFolderWithSlash)
    : processor_(std::move(processor)), settings_(std::move(settings)), programFolder_(std::move(programFolderWithSlash)) {
    // The processor starts from its defaults before any photo is opened.
    processor_->initWithDefaults();
    outputAdjustmentsValues.renderingIntent = "PERCEPTUAL";
    outputAdjustmentsValues.blackPointCompensation = false;
    // A queued connection runs afterTaskIdle from the controller's event loop after the idle
    // signal returns, not inside the task's own emission.
    for (ExclusiveTask* task : {&openFileThread_, &processFileThread_, &saveFileThread_})
        connect(task, &ExclusiveTask::idle, this, &TmainWindowController::afterTaskIdle, Qt::QueuedConnection);
}

TmainWindowController::~TmainWindowController() {
    // A test hold lets go of a waiting worker when the program ends.
    closeRequested_ = true;
    // The destructor body runs before any member is destroyed, so the workers finish while the
    // processor and settings still exist.
    waitForWorkers();
}

bool TmainWindowController::anyTaskRunning() const {
    return openFileThread_.isRunning() || processFileThread_.isRunning() || saveFileThread_.isRunning();
}

void TmainWindowController::waitForWorkers() {
    openFileThread_.waitForWork();
    processFileThread_.waitForWork();
    saveFileThread_.waitForWork();
}

// Settings.

void TmainWindowController::activate(const std::vector<std::string>& commandLine) {
    // Removing saved photos starts switched on, and loading the next photo keeps its current
    // value. A stored settings file replaces both.
    setSavedPhotosAction(true, savedPhotosLoadNext);
    if (rtl::FileExists(settings_->settingsFilename)) {
        readStoredChoices(*settings_, choices);
        applyChoicesToOutputControls();
        setSavedPhotosAction(choices.removeSavedPhotos, choices.loadNextPhoto);
    }
    // Command-line paths are added only after the stored choices are in place.
    if (!commandLine.empty()) addPaths(commandLine, TpathRoad::CommandLine);
}

void TmainWindowController::applyChoicesToOutputControls() {
    outputControls.qualityBoxText = choices.jpegQualityText;
    outputControls.optimized = choices.jpegOptimized;
    outputControls.progressive = choices.jpegProgressive;
    outputControls.tiffCompression = choices.tiffCompression;
    if (view_) view_->outputControlsChanged();
}

bool TmainWindowController::maximizeWindowSetting() { return readMaximizeWindow(*settings_); }

void TmainWindowController::writeSettings(bool maximized) {
    // The boxes are copied into choices first, so the file stores what the controls show at the
    // time of writing.
    choices.jpegQualityText = outputControls.qualityBoxText;
    choices.jpegOptimized = outputControls.optimized;
    choices.jpegProgressive = outputControls.progressive;
    choices.tiffCompression = outputControls.tiffCompression;
    choices.removeSavedPhotos = savedPhotosRemove;
    choices.loadNextPhoto = savedPhotosLoadNext;
    choices.maximizeWindow = maximized;
    writeStoredChoices(*settings_, choices);
}

void TmainWindowController::setSavedPhotosAction(bool removeSaved, bool loadNext) {
    savedPhotosRemove = removeSaved;
    savedPhotosLoadNext = loadNext;
}

// The to-do list.

void TmainWindowController::addPaths(const std::vector<std::string>& items, TpathRoad road) {
    const bool wasEmpty = todo.empty();
    std::vector<std::string> refusals;
    // Only command-line paths collect refusals to report.
    auto files = road == TpathRoad::CommandLine ? commandLinePaths(items, refusals) : expandPaths(items);
    // The photos that can be listed still are; the rest are named.
    if (!refusals.empty() && view_) {
        std::string notice;
        for (const std::string& refusal : refusals) notice += (notice.empty() ? "" : "\n") + refusal;
        view_->showNotice(notice);
    }
    if (const auto refused = takeUnlistablePaths(files); !refused.empty() && view_)
        view_->showNotice(unlistablePathsNotice(refused));
    if (files.empty()) return;
    if (view_) view_->showStatusBox("Loading Image");
    // Each file is checked with the processor's isOKfile as its thumbnail loads, so the list can
    // stay empty even when files were given. The check below handles that case.
    todo.loadThumbnails(files, [this](const std::string& path) { return processor_->isOKfile(path); });
    // The highlight stays on the photo in the views (none when it left the list).
    if (!currentPhoto.empty()) todo.selected = todo.indexOf(currentPhoto);
    if (view_) {
        view_->hideStatusBox();
        view_->toDoListChanged();
    }
    if (todo.empty()) return;
    switch (road) {
        case TpathRoad::CommandLine:
        case TpathRoad::StartScreenDrop:
            if (view_) {
                view_->showWorkView();
                view_->showThumbnails();
            }
            loadFirstPhoto();
            break;
        case TpathRoad::WorkViewDrop:
            if (view_) view_->showThumbnails();
            // A drop onto a list that holds photos only adds.
            if (todo.count() == 1) loadFirstPhoto();
            break;
        case TpathRoad::OpenCommand:
            if (view_) {
                view_->showWorkView();
                view_->showThumbnails();
            }
            // The open command starts a photo only when the list was empty or no photo is shown,
            // so it never replaces the photo being edited.
            if (wasEmpty || currentPhoto.empty()) loadFirstPhoto();
            break;
    }
}

void TmainWindowController::loadFirstPhoto() {
    if (!todo.empty()) loadPhoto(todo.path(0));
}

void TmainWindowController::loadNextThumb(bool thumbnailsVisible) {
    if (!thumbnailsVisible) return;
    const int next = todo.nextIndex();
    // A negative index means there is no next entry.
    if (next < 0 || openingBlocked()) return;
    todo.selected = next;
    if (view_) view_->toDoListChanged();
    loadPhoto(todo.path(next));
}

void TmainWindowController::loadPrevThumb() {
    const int previous = todo.prevIndex();
    if (previous < 0 || openingBlocked()) return;
    todo.selected = previous;
    if (view_) view_->toDoListChanged();
    loadPhoto(todo.path(previous));
}

void TmainWindowController::thumbnailsImageSelect(int index) {
    if (index < 0 || index >= todo.count()) return;
    // Clicks are ignored while any road runs, and a click on the photo already shown does nothing.
    if (anyTaskRunning()) return;
    const std::string path = todo.path(index);
    if (isCurrentPhoto(path, currentPhoto)) return;
    // A listed file that no longer exists is dropped from the list instead of being opened.
    if (rtl::FileExists(path)) {
        todo.selected = index;
        if (view_) view_->toDoListChanged();
        loadPhoto(path);
    } else {
        todo.remove(index);
        if (view_) view_->toDoListChanged();
    }
}

void TmainWindowController::removeFromList(int index) {
    if (index < 0 || index >= todo.count()) return;
    todo.remove(index);
    if (view_) view_->toDoListChanged();
}

void TmainWindowController::removeAllFromList() {
    todo.clear();
    if (view_) view_->toDoListChanged();
}

// Opening.

bool TmainWindowController::openingBlocked() const {
    // A second opening would overwrite the photo's name under the first.
    return closeRequested_ || openFileThread_.isRunning() || processFileThread_.isWorking() ||
           saveFileThread_.isWorking();
}

void TmainWindowController::loadPhoto(const std::string& filename) {
    if (openingBlocked()) return;
    // The strip marks the photo the views are about to show.
    todo.selected = todo.indexOf(filename);
    if (view_) {
        view_->toDoListChanged();
        view_->showStatusBox("Loading Image");
    }
    // The work step captures its own copy of this name as photo, so later changes to currentPhoto
    // do not reach the engine.
    currentPhoto = filename;
    inputFolder = rtl::ExtractFilePath(filename);
    openFileThread_.start(
        [this] {
            // While this flag is set, processPhoto shows no status box of its own, so opening and
            // the first processing run share one sequence of messages.
            externalBimapsDisabled = true;
            editedReady = false;
            // A processing request left over from the previous photo is dropped; the finish
            // processes the new photo anyway.
            pendingReprocess_ = false;
            panel.resetAdjustmentsControls();
            isScreenLocked = true;
            if (!view_) return;
            view_->showStatusBox("Loading Photo");
            view_->detachViews(true);
            view_->adjustmentsChanged();
            view_->lockScreen();
        },
        [this, photo = currentPhoto] {
            // closeRequested_ is passed in so that a close request can end a test hold.
            waitWhileHeldByTest(HoldOpeningVariable, closeRequested_);
            openError_ = messageOf([&] {
                // The reset comes before each opening so no setting from the previous photo
                // carries over.
                processor_->initWithDefaults();
                processor_->openImageFile(photo);
            });
        },
        [this] {
            if (openError_.empty()) {
                photoReady = true;
                // The details are a courtesy: the photo is processed anyway.
                runGuarded("photo details", [this] { updateDetailsFromImage(); });
                // If processPhoto finds the open task still working, it only sets
                // pendingReprocess_, and the run then starts from afterTaskIdle.
                processPhoto();
                emit roadFinished();
                return;
            }
            // The engine holds whatever the failed opening left: nothing is
            // processed or saved until a photo opens.
            photoReady = false;
            showFailedPhotoDetails();
            if (view_) {
                view_->setSaveAvailable(false);
                view_->hideStatusBox();
                view_->showNotice("The photo " + currentPhoto + " could not be opened: " + openError_);
            }
            // After a failure the screen is unlocked here, because no processing run follows to do
            // it.
            isScreenLocked = false;
            if (view_) view_->unLockScreen();
            emit roadFinished();
        });
}

void TmainWindowController::updateDetailsFromImage() {
    // The folder box follows the photo's folder only when the input folder is chosen as the output
    // folder.
    if (outputControls.inputFolderChoice) outputControls.folderBoxText = inputFolder;
    // The default name is also kept in safetyNameforEmpty, which buildSaveRequest receives when
    // saving.
    safetyNameforEmpty = defaultOutputName(currentPhoto);
    outputControls.nameBoxText = safetyNameforEmpty;
    const auto& bitmap = processor_->originalBitmap();
    const TphotoDetails details = photoDetails(currentPhoto, processor_->inputFileType(), bitmap.width(),
                                               bitmap.height(), helpers::FileSizeByName(currentPhoto), processor_->exif());
    if (view_) {
        view_->outputControlsChanged();
        view_->showPhotoDetails(details);
    }
}

void TmainWindowController::showFailedPhotoDetails() {
    // Nothing of the previous photo may stay beside the failed one.
    safetyNameforEmpty.clear();
    outputControls.nameBoxText.clear();
    if (outputControls.inputFolderChoice) outputControls.folderBoxText.clear();
    if (!view_) return;
    view_->outputControlsChanged();
    view_->showPhotoDetails(failedPhotoDetails(currentPhoto));
    view_->setSavedNotice(false);
}

void TmainWindowController::updateBitmapDetails() {
    // The sizes are read from the engine after every run, so the size boxes match the edited
    // bitmap.
    auto& r = panel.adjustmentsValues;
    const auto& edited = processor_->editedBitmap();
    r.currentWidth = int32_t(edited.width());
    r.currentHeight = int32_t(edited.height());
    r.currentDPI = processor_->currentDPI();
    r.originalWidth = processor_->orgXsize();
    r.originalHeight = processor_->orgYsize();
    r.originalDPI = processor_->orgDPI();
    panel.updateSizeBoxes();
    if (view_) view_->adjustmentsChanged();
}

// Processing.

void TmainWindowController::processPhoto() {
    // Nothing is processed before an opening succeeds or once closing has begun.
    if (closeRequested_ || !photoReady) return;
    // The engine's settings must not change under a running worker: the
    // request runs once, with the record as it is then, after the finish.
    if (processFileThread_.isRunning() || openFileThread_.isWorking() || saveFileThread_.isWorking()) {
        pendingReprocess_ = true;
        return;
    }
    auto& record = panel.adjustmentsValues;
    if (!externalBimapsDisabled && view_) view_->showStatusBox("Processing Photo");
    const std::string setupError = messageOf([&] {
        // A null pointer is passed when the panel has no red-eye selections.
        const auto* redEyes = panel.redEyeSelections ? &*panel.redEyeSelections : nullptr;
        sendAdjustments(record, redEyes, engineRedEyes_, *processor_);
    });
    if (view_) view_->adjustmentsChanged();
    // A failed setup starts no run. editedReady is cleared and the screen is unlocked the way a
    // run's finish would do it.
    if (!setupError.empty()) {
        editedReady = false;
        if (view_) view_->showNotice("The photo could not be processed: " + setupError);
        unlockAfterFailedRun();
        return;
    }
    // This run takes every request made so far.
    pendingReprocess_ = false;
    processFileThread_.start(
        [this] {
            if (!view_) return;
            // The photo about to change is no longer the one saved.
            view_->setSavedNotice(false);
            view_->detachViews(false);
            // An opening has already locked the whole screen; otherwise only the processing lock
            // is set. The finish undoes whichever lock was used.
            if (!isScreenLocked) view_->setProcessingLock(true);
        },
        [this] {
            processError_.clear();
            // The processor is tried up to ProcessingAttempts times, with a 25 ms pause after each
            // failed try. The first success ends the loop, and only the last error is kept.
            for (int attempt = 1; attempt <= ProcessingAttempts; ++attempt) {
                processError_ = messageOf([&] { processor_->processImageFile(); });
                if (processError_.empty()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        },
        [this] {
            ++processRuns;
            // editedReady reflects only the last run.
            editedReady = processError_.empty();
            if (view_) view_->hideStatusBox();
            externalBimapsDisabled = false;
            if (view_) {
                if (isScreenLocked)
                    view_->unLockScreen();
                else
                    view_->setProcessingLock(false);
            }
            isScreenLocked = false;
            updateBitmapDetails();
            if (view_) {
                view_->attachViews();
                if (!processError_.empty()) view_->showNotice("Processing failed: " + processError_);
            }
            // A crop selection that waited for the uncropped photo.
            if (editedReady && panel.afterProcessingRun() && view_) view_->adjustmentsChanged();
            emit roadFinished();
        });
}

void TmainWindowController::unlockAfterFailedRun() {
    if (!view_) return;
    view_->hideStatusBox();
    if (isScreenLocked) view_->unLockScreen();
    isScreenLocked = false;
    if (externalBimapsDisabled) {
        externalBimapsDisabled = false;
        view_->attachViews();
    }
}

// Saving.

void TmainWindowController::saveOutputImage() {
    // Saving needs every road to be idle and canSave to agree.
    if (closeRequested_ || anyTaskRunning() || !canSave()) return;
    TsaveRequest request = buildSaveRequest(outputControls, outputAdjustmentsValues, currentPhoto, safetyNameforEmpty,
                                            outputICCprofileFile, programFolder_);
    // Another photo of the to-do list is as much the user's original.
    if (!request.askOverwrite) {
        std::vector<std::string> listed;
        for (const auto& entry : todo.entries()) listed.push_back(entry.path);
        request.askOverwrite = outputReplacesAnyPhoto(listed, request.outputfile);
    }
    // buildSaveRequest may change the name; the box then shows the name actually used.
    if (request.nameBoxText != outputControls.nameBoxText) {
        outputControls.nameBoxText = request.nameBoxText;
        if (view_) view_->outputControlsChanged();
    }
    const std::string setupError = messageOf([&] {
        // The output values reach the engine before the overwrite question, so a refusal leaves
        // them set but writes nothing.
        for (const auto& [key, value] : request.values) processor_->setValue(key, value);
        processor_->setOutputSetup();
    });
    if (!setupError.empty()) {
        if (view_) view_->showNotice("The photo could not be saved: " + setupError);
        return;
    }
    if (request.askOverwrite && view_) {
        view_->setSavedNotice(false);
        // The window may have been asked to close while the question showed.
        if (!view_->askOverwrite() || closeRequested_) return;
    }
    if (request.profileMissing && view_)
        view_->showNotice("The colour profile " + outputICCprofileFile +
                          " is missing: the photo is saved without colour management.");
    // The work step captures this value as target, so the file written is the one chosen now.
    saveTarget_ = request.outputfile;
    saveFileThread_.start(
        [this] {
            isScreenLocked = true;
            if (!view_) return;
            view_->showStatusBox("Saving Photo");
            view_->setSavedNotice(false);
            // Writing may flatten the edited layer in place.
            view_->detachViews(false);
            view_->lockScreen();
        },
        [this, target = saveTarget_] {
            saveError_ = messageOf([&] {
                processor_->saveImageFile(target);
                // An empty or missing output file counts as a failed save even when the processor
                // raised no error.
                if (helpers::FileSizeByName(target) <= 0)
                    throw rtl::EInOutError("Output file was not written: " + target);
            });
        },
        [this] {
            if (view_) view_->hideStatusBox();
            isScreenLocked = false;
            if (view_) view_->unLockScreen();
            if (!saveError_.empty()) {
                // Nothing is lost: the entry, its selection and the views stay.
                if (view_) {
                    view_->attachViews();
                    view_->showNotice("The photo could not be saved: " + saveError_);
                }
                emit roadFinished();
                return;
            }
            // applyAfterSave receives both saved-photo choices and returns the path to open next,
            // or an empty path for none.
            const std::string next = todo.applyAfterSave(currentPhoto, savedPhotosRemove, savedPhotosLoadNext);
            if (view_) view_->toDoListChanged();
            // No opening starts once closing has begun.
            const bool opening = !next.empty() && !closeRequested_;
            if (opening) loadPhoto(next);
            // The views may not show layers an opening is about to rewrite.
            if (!opening && view_) view_->attachViews();
            if (view_) view_->setSavedNotice(true);
            emit roadFinished();
        });
}

// Closing.

bool TmainWindowController::requestClose() {
    // From now on no road starts, also not from a dialog still open.
    closeRequested_ = true;
    // True means the window may close now. Otherwise afterTaskIdle closes it once the last task is
    // idle.
    return !anyTaskRunning();
}

void TmainWindowController::afterTaskIdle() {
    // Each of the three tasks reports idle, and only the report that finds all three idle acts.
    if (anyTaskRunning()) return;
    if (closeRequested_) {
        if (view_) view_->closeNow();
        return;
    }
    // The deferred request runs once with the adjustments as they are now, however many requests
    // were made in the meantime.
    if (pendingReprocess_) {
        pendingReprocess_ = false;
        processPhoto();
    }
}

}  // namespace glimora
