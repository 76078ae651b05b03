// The main window's template area, template manager and batch save on Qt's
// offscreen platform: templates applied through the popup, the reset and
// reload buttons (one processing run each), the manager's create and
// delete through scripted prompts, and the batch dialog driving stand-in
// batch drivers from the to-do list's header.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptedPrompts.h"
#include "WindowFixture.h"
#include "app/core/batchCore.h"
#include "app/core/templateReader.h"
#include "app/windows/batchProcessView.h"
#include "app/windows/templatePopup.h"
#include "app/windows/toolList.h"
#include "app/windows/workflowTemplatesForm.h"
#include "support/RemovedFolder.h"

namespace {

using glimora::AutomaticEntry;
using glimora::TbatchProcessView;
using glimora::TpathRoad;
using glimoratest::MainWindowTest;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Rotation, colour values and colour management to sRGB: every part of
// the window a template reaches.
constexpr const char* WarmTemplate =
    "[ColorCorrection]\r\nautoWB=TRUE\r\nautoExposure=FALSE\r\nintensity=40\r\nexposure=5\r\ncontrast=-3\r\n"
    "[Rotate]\r\nangle=-90\r\n"
    "[ColorManagement]\r\nrenderingIntent=SATURATION\r\n"
    "[Glimora]\r\nuseColorTools=TRUE\r\nuseRotateTools=TRUE\r\nuseSrgb=TRUE\r\nuseCOLORMANAGEMENT=TRUE\r\n"
    "eqBOX=BitmapStateButton31\r\n";

QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

class MainWindowTemplatesTest : public MainWindowTest {
protected:
    glimoratest::ScriptedPrompts prompts;
    std::string templates = dir.file("config/Vantorell/WorkflowTemplates");

