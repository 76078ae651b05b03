/*
 * Paints the label's text with the same QTextLayout settings that heightForWidth measures with, so
 * the height the window gives the line matches what is drawn; QLabel's own painting is replaced.
 */
#include "updater/StatusLine.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // No glyph touches the line's edges, where a cut one would.
    setContentsMargins(2, 2, 2, 2);
}

qreal TStatusLine::layOut(QTextLayout& layout, qreal width) const {
    QTextOption option(Qt::AlignHCenter);
    // Breaks inside a word only when the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line goes below the previous one; the sum is the text's height.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int TStatusLine::heightForWidth(int width) const {
    QTextLayout layout(text());
    const QMargins margins = contentsMargins();
    // Margins come off the width before layout and go back onto the rounded-up height.
    return int(std::ceil(layOut(layout, width - margins.left() - margins.right()))) + margins.top() +
           margins.bottom();
}

void TStatusLine::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    QTextLayout layout(text());
    const qreal height = layOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // In the middle of the line's area; from its top when the area is smaller.
    layout.draw(&painter, QPointF(area.left(), area.top() + std::max<qreal>(0, (area.height() - height) / 2)));
}
