// The main window's commands through its own widgets: output choices made
// in the format popup and the colour-management section reach the file the
// real engine writes; the inspection windows follow the photos; Esc closes
// whatever popup is open before it ends a tool group.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "WindowFixture.h"
#include "app/core/vantorellProcessorU.h"
#include "app/widgets/PhotoView.h"
#include "app/windows/colorManagementSection.h"
#include "app/windows/colorpickerWindow.h"
#include "app/windows/histogramWindow.h"
#include "app/windows/outputFormatPopup.h"
#include "support/EnvGuard.h"
#include "support/ProgramRun.h"

namespace {

using glimora::BlackPreservation;
using glimora::TiffCompressionChoice;
using glimora::TpathRoad;
using glimora::TrenderingIntent;
using glimoratest::MainWindowTest;
namespace fs = std::filesystem;

std::string identify(const std::string& format, const std::string& path) {
    return testsupport::toolOutput("identify", {"-format", format, path});
}

// One photo opened by the real engine; saves keep it in the to-do list.
class RealEngineSaveTest : public MainWindowTest {
protected:
    // The photo file is created before the window starts. setSavedPhotosAction(false, false) is
    // set before the path is added, so every save made by a test finds the same photo still open
    // and can be repeated.
    void SetUp() override {
        input = photo("in.jpg");
        startWithRealEngine();
        controller().setSavedPhotosAction(false, false);
        controller().addPaths({input}, TpathRoad::StartScreenDrop);
        // A fatal assertion in SetUp ends the test before its body runs, so no save is tried
        // against a photo that never finished opening.
        ASSERT_TRUE(settleOpened());
    }

    // The popup as the extension button opens it.
    glimora::ToutputFormatPopup& formatPopup() {
        // The extension button is clicked only while the popup is hidden, so calling formatPopup
        // again while it is already open leaves it untouched.
        if (!window->outputFormatPopup()->isVisible())
            window->findChild<QPushButton*>("extensionLabel")->click();
        EXPECT_TRUE(window->outputFormatPopup()->isVisible());
        return *window->outputFormatPopup();
    }
    // Closes through the popup's own close button, the way a user would, rather than by hiding the
    // widget.
    void closeFormatPopup() { window->outputFormatPopup()->findChild<QPushButton*>("closeButton")->click(); }

    // Saves under the name with the save button; the written file's path.
    std::string saveAs(const std::string& name) {
        // The expected path takes its extension from the label's current text, so it follows the
        // last format chosen. For example, the name "quality72" with ".jpg" showing gives
        // dir.file("quality72.jpg").
        window->nameBox()->setText(QString::fromStdString(name));
        const std::string path = dir.file(name + window->findChild<QPushButton*>("extensionLabel")->text().toStdString());
        EXPECT_TRUE(window->saveButton()->isEnabled());
        window->saveButton()->click();
        // The save is judged by the written file itself. settle keeps the event loop going until
        // the file exists, and the path is printed when it never appears.
        EXPECT_TRUE(settle([&] { return fs::exists(path); })) << path << " was not written";
        return path;
    }

