#pragma once
// The batch dialog: a summary of what the batch will do, then the batch
// driver run with a progress bar and a cancel button, then an end state
// that says how many photos got no output. The driver is a separate
// process; its standard output is followed line by line.
#include <QDialog>
#include <QProcess>

#include <array>
#include <string>
#include <vector>

#include "app/core/batchCore.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace glimora {

class IuserPrompts;

class TbatchProcessView : public QDialog {
    Q_OBJECT
public:
    static constexpr int DialogWidth = 739;
    static constexpr int DialogHeight = 423;
    static constexpr int RunningHeight = 140;

    enum class Tstate { Summary, Running, Done, Cancelled };

    // workflowFile and listFile are the batch's files (the caller removes
    // them); photos the to-do list's paths in list order.
    TbatchProcessView(std::string workflowFile, std::string listFile, std::vector<std::string> photos,
                      std::string programFolder, IuserPrompts& prompts, QWidget* parent = nullptr);
    ~TbatchProcessView() override;

    Tstate state() const { return state_; }
    // After the driver ended without a cancel: which photos got no output.
    const TbatchOutcome& outcome() const { return outcome_; }
    // The to-do list after the dialog: unchanged unless the batch ran to
    // its end and saved photos leave the list, which then keeps only the
    // photos without an output.
    std::vector<std::string> photosLeft(bool savedPhotosRemove) const;

    // Parts, for tests.
    QString titleText() const;
    QString doneText() const;
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* startButton() const { return BitmapStateButton1; }
    QPushButton* cancelButton() const { return BitmapStateButton3; }
    QPushButton* closingButton() const { return BitmapStateButton4; }
    QPushButton* titleCloseButton() const { return BitmapStateButton2; }
    const TbatchSummary& summary() const { return summary_; }
    // The tool items shown at full opacity.
    std::array<bool, 7> toolItemsLit() const { return summary_.toolsUsed; }

signals:
    // A done line arrived and the title and bar show it.
    void progressed(int done, int total);

public slots:
    // Esc never closes the dialog; its own buttons do.
    void reject() override {}

private:
    void buildSummary(QWidget* panel);
    void showProcessingDetails();
    void startBatch();
    void processFiles();
    void driverOutput();
    void showDone(const TbatchProgress::Tdone& line);
    void driverFailedToStart();
    void driverEnded();
    void cancelBatch();
    void showSummaryState();

    std::string configFile;
    std::string listFile_;
    std::vector<std::string> photos_;
    std::string programFolder_;
    IuserPrompts& prompts_;
    TbatchSummary summary_;
    TbatchProgress progress_;
    TbatchOutcome outcome_;
    Tstate state_ = Tstate::Summary;
    int laskuri = 0;  // photos started so far
    int maara = 0;    // photos in the to-do list
    bool cancelClicked = false;
    QProcess driver_;

    QLabel* title_ = nullptr;
    QWidget* toolRow_ = nullptr;
    std::array<QLabel*, 7> toolItems_{};
    QLabel* colourLine_ = nullptr;
    QLabel* intentLine_ = nullptr;
    QLabel* outputLine_ = nullptr;
    QLabel* doneText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* BitmapStateButton1 = nullptr;  // start
    QPushButton* BitmapStateButton2 = nullptr;  // title bar's close
    QPushButton* BitmapStateButton3 = nullptr;  // cancel
    QPushButton* BitmapStateButton4 = nullptr;  // closing button of the done state
};

}  // namespace glimora
