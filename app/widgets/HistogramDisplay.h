#pragma once
// One channel's histogram drawn as filled lines, one per bin, scaled to the
// highest count, on the grey the histogram windows always had.
#include <QColor>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

namespace glimora {

class HistogramDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb backgroundColor = 0xFFB8B8B8;

    explicit HistogramDisplay(QWidget* parent = nullptr);

    // The display keeps its own copy of the counts.
    void setCounts(std::span<const uint32_t> counts);
    const std::vector<uint32_t>& counts() const { return counts_; }
    void setLineColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint32_t> counts_;
    QColor lineColor_ = QColor(0x20, 0x20, 0x20);
};

}  // namespace glimora
