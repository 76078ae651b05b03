/*
 * Builds the busy sign: a centred status text, a closing notice kept hidden until asked for, and a
 * row of nine grey segments driven by a 150 ms timer. showStatus and showClosingNotice make the
 * box visible and start the timer. Each timeout calls advanceProcessingAnimation, which reveals
 * one segment per tick and clears them all on the tenth. hideStatus stops the timer and hides
 * everything. processBarValue_ is the shared step counter, and only showStatus resets it, and only
 * when the timer was idle.
 */
#include "app/widgets/StatusBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace glimora {

// Any key not matched here, an empty one included, falls back to the generic loading text.
QString statusDisplayText(const std::string& statusKey) {
    if (statusKey == "Loading Photo" || statusKey == "Loading Image") return QObject::tr("Loading the photo...");
    if (statusKey == "Processing Photo") return QObject::tr("Processing the photo...");
    if (statusKey == "Saving Photo") return QObject::tr("Saving the photo...");
    return QObject::tr("Loading files...");
}

StatusBox::StatusBox(QWidget* parent) : QFrame(parent) {
    setObjectName("statusBox");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    text_ = new QLabel(this);
    text_->setObjectName("statusText");
    text_->setAlignment(Qt::AlignCenter);
    layout->addWidget(text_);
    closingNotice_ = new QLabel(QObject::tr("Glimora closes after the current photo."), this);
    closingNotice_->setObjectName("closingNotice");
    closingNotice_->setAlignment(Qt::AlignCenter);
    closingNotice_->setVisible(false);
    layout->addWidget(closingNotice_);
    auto* frame = new QFrame(this);
    frame->setObjectName("statusSegments");
    frame->setFixedSize(302, 8);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (auto& segment : segments_) {
        segment = new QFrame(frame);
        segment->setObjectName("statusSegment");
        segment->setFixedSize(34, 8);
        segment->setStyleSheet("background-color: #6A6A6A;");
        row->addWidget(segment);
        // Segments start hidden; the animation reveals them one at a time.
        segment->setVisible(false);
    }
    row->addStretch();
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &StatusBox::advanceProcessingAnimation);
    setVisible(false);
}

void StatusBox::showStatus(const std::string& statusKey) {
    text_->setText(statusDisplayText(statusKey));
    setVisible(true);
    // A call while the timer runs only swaps the text, so repeated status changes do not restart
    // the bar.
    if (!timer_.isActive()) {
        for (auto* segment : segments_) segment->setVisible(false);
        processBarValue_ = 1;
        timer_.start();
    }
}

void StatusBox::hideStatus() {
    timer_.stop();
    for (auto* segment : segments_) segment->setVisible(false);
    setVisible(false);
}

void StatusBox::showClosingNotice() {
    // The notice is shown before the visibility check, so it also appears in a box that is already
    // showing; adjustSize makes room for the extra line.
    closingNotice_->setVisible(true);
    adjustSize();
    if (isVisible()) return;
    text_->setText(QObject::tr("Finishing the current photo..."));
    setVisible(true);
    // Unlike showStatus, this neither resets the counter nor hides the segments.
    if (!timer_.isActive()) timer_.start();
}

QString StatusBox::text() const {
    // isVisibleTo(this) judges the notice relative to the box, so the notice is reported even
    // while the box itself is hidden.
    return closingNotice_->isVisibleTo(this) ? text_->text() + '\n' + closingNotice_->text() : text_->text();
}

int StatusBox::visibleSegments() const {
    int count = 0;
    for (auto* segment : segments_) count += segment->isVisibleTo(this) ? 1 : 0;
    return count;
}

void StatusBox::advanceProcessingAnimation() {
    // Values 1..9 reveal segments 0..8, and value 10 clears the row. For example, at 9 the last
    // segment appears and the counter becomes 10; the next tick hides all nine and the counter
    // wraps to 1.
    if (processBarValue_ <= 9)
        segments_[std::size_t(processBarValue_ - 1)]->setVisible(true);
    else
        for (auto* segment : segments_) segment->setVisible(false);
    processBarValue_ = processBarValue_ + 1 > 10 ? 1 : processBarValue_ + 1;
}

}  // namespace glimora
