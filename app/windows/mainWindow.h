#pragma once
// The editor's main window: the start screen with its drop area, then the
// work view with the information bar, the original and the edited photo
// side by side, the tool column, the control bar and the to-do strip.
// Decisions live in TmainWindowController; the window shows its state and
// forwards gestures.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/core/keyboardShortcuts.h"
#include "app/core/loupeZoom.h"
#include "app/core/mainWindowController.h"
#include "app/core/templateStore.h"
#include "app/widgets/FocusKeeper.h"
#include "app/windows/userPrompts.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QFrame;
class QJsonObject;
class QGridLayout;
class QHBoxLayout;

namespace glimora {

class PhotoView;
class StatusBox;
class ThumbnailLoader;

class TcontrolsView;
class TcolorEQView;
class TtoolList;
class TloupeWindow;
class ThistogramWindowForm;
class TcolorpickerWindowForm;
class ToutputFormatPopup;
class TcolorManagementSection;
class ThelpPopup;
class TkeyboardShortcutFilter;
class TworkflowTemplatesForm;
class TtemplatePopup;

class TmainWindowForm : public QWidget,
                        public ImainView,
                        public IpanelHost,
                        public IshortcutTarget,
                        public IviewsZoom {
    Q_OBJECT
public:
    TmainWindowForm(std::unique_ptr<IphotoProcessor> processor, std::vector<std::string> commandLine,
                    QWidget* parent = nullptr);
    ~TmainWindowForm() override;

    TmainWindowController& controller() { return *vtCPU_; }
    // Its close was accepted (the settings are written): the program is ending.
    bool hasClosed() const { return closing_; }

    // ImainView.
    void showWorkView() override;
    void showThumbnails() override;
    void toDoListChanged() override;
    void lockScreen() override;
    void unLockScreen() override;
    void setProcessingLock(bool locked) override;
    void detachViews(bool clear) override;
    void attachViews() override;
    void showStatusBox(const std::string& statusKey) override;
    void hideStatusBox() override;
    void showPhotoDetails(const TphotoDetails& details) override;
    void outputControlsChanged() override;
    void adjustmentsChanged() override;
    bool askOverwrite() override;
    void showNotice(const std::string& text) override;
    void setSavedNotice(bool visible) override;
    void setSaveAvailable(bool available) override;
    void closeNow() override;

    // IpanelHost.
    void processPhoto() override;
    void setButtonsIndicators() override;
    void setSelectionToView(const std::string& viewType) override;
    bool askQuestion(const std::string& message) override;
    bool hasSelection() const override;
    TcropArea selection() const override;
    void select(const TcropArea& area) override;
    void deselect() override;
    engine::TSelectionStream saveSelection() const override;

    // The active tool group of the edited view, or its end (also a
    // shortcut target).
    void showTools(const std::string& toolsGroup) override;

    // ---- Commands, inspection windows and keyboard shortcuts ----
    // IshortcutTarget (showThumbnails and setViewsZoom serve two interfaces).
    void hideThumbnails() override;
    void loadNextPhoto() override;
    void loadPreviousPhoto() override;
    void save() override;
    void rotateRight() override;
    void rotateLeft() override;
    std::string activeToolGroup() const override;
    bool anyPopupOpen() const override;
    void closePopups() override;
    bool toolsActivatedOnce() const override;
    void endToolGroups() override;
    void showLoupe() override;
    double editedViewZoom() const override;
    void showLoupeZoom(int zoom) override;
    void scrollEditedView(int dx, int dy) override;
    void openPhotos() override;
    // IviewsZoom.
    void fitViewsOnce() override;
    // The inspection windows, made on first use.
    TloupeWindow* loupeWindow() const { return loupe_; }
    ThistogramWindowForm* histogramWindow() const { return histogramWindow_; }
    TcolorpickerWindowForm* colorpickerWindow() const { return pickerWindow_; }
    ToutputFormatPopup* outputFormatPopup() const { return outputPopup_; }
    TcolorManagementSection* colorManagementSection() const { return cmsSection_; }
    void toggleLoupe();
    void toggleHistogramWindow();
    void toggleColorpickerWindow();
    void openOutputFormatPopup();

    // Window parts, for tests.
    bool isNormaSize() const { return isNormaSize_; }
    bool mainFormActivated() const { return mainFormActivated_; }
    PhotoView* originalView() const { return originalView_; }
    PhotoView* improvedView() const { return improvedView_; }
    QListWidget* thumbnails() const { return thumbnails_; }
    QWidget* toolColumn() const;
    TtoolList* toolList() const { return toolColumn_; }
    TcontrolsView* controlsView() const { return controlsView_.get(); }
    TcolorEQView* eqWindow() const { return eqWindow_; }
    QWidget* exifGroup() const;
    StatusBox* statusBox() const { return statusBox_; }
    QPushButton* saveButton() const { return saveButton_; }
    QLineEdit* nameBox() const { return nameBox_; }
    QString infoText() const;
    QString lastNotice() const { return lastNotice_; }
    // The to-do list's pictures are still being read.
    bool thumbnailsLoading() const;
    void show_both_photos();
    void show_only_edited_photo();
    // Both views to one zoom, to 100 %, or back to fit.
    void setViewsZoom(int zoom, bool truesize, bool setfit) override;

    // Answers the overwrite question without a dialog (tests).
    void setOverwriteAnswerForTests(int answer) { overwriteAnswerForTests_ = answer; }
    // Answers the tools' Yes/No questions without a dialog (tests): 1 Yes,
    // 0 No; the questions asked are kept.
    void setQuestionAnswerForTests(int answer) { questionAnswerForTests_ = answer; }
    const std::vector<std::string>& questionsAsked() const { return questionsAsked_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar();
    QWidget* buildStartScreen();
    QWidget* buildWorkArea();
    QWidget* buildBottomPanel();
    void layoutStartScreen();
    void formActivate();
    void applyInfoLayoutRule();
    void showToolColumn(bool visible);
    void placeStatusBox();
    void move_views(const char* view);
    void viewChanged(PhotoView* source, int kind);
    void openCommand();
    // Where a dialog that opens a file starts: the folder last opened from,
    // else the documents folder, else the home folder.
    QString openDialogStart() const;
    void saveCommand();
    void updateSavedPhotosActionText();
    void writeTestState() const;
    // The status box with a key's text, whoever asked for it.
    void displayStatus(const std::string& statusKey);
    // Reads the pictures of entries that are new or whose file changed.
    void refreshThumbnails();
    void showThumbnailPicture(const QString& path);
    void thumbnailsLoadingChanged(bool loading);
    // The test state once the present event has been handled.
    void scheduleTestState();
    void showIndicators();
    void buildAdjustmentPanel();
    // Commands of the control bar, the output options and the shortcuts.
    void buildCommands(QHBoxLayout* controlBarLeft);
    void buildColorManagementSection();
    void showColorManagementIndicator();
    void chooseOutputFolder();
    void inputFolderChosen();
    void removeAllPhotos();
    void makeLoupe(QPoint place);
    // Where a tool window opens the first time, from its usual place.
    QPoint openingPlace(const QWidget* window, QPoint usual) const;
    void showColorsUnder(QPoint viewportPoint);
    void afterProcessingRun();
    void toggleEqualiserWindow();
    // What a running worker must not be disturbed through.
    std::vector<QWidget*> lockableParts() const;

    std::unique_ptr<TmainWindowController> vtCPU_;
    std::vector<std::string> commandLine_;
    bool mainFormActivated_ = false;
    bool isNormaSize_ = false;
    bool closing_ = false;
    bool screenLocked_ = false;
    bool closeWaiting_ = false;
    // The status of the road that runs; empty when none shows one.
    std::string roadStatus_;
    int overwriteAnswerForTests_ = -1;
    int questionAnswerForTests_ = -1;
    bool testStatePending_ = false;
    // The watchers and connections that keep the test state current.
    QObject* testStateHooks_ = nullptr;
    int lastKeyReleased_ = 0;
    std::vector<std::string> questionsAsked_;
    // The control that had the focus before a road disabled it.
    FocusKeeper focusKeeper_;
    std::unique_ptr<TcontrolsView> controlsView_;
    TloupeWindow* loupe_ = nullptr;
    ThistogramWindowForm* histogramWindow_ = nullptr;
    TcolorpickerWindowForm* pickerWindow_ = nullptr;
    ToutputFormatPopup* outputPopup_ = nullptr;
    TcolorManagementSection* cmsSection_ = nullptr;
    ThelpPopup* helpPopup_ = nullptr;
    TkeyboardShortcutFilter* shortcuts_ = nullptr;
    QToolButton* loupeButton_ = nullptr;
    QToolButton* histogramButton_ = nullptr;
    QToolButton* pickerButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QToolButton* folderChooser_ = nullptr;
    bool histogramWindowShowed_ = false;
    bool colorpickerWindowShowed_ = false;
    TcolorEQView* eqWindow_ = nullptr;
    QString lastNotice_;

    QFrame* topBar_ = nullptr;
    QWidget* infoBar_ = nullptr;
    QLabel* nameText_ = nullptr;
    QLabel* formatText_ = nullptr;
    QLabel* pixelSizeText_ = nullptr;
    QLabel* fileSizeText_ = nullptr;
    QWidget* exifGroup_ = nullptr;
    QLabel* cameraText_ = nullptr;
    QLabel* isoText_ = nullptr;
    QLabel* focalText_ = nullptr;
    QLabel* biasText_ = nullptr;
    QLabel* apertureText_ = nullptr;
    QLabel* shutterText_ = nullptr;
    QLabel* savedNotice_ = nullptr;
    StatusBox* statusBox_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QToolButton* toolsToggle_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* startScreen_ = nullptr;
    QWidget* dropArea_ = nullptr;
    QWidget* workArea_ = nullptr;
    QWidget* photosPanel_ = nullptr;
    QGridLayout* photosGrid_ = nullptr;
    PhotoView* originalView_ = nullptr;
    PhotoView* improvedView_ = nullptr;
    QLabel* originalLabel_ = nullptr;
    QLabel* editedLabel_ = nullptr;
    TtoolList* toolColumn_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QWidget* controlBar_ = nullptr;
    QWidget* thumbnailsPanel_ = nullptr;
    QListWidget* thumbnails_ = nullptr;
    ThumbnailLoader* thumbnailLoader_ = nullptr;
    QLabel* countText_ = nullptr;
    QLabel* actionText_ = nullptr;
    QPushButton* batchSaveButton_ = nullptr;
    QToolButton* bothPhotosButton_ = nullptr;
    QToolButton* editedOnlyButton_ = nullptr;
    QRadioButton* inputFolderRadio_ = nullptr;
    QRadioButton* otherFolderRadio_ = nullptr;
    QLineEdit* folderBox_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QPushButton* extensionLabel_ = nullptr;  // the output-format button
    QPushButton* saveButton_ = nullptr;

    // ---- Workflow templates and batch save (mainWindowTemplates.cpp) ----
public:
    // Applies a template of the templates folder, or a built-in entry, with
    // one processing run.
    void loadFromIniFile(const std::string& name);
    // The workflow file of the current adjustments and output options.
    // Throws EunsafeText or EConvertError when it cannot be written.
    std::string currentWorkflowBytes();
    // The batch-save button: the to-do list through the batch dialog.
    void batchSave();
    // The template and batch windows' boxes and dialogs answered by a test.
    void setPromptsForTests(IuserPrompts& prompts);
    // Where the batch driver and the shipped profiles are looked for (tests
    // put a stand-in driver elsewhere).
    void setProgramFolderForTests(const std::string& folder) { programFolder_ = folder; }
    // The batch dialog is on the screen: shortcuts stay off.
    bool batchDialogShown() const { return batchDialogShown_; }

    const TtemplateStore& templateStore() const { return *templateStore_; }
    QLineEdit* currentWorkflowTemplate() const { return currentWorkflowTemplate_; }
    QPushButton* reloadTemplateButton() const { return Button7; }
    QPushButton* templateManagerButton() const { return Button9; }
    QPushButton* resetTemplateButton() const { return Button10; }
    QPushButton* batchSaveButton() const { return batchSaveButton_; }
    TworkflowTemplatesForm* templatesManager() const { return templatesForm_; }
    TtemplatePopup* templatePopup() const { return templatePopup_; }
    // The batch dialog while it runs, else null.
    QWidget* batchDialog() const { return batchDialog_; }

private:
    // The tool list with the template area under it, and the template
    // windows; the templates folder is made on the first start.
    QWidget* buildToolColumnWithTemplates();
    void buildTemplatesManager();
    void openTemplatePopup();
    void toggleTemplateManager();
    // A template changed the output options: their controls follow.
    void templateChangedOutputs();
    // Around the modal batch dialog: what must not act while it runs.
    void batchDialogOpening();
    void batchDialogClosed(const std::vector<std::string>& photosLeft);
    void addTemplateTestState(QJsonObject& state) const;
    // At close: the manager's default entry goes to the settings store.
    void rememberDefaultTemplate();

    std::unique_ptr<TtemplateStore> templateStore_;
    std::string programFolder_;
    TwidgetPrompts widgetPrompts_{this};
    IuserPrompts* prompts_ = &widgetPrompts_;
    QWidget* templateArea_ = nullptr;  // Rectangle4
    QLineEdit* currentWorkflowTemplate_ = nullptr;
    QPushButton* Button7 = nullptr;   // reload the current template
    QPushButton* Button9 = nullptr;   // show or hide the template manager
    QPushButton* Button10 = nullptr;  // reset to the automatic colour correction
    TworkflowTemplatesForm* templatesForm_ = nullptr;
    TtemplatePopup* templatePopup_ = nullptr;
    QWidget* batchDialog_ = nullptr;
    bool batchDialogShown_ = false;
    bool templatesManagerPlaced_ = false;
    // ---- end of workflow templates and batch save ----
};

}  // namespace glimora
