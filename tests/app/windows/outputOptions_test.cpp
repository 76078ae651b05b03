// The output-format popup and the colour-management section: what the user
// chooses reaches the output controls and from there the save request.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "support/OffscreenApplication.h"
#include "app/windows/colorManagementSection.h"
#include "app/windows/outputFormatPopup.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

std::string valueOf(const TsaveRequest& request, const std::string& key) {
    for (const auto& [name, value] : request.values)
        if (name == key) return value;
    return "<none>";
}

class OutputFormatPopupTest : public OffscreenTest {
protected:
    // Builds the request from the shared controls with a default-constructed local
    // ToutputAdjustments and an empty profile path. Only what the popup wrote into the controls
    // can show up in it.
    TsaveRequest save() {
        ToutputAdjustments outputs;
        return buildSaveRequest(controls, outputs, "/photos/a.jpg", "a_vt", "", "/bin/");
    }
    ToutputControls controls;
    ToutputAdjustments outputs;
    // Members are initialised in declaration order, so controls and outputs exist before the popup
    // is built from them. Tests later change them and the popup reads the new values.
    ToutputFormatPopup popup{controls, outputs};
};

// These defaults come from a fresh ToutputControls: JPEG checked, quality 95 within 10..100, and
// LZW compression.
TEST_F(OutputFormatPopupTest, StartsFromTheControls) {
    EXPECT_TRUE(popup.formatButton(".jpg")->isChecked());
    EXPECT_EQ(popup.qualityBox()->value(), 95);
    EXPECT_EQ(popup.qualityBox()->minimum(), 10);
    EXPECT_EQ(popup.qualityBox()->maximum(), 100);
    EXPECT_TRUE(popup.tiffButton(TiffCompressionChoice::LZW)->isChecked());
}

TEST_F(OutputFormatPopupTest, FormatChoicesReachTheSave) {
    // Each click must emit extensionChanged. takeLast checks only the latest emission with the
    // extension as its first argument.
    QSignalSpy extension(&popup, &ToutputFormatPopup::extensionChanged);
    controls.folderBoxText = "/out/";
    controls.nameBoxText = "a_vt";
    // Each format is paired with the options page it shows. PNG and BMP share the empty page. The
    // list ends with .jpg, so the JPEG options after the loop belong to the checked format.
    const std::pair<const char*, ToutputFormatPage> formats[] = {
        {".tif", ToutputFormatPage::TiffCompression}, {".png", ToutputFormatPage::Empty},
        {".psd", ToutputFormatPage::PsdNote},         {".bmp", ToutputFormatPage::Empty},
        {".jpg", ToutputFormatPage::JpegOptions},
    };
    for (auto [ext, page] : formats) {
        popup.formatButton(ext)->click();
        EXPECT_EQ(popup.currentPage(), page) << ext;
        // The output path joins the folder box, the name box and the chosen extension, for example
        // "/out/" + "a_vt" + ".tif" = "/out/a_vt.tif".
        EXPECT_EQ(save().outputfile, std::string("/out/a_vt") + ext);
        EXPECT_EQ(extension.takeLast().at(0).toString().toStdString(), ext);
    }

    // JPEG and TIFF settings both reach the request whichever format is checked, so
    // "tiffcompression" is read here while JPEG is selected.
    popup.qualityBox()->setValue(72);
    popup.optimizedBox()->click();
    popup.progressiveBox()->click();
    popup.tiffButton(TiffCompressionChoice::RLE)->click();
    TsaveRequest request = save();
    EXPECT_EQ(valueOf(request, "jpegquality"), "72");
    EXPECT_EQ(valueOf(request, "jpegoptimized"), "TRUE");
    EXPECT_EQ(valueOf(request, "jpegprogressive"), "TRUE");
    EXPECT_EQ(valueOf(request, "tiffcompression"), "RLE");
    // "No compression" is written as "FALSE", not as a method name.
    popup.tiffButton(TiffCompressionChoice::None)->click();
    EXPECT_EQ(valueOf(save(), "tiffcompression"), "FALSE");
    popup.tiffButton(TiffCompressionChoice::LZW)->click();
    EXPECT_EQ(valueOf(save(), "tiffcompression"), "LZW");
}