    std::string input;
};

// One row of the parameterised test. name is both the test's suffix and the saved file's base
// name, and extension selects the popup's format button. choose, when set, adjusts that format's
// options. identifyFormat is the identify query, and expected is its exact answer.
struct FormatCase {
    const char* name;
    const char* extension;
    std::function<void(glimora::ToutputFormatPopup&)> choose;
    const char* identifyFormat;
    const char* expected;
};
// Without this overload gtest would print a failing FormatCase as raw bytes; with it, the case
// shows by its name.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OutputFormatTest : public RealEngineSaveTest, public ::testing::WithParamInterface<FormatCase> {};

// The order is: pick the format, apply the case's options, close the popup, check the label, save,
// then read the file back with identify.
TEST_P(OutputFormatTest, ChoiceInThePopupReachesTheSavedFile) {
    const FormatCase& c = GetParam();
    glimora::ToutputFormatPopup& popup = formatPopup();
    popup.formatButton(c.extension)->click();
    // choose is null for rows that only check a format's defaults, such as "png" and "bmp".
    if (c.choose) c.choose(popup);
    closeFormatPopup();
    // The label is checked before saving because saveAs builds the expected file path from this
    // same text.
    EXPECT_EQ(window->findChild<QPushButton*>("extensionLabel")->text().toStdString(), c.extension);
    const std::string saved = saveAs(c.name);
    EXPECT_EQ(identify(c.identifyFormat, saved), c.expected) << saved;
}

// The last argument names each instance after its row, e.g.
// Formats/OutputFormatTest.ChoiceInThePopupReachesTheSavedFile/quality72, so gtest filters can
// select a single format.
INSTANTIATE_TEST_SUITE_P(
    Formats, OutputFormatTest,
    ::testing::Values(
        FormatCase{"defaultQuality", ".jpg", nullptr, "%m %Q %[interlace]", "JPEG 95 None"},
        FormatCase{"quality72", ".jpg", [](auto& p) { p.qualityBox()->setValue(72); }, "%m %Q", "JPEG 72"},
        FormatCase{"progressive", ".jpg", [](auto& p) { p.progressiveBox()->click(); }, "%[interlace]", "JPEG"},
        FormatCase{"lzw", ".tif", [](auto& p) { p.tiffButton(TiffCompressionChoice::LZW)->click(); }, "%m %C",
                   "TIFF LZW"},
        FormatCase{"rle", ".tif", [](auto& p) { p.tiffButton(TiffCompressionChoice::RLE)->click(); }, "%m %C",
                   "TIFF RLE"},
        FormatCase{"uncompressed", ".tif", [](auto& p) { p.tiffButton(TiffCompressionChoice::None)->click(); },
                   "%m %C", "TIFF None"},
        FormatCase{"png", ".png", nullptr, "%m %wx%h", "PNG 300x200"},
        FormatCase{"bmp", ".bmp", nullptr, "%m %wx%h", "BMP3 300x200"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same photo is saved twice, first with default coding and then with optimised coding ticked.
// Quality and size must match, so the smaller file can only come from the coding.
TEST_F(RealEngineSaveTest, OptimisedCodingMakesTheSameJpegSmaller) {
    // Saved before the popup is touched, so this file uses the default JPEG settings.
    const std::string plain = saveAs("plain");
    formatPopup().optimizedBox()->click();
    closeFormatPopup();
    const std::string optimised = saveAs("optimised");
    EXPECT_EQ(identify("%Q %wx%h", optimised), identify("%Q %wx%h", plain));
    EXPECT_LT(fs::file_size(optimised), fs::file_size(plain));
}

TEST_F(RealEngineSaveTest, PsdKeepsTheEditedAndTheOriginalPhotoAsLayers) {
    formatPopup().formatButton(".psd")->click();
    // Choosing .psd turns the popup to its PSD note page instead of an options page.
    EXPECT_EQ(window->outputFormatPopup()->currentPage(), glimora::ToutputFormatPage::PsdNote);
    closeFormatPopup();
    const std::string saved = saveAs("layers");
    // identify lists the merged picture first, then one line per layer.
    const std::string frames = identify("%m %wx%h\n", saved);
    // Three lines are expected: the merged picture and the two layers, all at the input's 300x200.
    EXPECT_EQ(frames, "PSD 300x200\nPSD 300x200\nPSD 300x200") << saved;
}

// An RGB profile other than sRGB, as a user's colour folder would hold one.
// Its media white is D65, not the connection space's D50, so absolute
// colorimetric moves the white where relative colorimetric keeps it.
void writeWideGamutProfile(const std::string& path, const char* description) {
    // A single 2.2 gamma curve serves all three channels. The profile is built from the D65 white
    // and the three xyY primaries given below it.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    ASSERT_NE(profile, nullptr);
    // The description tag is what exiftool's ProfileDescription reads back, so the tests can tell
    // this profile apart in the saved files.
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsCIEXYZ white;
    // cmsxyY2XYZ turns the D65 chromaticity into the XYZ value that the media white point tag
    // holds.
    cmsxyY2XYZ(&white, &d65);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    // The parent folders are created here, so writing the profile does not depend on data/icc
    // already being there.
    fs::create_directories(fs::path(path).parent_path());
    // A fatal assertion inside a void helper returns only from the helper. SetUp then goes on to
    // start the window anyway, and the test still counts as failed.
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

class ColourManagedSaveTest : public RealEngineSaveTest {
protected:
    // Member initialisers run before SetUp, so XDG_DATA_HOME already points into the test folder
    // when the window starts. The dialog check below expects the data/icc folder under it.
    testsupport::EnvGuard data{"XDG_DATA_HOME", dir.file("data")};
    const std::string profile = dir.file("data/icc/WideGamut.icc");
    static constexpr const char* description = "Glimora wide gamut test";

    void SetUp() override {
        // The profile file must exist before the base SetUp starts the window and opens the photo.
        writeWideGamutProfile(profile, description);
        RealEngineSaveTest::SetUp();
    }
    glimora::TcolorManagementSection& section() { return *window->colorManagementSection(); }

    // Chooses the profile in the file dialog the other-profile choice
    // opens, checking that it opens in the system colour folder.
    void chooseProfileInTheDialog() {
        // Filled in by the timer callback while the dialog is open, then compared after the click
        // returns.
        QString startedIn;
        // The click does not return until the modal dialog closes, so the answer is queued
        // beforehand. The zero-delay timer fires inside the dialog's own event loop, records its
        // starting folder, selects the profile and accepts.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // This ASSERT leaves only the lambda. startedIn then stays empty, and the checks after
            // the click fail as well.
            ASSERT_NE(dialog, nullptr) << "no profile dialog";
            startedIn = dialog->directory().absolutePath();
            dialog->selectFile(QString::fromStdString(profile));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        section().otherProfileButton()->click();
        EXPECT_EQ(startedIn.toStdString(), dir.file("data/icc"));
        EXPECT_TRUE(section().otherProfileButton()->isChecked());
        EXPECT_EQ(section().profileName()->text(), "WideGamut.icc");
    }
    std::string profileDescription(const std::string& path) {
        // -s3 prints the bare tag value. A file carrying no profile therefore gives an empty
        // answer, which the last check of the test relies on.
        return testsupport::toolOutput("exiftool", {"-s3", "-ProfileDescription", path});
    }
    // Per-channel means from ImageMagick's fx, compared between two saves of the same photo to see
    // whether the conversion moved the pixels.
    std::string meanOf(const std::string& path) { return identify("%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", path); }
};

TEST_F(ColourManagedSaveTest, IntentAndBlackChoicesReachTheEnginesConversion) {
    // A PNG choice becomes JPEG when colour management is switched on.
    formatPopup().formatButton(".png")->click();
    closeFormatPopup();
    // With PNG chosen, turning colour management on must move the output to JPEG and disable the
    // PNG button.
    section().cmsSwitch()->click();
    EXPECT_EQ(window->findChild<QPushButton*>("extensionLabel")->text(), ".jpg");
    formatPopup();
    EXPECT_FALSE(window->outputFormatPopup()->formatButton(".png")->isEnabled());
    EXPECT_TRUE(window->outputFormatPopup()->formatButton(".jpg")->isChecked());
    closeFormatPopup();
    // The profile is chosen after the format change, so the later saves carry it in JPEG.
    chooseProfileInTheDialog();

    section().intentButton(TrenderingIntent::RelativeColorimetric)->click();
    const std::string relative = saveAs("relative");
    EXPECT_EQ(profileDescription(relative), description);
    // Besides the file's embedded profile, the engine's own settings are checked: the profile
    // path, the intent text and a fragment of the conversion command.
    EXPECT_EQ(processor->engineSettings().iccprofile, profile);
    EXPECT_EQ(processor->engineSettings().intent, "RELATIVE COLORIMETRIC BLACK PLANE");
    EXPECT_NE(processor->engineSettings().cmscommand.find(" -t14 "), std::string::npos)
        << processor->engineSettings().cmscommand;

    // Black ink preservation is combined with black point compensation. Only the engine's settings
    // are checked after this save, not the file.
    section().blackButton(BlackPreservation::BlackInk)->click();
    section().blackPointBox()->click();
    saveAs("relativeInk");
    EXPECT_EQ(processor->engineSettings().intent, "RELATIVE COLORIMETRIC BLACK INK");
    EXPECT_TRUE(processor->engineSettings().blackpoint);
    EXPECT_NE(processor->engineSettings().cmscommand.find(" -t11 -b "), std::string::npos)
        << processor->engineSettings().cmscommand;

    section().intentButton(TrenderingIntent::AbsoluteColorimetric)->click();
    // This second click unticks black point compensation again before the absolute colorimetric
    // save.
    section().blackPointBox()->click();
    const std::string absolute = saveAs("absolute");
    EXPECT_EQ(profileDescription(absolute), description);
    EXPECT_EQ(processor->engineSettings().intent, "ABSOLUTE COLORIMETRIC");
    // The profile's D65 white shifts every pixel under absolute colorimetric.
    EXPECT_NE(meanOf(absolute), meanOf(relative));

    // Switching to TIFF with the same choices must still embed the profile.
    formatPopup().formatButton(".tif")->click();
    closeFormatPopup();
    EXPECT_EQ(profileDescription(saveAs("absoluteTiff")), description);

    // Switched off: the same choices write a plain file without the profile.
    section().cmsSwitch()->click();
    // After switching off, exiftool finds no description, so the same choices now write a file
    // without the profile.
    EXPECT_EQ(profileDescription(saveAs("unmanaged")), "");
}

// The commands that need no real photo work, with the stand-in engine.

class StandInCommandsTest : public MainWindowTest {
protected:
    // Waiting for the window to become active before adding the photo lets the later clicks and
    // dialogs reach a focused window.
    void SetUp() override {
        a = photo("a.jpg");
        startWithStandIn();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        controller().addPaths({a}, TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
    }
    QToolButton* button(const char* name) { return window->findChild<QToolButton*>(name); }
};

TEST_F(StandInCommandsTest, TheOtherFolderStaysChosenOnlyWithAFolderOtherThanTheInputFolder) {
    QRadioButton* inputFolder = nullptr;
    QRadioButton* otherFolder = nullptr;
    // The two radio buttons are found by their visible text, since the loop gives them no object
    // names.
    for (auto* radio : window->findChildren<QRadioButton*>()) {
        if (radio->text() == "Input folder") inputFolder = radio;
        if (radio->text() == "Other folder") otherFolder = radio;
    }
    ASSERT_TRUE(inputFolder && otherFolder);
    auto* folderBox = window->findChild<QLineEdit*>("folderBox");
    // The folder box shows the input's parent folder with a trailing slash, e.g. "/tmp/x/" for
    // "/tmp/x/a.jpg". The dialog's start folder is compared in the same form.
    const std::string inputFolderText = fs::path(a).parent_path().string() + "/";
    ASSERT_EQ(folderBox->text().toStdString(), inputFolderText);
    const std::string chosen = dir.file("out");
    fs::create_directories(chosen);

    // The folder dialog answers: nullopt cancels, a folder is chosen.
    const auto answerDialog = [&](std::optional<std::string> folder) {
        // folder is captured by value because the lambda runs later, from the dialog's loop, after
        // answerDialog has returned. The dialog must always open in the input folder.
        QTimer::singleShot(0, window.get(), [&, folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no folder dialog";
            EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", inputFolderText);
            if (folder) {
                dialog->selectFile(QString::fromStdString(*folder));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                QMetaObject::invokeMethod(dialog, "reject");
            }
        });
    };
    // Cancelling the first time must fall back to the input folder, because no other folder was
    // chosen yet.
    answerDialog(std::nullopt);
    otherFolder->click();
    EXPECT_TRUE(inputFolder->isChecked()) << "a cancelled dialog leaves the input folder chosen";
    EXPECT_EQ(folderBox->text().toStdString(), inputFolderText);

    answerDialog(chosen);
    otherFolder->click();
    EXPECT_TRUE(otherFolder->isChecked());
    EXPECT_EQ(folderBox->text().toStdString(), chosen + "/");
    EXPECT_EQ(folderBox->toolTip().toStdString(), chosen + "/");

    // Cancelled now, the chosen folder stays.
    answerDialog(std::nullopt);
    // Image2 also opens the folder dialog. Cancelling it now keeps the earlier folder and the
    // "Other folder" choice.
    window->findChild<QToolButton*>("Image2")->click();
    EXPECT_TRUE(otherFolder->isChecked());
    EXPECT_EQ(folderBox->text().toStdString(), chosen + "/");

    // Going back to the input folder restores its path in the box.
    inputFolder->click();
    EXPECT_EQ(folderBox->text().toStdString(), inputFolderText);
}

TEST_F(StandInCommandsTest, AClickIntoANameWithThePostfixSelectsTheNameBeforeIt) {
    QLineEdit* name = window->nameBox();
    ASSERT_EQ(name->text(), "a_vt");
    // The click lands 2 pixels from the left edge, inside the name's first character.
    QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(2, name->height() / 2));
    QCoreApplication::processEvents();
    // With the "_vt" ending present, the click selects "a", the name before it, and leaves the
    // cursor at its end (position 1).
    EXPECT_EQ(name->selectedText(), "a");
    EXPECT_EQ(name->cursorPosition(), 1);

    name->setText("holiday");
    QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(2, name->height() / 2));
    QCoreApplication::processEvents();
    // Without that ending, the same click selects nothing.
    EXPECT_FALSE(name->hasSelectedText());
}

TEST_F(StandInCommandsTest, TheHistogramWindowRecountsAfterEveryProcessingRun) {
    // ToolButton4 shows the histogram window. A second click is used further down to hide it.
    button("ToolButton4")->click();
    glimora::ThistogramWindowForm* histogram = window->histogramWindow();
    ASSERT_TRUE(histogram && histogram->isVisible());
    QSignalSpy updated(histogram, &glimora::ThistogramWindowForm::histogramsUpdated);
    // The count is taken only once histogramsUpdated has arrived, bounded by the hang guard. N is
    // 96 x 64 = 6144 pixels.
    ASSERT_TRUE(updated.wait(int(glimoratest::HangGuardMs)));
    // The stand-in's edited photo is uniform (40, 120, 200): grey 108.
    EXPECT_EQ(histogram->histogram_statistics_edited().N, 96 * 64);

    controller().processPhoto();
    ASSERT_TRUE(settleOpened(2));
    // The recount may already have happened during settleOpened, so a count of at least two is
    // accepted before waiting for another signal.
    EXPECT_TRUE(updated.count() >= 2 || updated.wait(int(glimoratest::HangGuardMs)))
        << "no recount after the processing run";

    // Hidden, it counts nothing.
    button("ToolButton4")->click();
    EXPECT_FALSE(histogram->isVisible());
    const int counted = updated.count();
    controller().processPhoto();
    ASSERT_TRUE(settleOpened(3));
    // A short wait gives a late recount a chance to fire. The count must not move while the window
    // is hidden.
    QTest::qWait(100);
    EXPECT_EQ(updated.count(), counted);
}

TEST_F(StandInCommandsTest, ThePickerReadsTheSamePlaceOverEitherView) {
    button("ToolButton6")->click();
    glimora::TcolorpickerWindowForm* picker = window->colorpickerWindow();
    ASSERT_TRUE(picker && picker->isVisible());
    const auto moveOverCentre = [&](glimora::PhotoView* view) {
        QWidget* viewport = view->viewport();
        const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
        // A plain mouse move with no button pressed is sent straight to the viewport. The picker's
        // position label is read right after it.
        QMouseEvent move(QEvent::MouseMove, centre, viewport->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return picker->findChild<QLabel*>("positionText")->text().toStdString();
    };
    // The stand-in's 96 x 64 photo fits both views: their centres are its
    // centre.
    EXPECT_EQ(moveOverCentre(window->improvedView()), "48,32");
    EXPECT_EQ(moveOverCentre(window->originalView()), "48,32");
    // The same place must read the same colours over both views; the swatches are compared as ARGB
    // text.
    EXPECT_EQ(picker->originalSwatch().toStdString(), "#FFC87828");
    EXPECT_EQ(picker->editedSwatch().toStdString(), "#FF2878C8");
}

TEST_F(StandInCommandsTest, EscClosesAnOpenMenuAndLeavesTheToolGroup) {
    window->showTools("crop");
    ASSERT_EQ(window->activeToolGroup(), "crop");
    QToolButton* afterSaving = nullptr;
    // The "After saving" button is taken to be the one tool button carrying a menu. When several
    // carry one, the last found is used.
    for (auto* candidate : window->findChildren<QToolButton*>())
        if (candidate->menu()) afterSaving = candidate;
    ASSERT_NE(afterSaving, nullptr);

    bool menuWasOpen = false, closedByEsc = false;
    // The menu's exec blocks inside click(), so the check is queued beforehand. After 50 ms it
    // records whether a QMenu is the active popup and presses Esc on it.
    QTimer::singleShot(50, window.get(), [&] {
        QWidget* menu = QApplication::activePopupWidget();
        menuWasOpen = qobject_cast<QMenu*>(menu) != nullptr;
        if (menu) QTest::keyClick(menu, Qt::Key_Escape);
        closedByEsc = QApplication::activePopupWidget() == nullptr;
        // Never left hanging in the menu's loop.
        if (QWidget* still = QApplication::activePopupWidget()) still->hide();
    });
    // Returns only once the menu has closed, which the queued callback guarantees by hiding any
    // popup left open.
    afterSaving->click();
    EXPECT_TRUE(menuWasOpen);
    EXPECT_TRUE(closedByEsc);
    // The first Esc only closes the menu; the crop tools stay active.
    EXPECT_EQ(window->activeToolGroup(), "crop");

    // With nothing open, Esc ends the tool group.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->activeToolGroup(), "");
}

}  // namespace