    // One photo opened by the stand-in; the templates folder holds "Warm".
    void openWithWarmTemplate() {
        fs::create_directories(templates);
        testsupport::writeFile(templates + "/Warm.ini", WarmTemplate);
        a = photo("a.jpg");
        startWithStandIn();
        window->setPromptsForTests(prompts);
        controller().addPaths({a}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
    glimora::Tadjustments& record() { return controller().panel.adjustmentsValues; }
    // The runs a click started, once every worker has finished.
    int runsOf(const std::function<void()>& gesture) {
        const int before = controller().processRuns;
        gesture();
        EXPECT_TRUE(settle([] { return true; }));
        return controller().processRuns - before;
    }
    QString boxText() const { return window->currentWorkflowTemplate()->text(); }
};

TEST_F(MainWindowTemplatesTest, ATemplateChosenInThePopupIsAppliedWithOneRunAndTheReloadButtonWakes) {
    openWithWarmTemplate();
    controller().outputControls.extensionLabel = ".png";
    EXPECT_EQ(boxText(), AutomaticEntry);
    EXPECT_FALSE(window->reloadTemplateButton()->isEnabled());

    QTest::mousePress(window->currentWorkflowTemplate(), Qt::LeftButton);
    glimora::TtemplatePopup* popup = window->templatePopup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(entries(popup->list()), (QStringList{AutomaticEntry, glimora::DisableEntry, "Warm"}));
    EXPECT_EQ(runsOf([&] { popup->list()->setCurrentRow(2); }), 1);
    EXPECT_EQ(boxText(), "Warm");
    EXPECT_TRUE(popup->isVisible()) << "the popup stays open for the next choice";

    EXPECT_EQ(record().rotate, 90);
    EXPECT_EQ(record().intensity, 40);
    EXPECT_EQ(record().exposure, 5);
    EXPECT_TRUE(record().automaticWB);
    EXPECT_FALSE(record().automaticExposure);
    EXPECT_EQ(window->toolList()->indicator("color"), "BitmapObject1");
    EXPECT_EQ(window->toolList()->indicator("rotate"), "BitmapObject1");
    // Colour management on: only JPEG and TIFF stay, and the label shows it.
    EXPECT_TRUE(controller().outputAdjustmentsValues.useCMS);
    EXPECT_EQ(controller().outputAdjustmentsValues.renderingIntent, "SATURATION");
    EXPECT_EQ(controller().outputControls.extensionLabel, ".jpg");
    EXPECT_EQ(window->findChild<QPushButton*>("extensionLabel")->text(), ".jpg");

    popup->closeButton()->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(window->reloadTemplateButton()->isEnabled());
}

TEST_F(MainWindowTemplatesTest, ResetGoesBackToTheAutomaticEntryAndReloadReadsTheFileAgain) {
    openWithWarmTemplate();
    QTest::mousePress(window->currentWorkflowTemplate(), Qt::LeftButton);
    window->templatePopup()->list()->setCurrentRow(2);
    window->templatePopup()->close();
    ASSERT_TRUE(settle([] { return true; }));

    EXPECT_EQ(runsOf([&] { QTest::mouseClick(window->resetTemplateButton(), Qt::LeftButton); }), 1);
    EXPECT_EQ(boxText(), AutomaticEntry);
    EXPECT_EQ(record().rotate, 0);
    EXPECT_EQ(record().intensity, 75);
    EXPECT_TRUE(record().automaticExposure);
    // The built-in entries leave colour management as it was.
    EXPECT_TRUE(controller().outputAdjustmentsValues.useCMS);

    // Reload applies the box's template as its file reads now.
    window->currentWorkflowTemplate()->setText("Warm");
    std::string edited = WarmTemplate;
    edited.replace(edited.find("angle=-90"), 9, "angle=-180");
    testsupport::writeFile(templates + "/Warm.ini", edited);
    EXPECT_EQ(runsOf([&] { QTest::mouseClick(window->reloadTemplateButton(), Qt::LeftButton); }), 1);
    EXPECT_EQ(record().rotate, 180);
    EXPECT_EQ(record().intensity, 40);
}

TEST_F(MainWindowTemplatesTest, TheManagerCreatesAndDeletesTemplatesOfTheCurrentAdjustments) {
    openWithWarmTemplate();
    auto* manager = window->templatesManager();
    QTest::mouseClick(window->templateManagerButton(), Qt::LeftButton);
    ASSERT_TRUE(manager->isVisible());
    EXPECT_TRUE(window->templateManagerButton()->isChecked());

    manager->nameBox()->setText("Evening");
    QTest::mouseClick(manager->createButton(), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(templates + "/Evening.ini"));
    EXPECT_EQ(testsupport::readAll(templates + "/Evening.ini"), window->currentWorkflowBytes());
    EXPECT_TRUE(entries(manager->list()).contains("Evening"));
    // Creating applies nothing and leaves the box alone.
    EXPECT_EQ(boxText(), AutomaticEntry);

    // A value that would break the file's lines is refused with a box.
    record().addwatermark = true;
    record().watermarkfile = dir.file("mark\nfile.png");
    manager->nameBox()->setText("Broken");
    QTest::mouseClick(manager->createButton(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(templates + "/Broken.ini"));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors[0].indexOf("watermark"), -1) << prompts.errors[0].toStdString();
    record().addwatermark = false;

    manager->list()->setCurrentRow(int(entries(manager->list()).indexOf("Evening")));
    QTest::mouseClick(manager->setDefaultButton(), Qt::LeftButton);
    QTest::mouseClick(manager->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_FALSE(fs::exists(templates + "/Evening.ini"));
    EXPECT_FALSE(entries(manager->list()).contains("Evening"));

    // The manager's close button releases the edit-templates button.
    manager->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(window->templateManagerButton()->isChecked());
    // The default entry is kept at close, even when its file has gone.
    window->close();
    EXPECT_EQ(glimoratest::storedKeys(settingsDatabase())["DefaultTemplate"], "Evening");
}

// Batch save from the to-do list's header with a stand-in driver.
struct BatchCase {
    const char* name;
    bool removeSaved;
    const char* driver;  // the driver script's body
    Strings left;        // the to-do list afterwards, by file name
    bool stripShown;
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class MainWindowBatchTest : public MainWindowTemplatesTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    testsupport::EnvGuard tmp{"TMPDIR", dir.file("tmp")};

    std::string standInDriverFolder(const std::string& body) {
        const std::string folder = dir.file("bin");
        fs::create_directories(folder);
        const std::string driver = folder + "/" + glimora::BatchDriverName;
        // The stand-in keeps a copy of the workflow file and its arguments.
        testsupport::writeFile(driver, "#!/bin/sh\ncp \"$1\" \"$0.ini\"\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body);
        ::chmod(driver.c_str(), 0755);
        return folder;
    }
    // The done state's text and its tip, as the last batch ended.
    QString doneText, doneTip;
    // Clicks the batch-save button; the dialog is started and closed by
    // its own buttons as soon as each shows.
    void runBatch() {
        bool shownDuringDialog = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TbatchProcessView*>(window->batchDialog());
            if (!dialog) return;
            shownDuringDialog = window->batchDialogShown() && !window->findChild<QWidget*>("openButton")->isEnabled();
            if (dialog->state() == TbatchProcessView::Tstate::Summary && dialog->isVisible())
                dialog->startButton()->click();
            else if (dialog->state() == TbatchProcessView::Tstate::Done) {
                doneText = dialog->doneText();
                doneTip = dialog->findChild<QWidget*>("doneText")->toolTip();
                dialog->closingButton()->click();
            }
        });
        driver.start(20);
        QTest::mouseClick(window->batchSaveButton(), Qt::LeftButton);
        EXPECT_TRUE(shownDuringDialog);
        EXPECT_FALSE(window->batchDialogShown());
        EXPECT_TRUE(window->findChild<QWidget*>("openButton")->isEnabled());
    }
};

TEST_P(MainWindowBatchTest, TheToDoListAfterwardsAndNoTemporaryFileLeft) {
    const BatchCase& c = GetParam();
    fs::create_directories(dir.file("tmp"));
    const Strings names = {"a.jpg", "b b.jpg", "c.jpg"};
    Strings photos;
    for (const auto& name : names) photos.push_back(photo(name));
    startWithStandIn();
    window->setPromptsForTests(prompts);
    const std::string bin = standInDriverFolder(c.driver);
    window->setProgramFolderForTests(bin);
    controller().setSavedPhotosAction(c.removeSaved, false);
    EXPECT_FALSE(window->batchSaveButton()->isEnabled()) << "nothing to batch yet";
    controller().addPaths(photos, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    ASSERT_TRUE(window->batchSaveButton()->isEnabled());

    runBatch();
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
    Strings left;
    for (const auto& entry : controller().todo.entries()) left.push_back(fs::path(entry.path).filename().string());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(window->thumbnails()->count(), int(c.left.size()));
    EXPECT_EQ(window->findChild<QWidget*>("thumbnailsPanel")->isVisible(), c.stripShown);
    EXPECT_EQ(window->batchSaveButton()->isEnabled(), !c.left.empty());
    // The driver got the current adjustments and the list, both gone now.
    const std::string driver = bin + "/" + glimora::BatchDriverName;
    EXPECT_EQ(testsupport::readAll(driver + ".ini"), window->currentWorkflowBytes());
    const std::string args = testsupport::readAll(driver + ".args");
    EXPECT_NE(args.find("\n#SAMEASORIGINAL\n_vt\n.jpg\n"), std::string::npos) << args;
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "temporary files left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MainWindowBatchTest,
    ::testing::Values(
        BatchCase{"AllDoneAndSavedPhotosLeave", true, "echo '#done 1/3'\necho '#done 2/3'\necho '#done 3/3'\n", {}, false},
        BatchCase{"TheDriverStoppedAfterTwo", true, "echo '#done 1/3'\necho '#done 2/3'\nexit 1\n", {"c.jpg"}, true},
        BatchCase{"SavedPhotosStay", false, "echo '#done 1/3'\necho '#done 2/3'\necho '#done 3/3'\n",
                  {"a.jpg", "b b.jpg", "c.jpg"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two photos the user took, one named like the other's output: the real
// driver and engine correct the second and leave the first unrun, both
// originals as they were; the first stays in the to-do list.
TEST_F(MainWindowBatchTest, APhotoNamedLikeAnotherOnesOutputSurvivesTheBatch) {
    fs::create_directories(dir.file("tmp"));
    const std::string holiday = photo("holiday.jpg"), holidayVt = photo("holiday_vt.jpg", "200x300");
    const std::string holidayBytes = testsupport::readAll(holiday), holidayVtBytes = testsupport::readAll(holidayVt);
    startWithStandIn();
    window->setPromptsForTests(prompts);
    window->setProgramFolderForTests(testsupport::programFolder());
    controller().setSavedPhotosAction(true, false);
    controller().addPaths({holiday, holidayVt}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());

    runBatch();
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(testsupport::readAll(holiday), holidayBytes);
    EXPECT_EQ(testsupport::readAll(holidayVt), holidayVtBytes) << "the photo was replaced by another's result";
    EXPECT_EQ(testsupport::identifyFormat(dir.file("holiday_vt_vt.jpg"), "%wx%h"), "200x300");
    EXPECT_EQ(doneText, "Incomplete: 1 of 2 photos failed and got no output.");
    EXPECT_EQ(doneTip, QString::fromStdString("Output clash: " + holidayVt + " would replace the listed photo " +
                                              holidayVt));
    ASSERT_EQ(controller().todo.count(), 1);
    EXPECT_EQ(controller().todo.path(0), holiday);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST_F(MainWindowBatchTest, NoBatchWhileAPhotoIsProcessedAndAnErrorWhenTheFileCannotBePrepared) {
    fs::create_directories(dir.file("tmp"));
    a = photo("a.jpg");
    startWithStandIn();
    window->setPromptsForTests(prompts);
    controller().addPaths({a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    script->processDelayMs = 300;
    controller().processPhoto();
    EXPECT_FALSE(window->batchSaveButton()->isEnabled());
    ASSERT_TRUE(settleOpened(2));
    EXPECT_TRUE(window->batchSaveButton()->isEnabled());

    controller().outputControls.qualityBoxText = "ninety";
    QTest::mouseClick(window->batchSaveButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(window->batchDialog(), nullptr);
    EXPECT_EQ(controller().todo.count(), 1);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST_F(MainWindowTemplatesTest, APathWithALineBreakIsRefusedAtTheDoorWithANotice) {
    a = photo("a.jpg");
    const std::string odd = photo("odd\nname.jpg");
    startWithStandIn();
    controller().addPaths({odd, a}, TpathRoad::StartScreenDrop);
    ASSERT_TRUE(settleOpened());
    ASSERT_EQ(controller().todo.count(), 1);
    EXPECT_EQ(controller().todo.path(0), a);
    EXPECT_NE(window->lastNotice().indexOf("odd\\nname.jpg"), -1) << window->lastNotice().toStdString();
}

// Started from a folder that was removed, a relative argument names no
// photo: it is left out with a notice naming it (never taken from "/"),
// and the absolute one opens.
TEST_F(MainWindowTemplatesTest, ARelativeArgumentFromARemovedFolderIsRefusedWithANotice) {
    a = photo("a.jpg");
    startWithStandIn();
    {
        testsupport::InRemovedFolder gone;
        controller().addPaths({"b.jpg", a}, TpathRoad::CommandLine);
    }
    ASSERT_TRUE(settleOpened());
    ASSERT_EQ(controller().todo.count(), 1);
    EXPECT_EQ(controller().todo.path(0), a);
    EXPECT_NE(window->lastNotice().indexOf("\"b.jpg\""), -1) << window->lastNotice().toStdString();
    EXPECT_NE(window->lastNotice().indexOf("current folder cannot be read"), -1) << window->lastNotice().toStdString();
}

}  // namespace
