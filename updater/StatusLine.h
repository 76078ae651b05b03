#pragma once
// The window's status line: centred, bold, wrapped plain text. Lines
// break between words, and inside a word (a long path) only where the word
// alone is wider than the line, so no part of the text runs past the
// line's edges; heightForWidth() says how high the whole text is, so that
// the window can give it room.
#include <QLabel>

class QTextLayout;

class TStatusLine : public QLabel {
public:
    explicit TStatusLine(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of the width; the height of them all.
    qreal layOut(QTextLayout& layout, qreal width) const;
};
