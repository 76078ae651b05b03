// How the editor's controls show their state, judged on rendered pixels in
// grey scale as a person would see them: checked against released,
// disabled against enabled, radio indicators the right way round, the
// quality box's arrows, the about box's texts, the file dialog's tool
// buttons and its message, and labels at the smallest window size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/core/windowMetrics.h"
#include "app/widgets/StateButton.h"
#include "app/widgets/StatusBox.h"
#include "app/windows/aboutBoxWindow.h"
#include "app/windows/colorManagementSection.h"
#include "app/windows/controlsViewU.h"
#include "app/windows/mainWindow.h"
#include "app/windows/outputFormatPopup.h"
#include "app/windows/toolList.h"

namespace {

using glimoratest::MainWindowTest;

double greyOf(QRgb pixel) { return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel); }

struct Tgreys {
    double mean = 0, darkest = 255, lightest = 0;
};

Tgreys greysOf(const QImage& picture, QRect area = {}) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (area.isNull()) area = image.rect();
    area &= image.rect();
    Tgreys greys;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double grey = greyOf(image.pixel(x, y));
            sum += grey;
            greys.darkest = std::min(greys.darkest, grey);
            greys.lightest = std::max(greys.lightest, grey);
        }
    greys.mean = area.isEmpty() ? 0 : sum / (area.width() * area.height());
    return greys;
}