TEST_F(OutputFormatPopupTest, OpeningShowsTheLabelsPageWithoutChangingTheFormat) {
    popup.formatButton(".png")->click();
    controls.extensionLabel = ".psd";  // set elsewhere, e.g. by a template
    // Opening takes the page from controls.extensionLabel (".psd" gives the PSD note) but leaves
    // the checked format button (".png") as it was.
    popup.openOutputFormatPopup(QPoint(10, 10));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.currentPage(), ToutputFormatPage::PsdNote);
    EXPECT_TRUE(popup.formatButton(".png")->isChecked());
    popup.findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(popup.isVisible());
    // An unknown label leaves the page as it was.
    controls.extensionLabel = ".gif";
    popup.openOutputFormatPopup(QPoint(10, 10));
    EXPECT_EQ(popup.currentPage(), ToutputFormatPage::PsdNote);
}

TEST_F(OutputFormatPopupTest, OffersOnlyJpegAndTiffWhileColourManaged) {
    outputs.useCMS = true;
    // The popup re-reads outputs.useCMS only when syncFromControls is called, so each change is
    // followed by a sync.
    popup.syncFromControls();
    for (const char* ext : {".png", ".psd", ".bmp"}) EXPECT_FALSE(popup.formatButton(ext)->isEnabled()) << ext;
    for (const char* ext : {".jpg", ".tif"}) EXPECT_TRUE(popup.formatButton(ext)->isEnabled()) << ext;
    outputs.useCMS = false;
    popup.syncFromControls();
    for (const char* ext : {".png", ".psd", ".bmp"}) EXPECT_TRUE(popup.formatButton(ext)->isEnabled()) << ext;
}

class ColorManagementTest : public OffscreenTest {
protected:
    TcolorManagementSection::TprofileChooser chooser() {
        // The lambda captures this, so it sees later changes to answer. It counts every dialog it
        // stands in for. An empty answer acts as a cancelled dialog.
        return [this](QWidget*, const QString&) {
            ++dialogs;
            return answer;
        };
    }
    TsaveRequest save() {
        return buildSaveRequest(controls, outputs, "/photos/a.jpg", "a_vt", profile, "/bin/");
    }
    ToutputControls controls;
    ToutputAdjustments outputs;
    std::string profile;
    QString answer;
    int dialogs = 0;
    // The section is declared last, so the controls, the adjustments, the profile string and the
    // fields that chooser() captures already exist when it is built.
    TcolorManagementSection section{controls, outputs, profile, chooser()};
};

TEST_F(ColorManagementTest, StartsWithSRGBPerceptualAndBlackPlane) {
    EXPECT_FALSE(section.cmsSwitch()->isChecked());
    EXPECT_TRUE(section.sRGBButton()->isChecked());
    EXPECT_TRUE(section.intentButton(TrenderingIntent::Perceptual)->isChecked());
    EXPECT_TRUE(section.blackButton(BlackPreservation::BlackPlane)->isChecked());
    // With colour management off, the ICC profile entry is present but empty.
    EXPECT_EQ(valueOf(save(), "iccprofile"), "");
}

TEST_F(ColorManagementTest, TheSwitchEnablesTheSettingsAndMakesJpegOfAPngChoice) {
    controls.extensionLabel = ".png";
    EXPECT_FALSE(section.sRGBButton()->isEnabled());
    EXPECT_FALSE(section.intentButton(TrenderingIntent::Saturation)->isEnabled());
    EXPECT_FALSE(section.blackPointBox()->isEnabled());
    // A press on the profile name opens nothing while the settings are off.
    QTest::mouseClick(section.profileName(), Qt::LeftButton);
    // The settings are disabled, so the chooser was never called.
    EXPECT_EQ(dialogs, 0);

    QSignalSpy switched(&section, &TcolorManagementSection::colorManagementSwitched);
    section.cmsSwitch()->click();
    EXPECT_TRUE(outputs.useCMS);
    EXPECT_EQ(controls.extensionLabel, ".jpg");
    EXPECT_TRUE(section.sRGBButton()->isEnabled());
    EXPECT_TRUE(section.blackPointBox()->isEnabled());
    // ASSERT stops the test before takeFirst could run on an empty spy.
    ASSERT_EQ(switched.count(), 1);
    EXPECT_TRUE(switched.takeFirst().at(0).toBool());

    section.cmsSwitch()->click();
    EXPECT_FALSE(outputs.useCMS);
    EXPECT_FALSE(section.intentButton(TrenderingIntent::Perceptual)->isEnabled());
    EXPECT_EQ(valueOf(save(), "iccprofile"), "");
}

