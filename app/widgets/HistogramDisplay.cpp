#include "app/widgets/HistogramDisplay.h"

#include <QPainter>

#include <algorithm>

namespace glimora {

HistogramDisplay::HistogramDisplay(QWidget* parent) : QWidget(parent) {}

void HistogramDisplay::setCounts(std::span<const uint32_t> counts) {
    counts_.assign(counts.begin(), counts.end());
    update();
}

void HistogramDisplay::setLineColor(QColor color) {
    lineColor_ = color;
    update();
}

void HistogramDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(backgroundColor));
    if (counts_.empty()) return;
    const uint32_t highest = *std::max_element(counts_.begin(), counts_.end());
    if (highest == 0) return;
    const double binWidth = double(width()) / double(counts_.size());
    const int h = height();
    // Each bin fills its columns from the bottom up to its share of the
    // highest count; a count above zero shows at least one pixel.
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] == 0) continue;
        const int barHeight = std::max(1, int(double(counts_[i]) / double(highest) * h + 0.5));
        const int left = int(i * binWidth);
        const int right = std::max(left + 1, int((i + 1) * binWidth));
        painter.fillRect(left, h - barHeight, right - left, barHeight, lineColor_);
    }
}

}  // namespace glimora
