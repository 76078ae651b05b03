/*
 * Drives the histogram window against two photo views over small bitmaps with known pixels, and
 * checks the statistics labels and histogram displays it fills. updateHistograms starts a
 * recomputation that finishes later and is announced by histogramsUpdated, so each test makes a
 * request, waits for that signal, then reads labels by object name. The window counts from copies
 * taken when a run begins. It keeps a side's last results when that view has no photo, and also
 * shows statistics handed to it through showResults.
 */
#include "app/windows/histogramWindow.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

#include "support/OffscreenApplication.h"
#include "app/widgets/HistogramDisplay.h"
#include "app/widgets/PhotoView.h"

namespace glimora {
namespace {

class HistogramWindowTest : public OffscreenTest {
protected:
    void SetUp() override {
        // The original: left half black, right half white. The edited:
        // uniform mid grey.
        original.allocate(40, 10);
        // x runs from 20 to 39, so 20 columns by 10 rows give 200 white pixels, and the 200 left
        // as allocated are the black half the expected counts rely on.
        for (int y = 0; y < 10; ++y)
            for (int x = 20; x < 40; ++x) original.setPixel(x, y, {255, 255, 255});
        edited.allocate(40, 10);
        edited.fill({128, 128, 128});
        originalView.attach(&original);
        editedView.attach(&edited);
        window.setViews(&originalView, &editedView);
    }
    std::string value(const char* name) const { return window.findChild<QLabel*>(name)->text().toStdString(); }
    void recompute() {
        // The spy is made after the request, which works because the update signal arrives later
        // through the event loop that wait runs.
        QSignalSpy updated(&window, &ThistogramWindowForm::histogramsUpdated);
        ASSERT_TRUE(updated.wait(120000));  // a guard against a hang, not a time limit
    }

    imagepack::TBitmap original, edited;
    PhotoView originalView, editedView;
    ThistogramWindowForm window;
};

TEST_F(HistogramWindowTest, ShowsBothPhotosStatistics) {
    EXPECT_EQ(window.size(), QSize(836, 269));
    window.show();
    // Only the first request starts a run; a second while it is busy returns false, and the busy
    // caption stays visible until the signal.
    ASSERT_TRUE(window.updateHistograms());
    EXPECT_FALSE(window.updateHistograms()) << "one recomputation at a time";
    EXPECT_TRUE(window.findChild<QLabel*>("busyCaption")->isVisibleTo(&window));
    recompute();
    EXPECT_FALSE(window.findChild<QLabel*>("busyCaption")->isVisibleTo(&window));

    // Worked numbers: 200 pixels at 0 and 200 at 255 give mean 127.5, the middle pixel falls among
    // the zeros so median and mode are 0, and a symmetric two-value split has skewness 0 and
    // excess kurtosis -2.
    EXPECT_EQ(value("originalMean"), "127.5");
    EXPECT_EQ(value("originalMedian"), "0");
    EXPECT_EQ(value("originalMode"), "0");
    EXPECT_EQ(value("originalMinimum"), "0");
    EXPECT_EQ(value("originalMaximum"), "255");
    EXPECT_EQ(value("originalSkewness"), "0");
    EXPECT_EQ(value("originalKurtosis"), "-2");
    EXPECT_EQ(value("editedMean"), "128");
    EXPECT_EQ(value("editedStandardDeviation"), "0");
    // A constant grey has zero deviation, so skewness divides zero by zero and reads NAN.
    EXPECT_EQ(value("editedSkewness"), "NAN");
    EXPECT_EQ(value("editedKurtosis"), "0");

    const auto* display = window.findChild<HistogramDisplay*>("originalDisplay");
    ASSERT_EQ(display->counts().size(), 256u);
    EXPECT_EQ(display->counts()[0], 200u);
    EXPECT_EQ(display->counts()[255], 200u);
    EXPECT_TRUE(display->isVisibleTo(&window));
}

TEST_F(HistogramWindowTest, AChannelChangeRecountsThatChannel) {
    window.show();
    window.updateHistograms();
    recompute();
    // Clicking a channel button starts a new run on its own, with no updateHistograms call.
    window.findChild<QRadioButton*>("channel5")->click();
    EXPECT_TRUE(window.isRecomputing());
    recompute();
    EXPECT_EQ(window.histogramChannel(), ThistogramChannel::Hue);
    // Black, white and grey all have hue 0: one spike, 360 bins.
    EXPECT_EQ(window.findChild<HistogramDisplay*>("originalDisplay")->counts().size(), 360u);
    EXPECT_EQ(value("originalMaximum"), "0");
    EXPECT_EQ(value("originalStandardDeviation"), "0");
    EXPECT_EQ(value("originalSkewness"), "NAN");
}

TEST_F(HistogramWindowTest, WorksOnCopiesSoTheLayersMayChangeMeanwhile) {
    window.show();
    window.updateHistograms();
    // A processing run rewriting the layer after the begin step does not
    // reach the counts.
    original.fill({10, 10, 10});
    // The fill to 10 came after the request, yet the mean stays the 127.5 of the half-black,
    // half-white pixels the run copied.
    recompute();
    EXPECT_EQ(value("originalMean"), "127.5");
}

TEST_F(HistogramWindowTest, ASideWithoutAPhotoKeepsWhatItShowed) {
    window.show();
    window.updateHistograms();
    recompute();
    // With the edited view detached, the next run leaves the edited labels at the 128 from the
    // previous run.
    editedView.detach();
    window.updateHistograms();
    recompute();
    EXPECT_EQ(value("editedMean"), "128");
}

TEST_F(HistogramWindowTest, ResultsCountedElsewhereAreShown) {
    imagepack::TBitmap one(1, 1);
    // The first set goes to the original labels and the second to the edited ones: a 1 x 1 bitmap
    // gives a NAN deviation, and the 40 x 10 one gives N 400 and mean 127.5.
    window.showResults(channelStatistics(one, ThistogramChannel::Red), channelStatistics(original, ThistogramChannel::Red));
    EXPECT_EQ(value("originalStandardDeviation"), "NAN");
    EXPECT_EQ(value("originalSkewness"), "0");
    EXPECT_EQ(value("editedMean"), "127.5");
    EXPECT_EQ(window.histogram_statistics_edited().N, 400);
}

}  // namespace
}  // namespace glimora