// The control as it paints itself over the dark panels it sits on (a
// grab would put it on the light default window colour instead).
QImage look(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(QColor(0x26, 0x26, 0x26));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class ControlLooksTest : public MainWindowTest {
protected:
    void SetUp() override {
        const std::string a = photo("a.jpg");
        startWithStandIn();
        controller().addPaths({a}, glimora::TpathRoad::StartScreenDrop);
        ASSERT_TRUE(settleOpened());
        // Every section open, so its controls are laid out as on the screen.
        for (const char* section : {"color", "colormanagement", "rotate", "crop", "redeye", "bw", "watermark"})
            if (!window->toolList()->isOpen(section)) window->toolList()->set_tool_view_size(section);
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* named(const char* name) const {
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// Every kind of checkable control: the switches (shown pressed when off
// or on), the locks, the equaliser button, the selection modes, the view
// buttons, the inspection windows' buttons, the conversion switch.
TEST_F(ControlLooksTest, CheckedLooksClearlyDifferentFromReleased) {
    const char* const checkables[] = {
        "BitmapStateButton39", "BitmapStateButton27", "BitmapStateButton25expo", "BitmapStateButton25",
        "lock_color", "lock_rotate", "showEQbutton", "Button5", "ToolButton2", "ToolButton3", "ToolButton4",
        "loupebutton", "cmsSwitch", "templateButton9"};
    for (const char* name : checkables) {
        SCOPED_TRACE(name);
        auto* button = named<QAbstractButton>(name);
        if (!button) continue;
        ASSERT_TRUE(button->isCheckable());
        const bool was = button->isChecked();
        {
            QSignalBlocker quiet(button);
            button->setChecked(false);
        }
        const Tgreys released = greysOf(look(button));
        {
            QSignalBlocker quiet(button);
            button->setChecked(true);
        }
        const Tgreys checked = greysOf(look(button));
        {
            QSignalBlocker quiet(button);
            button->setChecked(was);
        }
        EXPECT_GT(std::abs(checked.mean - released.mean), 50)
            << "mean grey released " << released.mean << ", checked " << checked.mean;
    }
}

// A disabled control dims its text and face: Save while a photo is being
// processed, the colour-management choices while conversion is off, the
// tool column's buttons during a run.
TEST_F(ControlLooksTest, DisabledLooksDimmerThanEnabled) {
    const auto compare = [](QWidget* widget, QWidget* toDisable, double minimumDrop) {
        const bool was = toDisable->isEnabled();
        toDisable->setEnabled(true);
        const Tgreys enabled = greysOf(look(widget));
        toDisable->setEnabled(false);
        const Tgreys disabled = greysOf(look(widget));
        toDisable->setEnabled(was);
        EXPECT_GT(enabled.lightest - disabled.lightest, minimumDrop)
            << "lightest grey enabled " << enabled.lightest << ", disabled " << disabled.lightest;
    };
    {
        SCOPED_TRACE("Save");
        QPushButton* save = window->saveButton();
        ASSERT_TRUE(save->isEnabled());
        compare(save, save, 80);
    }
    glimora::TcolorManagementSection* section = window->colorManagementSection();
    ASSERT_NE(section, nullptr);
    ASSERT_FALSE(section->cmsSwitch()->isChecked());
    QWidget* settings = section->sRGBButton()->parentWidget();
    for (QWidget* choice : std::vector<QWidget*>{
             section->sRGBButton(), section->intentButton(glimora::TrenderingIntent::Perceptual),
             section->blackButton(glimora::BlackPreservation::BlackInk), section->blackPointBox()}) {
        SCOPED_TRACE(choice->metaObject()->className());
        EXPECT_FALSE(choice->isEnabled()) << "choices count only while conversion is on";
        compare(choice, settings, 80);
    }
    for (const char* name : {"lock_color", "Button2", "reset_color", "ToolButton4"}) {
        SCOPED_TRACE(name);
        if (auto* button = named<QAbstractButton>(name)) compare(button, button, 80);
    }
}

// Save is disabled, and looks it, for exactly as long as a run goes on.
TEST_F(ControlLooksTest, SaveLooksDisabledWhileAPhotoIsProcessed) {
    QPushButton* save = window->saveButton();
    const Tgreys idle = greysOf(look(save));
    script->processDelayMs = 600;
    controller().processPhoto();
    ASSERT_TRUE(controller().anyTaskRunning());
    EXPECT_FALSE(save->isEnabled());
    const Tgreys running = greysOf(look(save));
    EXPECT_GT(idle.lightest - running.lightest, 80);
    EXPECT_GT(idle.mean - running.mean, 15);
    ASSERT_TRUE(settleOpened(2));
    EXPECT_TRUE(save->isEnabled());
}

// The indicator of a checked radio holds a light dot; an unchecked one is
// a dark hole in a light ring, never a solid light disc.
TEST_F(ControlLooksTest, RadioIndicatorsReadTheRightWayRound) {
    glimora::TcolorManagementSection* section = window->colorManagementSection();
    section->cmsSwitch()->click();
    ASSERT_TRUE(section->sRGBButton()->isEnabled());
    std::vector<QRadioButton*> radios{section->sRGBButton(),
                                      section->blackButton(glimora::BlackPreservation::BlackInk),
                                      named<QRadioButton>("RadioButton3")};
    for (QRadioButton* radio : window->findChildren<QRadioButton*>())
        if (radio->text() == "Input folder") radios.push_back(radio);
    ASSERT_EQ(radios.size(), 4u);
    for (QRadioButton* radio : radios) {
        SCOPED_TRACE(radio->text().toStdString());
        // The indicator sits at the left end, centred in the height.
        const auto centreGrey = [radio] {
            QCoreApplication::processEvents();
            const QImage image = look(radio);
            return greysOf(image, QRect(QPoint(6, image.height() / 2 - 1), QSize(3, 3))).mean;
        };
        QButtonGroup* group = radio->group();
        if (group) group->setExclusive(false);
        radio->setAutoExclusive(false);
        const bool was = radio->isChecked();
        radio->setChecked(false);
        const double unchecked = centreGrey();
        radio->setChecked(true);
        const double checked = centreGrey();
        radio->setChecked(was);
        radio->setAutoExclusive(true);
        if (group) group->setExclusive(true);
        EXPECT_LT(unchecked, 80) << "an unchecked radio shows a light centre";
        EXPECT_GT(checked, 140) << "a checked radio shows no light dot";
    }
}

// The quality box's step buttons show light arrows on their dark face.
TEST_F(ControlLooksTest, QualityBoxArrowsStandOut) {
    window->openOutputFormatPopup();
    auto* quality = window->outputFormatPopup()->findChild<QSpinBox*>();
    ASSERT_NE(quality, nullptr);
    quality->setValue(50);
    QStyleOptionSpinBox option;
    option.initFrom(quality);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QImage picture = look(quality);
    for (const auto control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect button = quality->style()->subControlRect(QStyle::CC_SpinBox, &option, control, quality);
        ASSERT_FALSE(button.isEmpty());
        const Tgreys greys = greysOf(picture, button);
        EXPECT_GT(greys.lightest - greys.darkest, 120) << "arrow hardly differs from its button";
    }
    window->outputFormatPopup()->close();
}

// The about box opened from the window: its heading and notice are dark
// on its light face, not the window's pale label colour.
TEST_F(ControlLooksTest, AboutBoxTextsAreReadable) {
    glimora::TaboutBoxWindow about(testsupport::programFolder() + "/glimora", testsupport::programFolder() + "/",
                                   [](const QUrl&) {}, window.get());
    const QImage picture = about.grab().toImage();
    for (const char* name : {"acknowledgmentsHeading", "riskNotice"}) {
        SCOPED_TRACE(name);
        auto* label = about.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        const QRect area(label->mapTo(&about, QPoint(0, 0)), label->size());
        const Tgreys greys = greysOf(picture, area);
        EXPECT_GT(greys.lightest - greys.darkest, 150);
    }
}

// The open dialog's tool buttons (back, forward, parent, new folder, the
// two view modes) each show a picture, not an empty face.
TEST_F(ControlLooksTest, FileDialogToolButtonsShowTheirIcons) {
    QFileDialog dialog(window.get(), "Open photos", QString::fromStdString(dir.path()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QCoreApplication::processEvents();
    int seen = 0;
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton",
                             "detailModeButton"}) {
        SCOPED_TRACE(name);
        auto* button = dialog.findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull());
        const QSize iconSize = button->iconSize();
        QRect middle(QPoint(0, 0), iconSize);
        middle.moveCenter(button->rect().center());
        button->setEnabled(true);
        const Tgreys greys = greysOf(button->grab().toImage(), middle);
        EXPECT_GT(greys.lightest - greys.darkest, 60) << "no picture on the button";
        EXPECT_GE(button->width(), iconSize.width()) << "the button is narrower than its icon";
        ++seen;
    }
    EXPECT_EQ(seen, 6);
    dialog.reject();
}

// The output-folder chooser given a folder that does not exist: its own
// message says so in the text Qt gives it, light on the dark face every
// message box has, not dark on dark.
TEST_F(ControlLooksTest, TheFolderChoosersMessageIsReadable) {
    QString message;
    Tgreys greys;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr) << "no folder chooser";
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message";
            const QImage picture = box->grab().toImage();
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text().contains("Directory not found")) {
                    message = label->text();
                    greys = greysOf(picture, QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
                }
            box->done(QMessageBox::Ok);
        });
        chooser->findChild<QLineEdit*>("fileNameEdit")->setText("no-such-folder");
        static_cast<QDialog*>(chooser)->accept();  // refused, with the message
        chooser->reject();
    });
    named<QToolButton>("Image2")->click();
    EXPECT_EQ(message.toStdString(),
              "no-such-folder\nDirectory not found.\nPlease verify the correct directory name was given.");
    EXPECT_GT(greys.lightest - greys.darkest, 150)
        << "text and face differ by " << greys.lightest - greys.darkest << " grey levels";
}

