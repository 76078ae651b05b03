#pragma once
// The histogram window: one channel's histogram of the original and of the
// edited photo side by side, each with eight statistics. It recomputes on
// a worker of its own when asked and when the channel changes; the worker
// counts copies of the two photos into objects of its own and hands them
// over on the user interface thread, so nothing the window shows is ever
// written by another thread. A processing run that counted the histograms
// itself hands them over through showResults.
#include <array>
#include <memory>

#include "app/core/ExclusiveTask.h"
#include "app/core/histogram_box_statistics_U.h"
#include "app/widgets/ToolWindowFrame.h"

class QButtonGroup;
class QLabel;

namespace glimora {

class HistogramDisplay;
class PhotoView;

class ThistogramWindowForm : public ToolWindowFrame {
    Q_OBJECT
public:
    static constexpr QSize windowSize{836, 269};

    explicit ThistogramWindowForm(QWidget* parent = nullptr);
    ~ThistogramWindowForm() override;

    // The views whose photos are counted.
    void setViews(PhotoView* original, PhotoView* edited);

    ThistogramChannel histogramChannel() const { return channel_; }
    // Starts a recomputation; false (and nothing happens) while one runs.
    bool updateHistograms();
    bool isRecomputing() const { return task_.isRunning(); }
    // Blocks until a running recomputation's work is done (its finish still
    // comes through the event loop). For tests and shutdown.
    void waitForWork() { task_.waitForWork(); }

    // Results counted elsewhere (after a processing run), on the user
    // interface thread.
    void showResults(const ThistogramResult& original, const ThistogramResult& edited);

    // The statistics the grids show.
    const Thistogram_box_statistics& histogram_statistics_original() const { return original_.statistics; }
    const Thistogram_box_statistics& histogram_statistics_edited() const { return edited_.statistics; }

    void update_statistics();
    void hideStatistics();
    void showStatistics();

signals:
    // A recomputation's finish has shown its results.
    void histogramsUpdated();

private:
    struct Tgrid;
    QWidget* buildSide(const QString& caption, HistogramDisplay*& display, Tgrid& grid, const QString& prefix);
    void selectChannels2();
    void setRecomputingLook(bool busy);
    static void writeGrid(Tgrid& grid, const Thistogram_box_statistics& statistics);

    PhotoView* originalView_ = nullptr;
    PhotoView* editedView_ = nullptr;
    ThistogramChannel channel_ = ThistogramChannel::Grey;
    ThistogramResult original_;
    ThistogramResult edited_;
    ExclusiveTask task_;

    QButtonGroup* channels_ = nullptr;
    HistogramDisplay* originalDisplay_ = nullptr;
    HistogramDisplay* editedDisplay_ = nullptr;
    QLabel* busyCaption_ = nullptr;
    std::unique_ptr<Tgrid> originalGrid_;
    std::unique_ptr<Tgrid> editedGrid_;
};

}  // namespace glimora