TEST_F(ColorManagementTest, IntentAndBlackChoicesReachTheColourManagedSave) {
    section.cmsSwitch()->click();
    EXPECT_TRUE(outputs.useCMS);
    section.intentButton(TrenderingIntent::Saturation)->click();
    section.blackButton(BlackPreservation::BlackInk)->click();
    section.blackPointBox()->click();
    TsaveRequest request = save();
    // The intent and the black-preservation choice are joined with a space.
    EXPECT_EQ(valueOf(request, "renderingIntent"), "SATURATION BLACK INK");
    EXPECT_EQ(valueOf(request, "useBlackPoint"), "TRUE");
    // With sRGB as the target, the profile is the last buildSaveRequest argument ("/bin/")
    // followed by a fixed file name.
    EXPECT_EQ(valueOf(request, "iccprofile"), "/bin/sRGB_IEC61966-2-1_black_scaled.icc");

    // Absolute colorimetric forces Disabled and greys out both black options, so the intent string
    // carries no black suffix.
    section.intentButton(TrenderingIntent::AbsoluteColorimetric)->click();
    EXPECT_TRUE(section.blackButton(BlackPreservation::Disabled)->isChecked());
    EXPECT_FALSE(section.blackButton(BlackPreservation::BlackPlane)->isEnabled());
    EXPECT_FALSE(section.blackButton(BlackPreservation::BlackInk)->isEnabled());
    EXPECT_EQ(valueOf(save(), "renderingIntent"), "ABSOLUTE COLORIMETRIC");

    // Relative colorimetric re-enables the options but checks BlackPlane, not the earlier
    // BlackInk.
    section.intentButton(TrenderingIntent::RelativeColorimetric)->click();
    EXPECT_TRUE(section.blackButton(BlackPreservation::BlackPlane)->isChecked());
    EXPECT_TRUE(section.blackButton(BlackPreservation::BlackInk)->isEnabled());
    EXPECT_EQ(valueOf(save(), "renderingIntent"), "RELATIVE COLORIMETRIC BLACK PLANE");
}

TEST_F(ColorManagementTest, TheOtherProfileNeedsAChosenFile) {
    section.cmsSwitch()->click();
    // Cancelled before any profile was chosen: sRGB stays.
    section.otherProfileButton()->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(section.sRGBButton()->isChecked());
    EXPECT_TRUE(controls.targetIsSRGB);

    testsupport::TempDir dir("profiles");
    // The chooser's path is accepted as given. Nothing asserted here depends on the file being a
    // real profile.
    answer = QString::fromStdString(dir.write("print.icc", "not really a profile"));
    section.otherProfileButton()->click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(section.otherProfileButton()->isChecked());
    EXPECT_FALSE(controls.targetIsSRGB);
    // The label shows only the file name, while profile holds the full path that the save request
    // uses.
    EXPECT_EQ(section.profileName()->text(), "print.icc");
    EXPECT_EQ(profile, answer.toStdString());
    EXPECT_EQ(valueOf(save(), "iccprofile"), profile);

    // Once chosen, the other profile is selected without the dialog, and a
    // cancelled dialog keeps it.
    section.sRGBButton()->click();
    // A profile is already known, so selecting "other" again switches to it without calling the
    // chooser.
    section.otherProfileButton()->click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(section.otherProfileButton()->isChecked());
    answer.clear();
    // chooseProfile calls the chooser directly. Its empty answer keeps the previous profile
    // selected.
    section.chooseProfile();
    EXPECT_TRUE(section.otherProfileButton()->isChecked());
}

}  // namespace
}  // namespace glimora