// At the smallest window size, with the tool column shown, every button and
// label of the bars has the room its text needs.
TEST_F(ControlLooksTest, NothingIsClippedAtTheSmallestWindowSize) {
    window->showNormal();
    window->resize(glimora::minimumWindowWidth, glimora::minimumWindowHeight);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(glimora::minimumWindowWidth, glimora::minimumWindowHeight));
    window->showThumbnails();
    QCoreApplication::processEvents();
    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window.get()) continue;
        const QString text = qobject_cast<QAbstractButton*>(widget)  ? qobject_cast<QAbstractButton*>(widget)->text()
                             : qobject_cast<QLabel*>(widget)          ? qobject_cast<QLabel*>(widget)->text()
                                                                       : QString();
        const auto* label = qobject_cast<QLabel*>(widget);
        if (text.trimmed().isEmpty() || (label && label->wordWrap())) continue;
        if (widget->inherits("glimora::TtoolList") || widget->parentWidget()->inherits("QAbstractSpinBox")) continue;
        SCOPED_TRACE(widget->objectName().toStdString() + " \"" + text.toStdString() + "\"");
        // A button needs at least its border and a little air besides.
        const int frame = qobject_cast<QAbstractButton*>(widget) ? 8 : 0;
        const int needed = widget->fontMetrics().horizontalAdvance(text.split('\n').first()) + frame;
        EXPECT_GE(widget->width(), needed) << "the text is cut";
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

}  // namespace
