#pragma once
// The busy sign of long steps: a text and nine segments that fill one by
// one every 150 ms and then clear.
#include <QFrame>
#include <QTimer>

#include <array>
#include <string>

class QLabel;

namespace glimora {

// The text shown for a status key (the keys themselves are fixed English).
QString statusDisplayText(const std::string& statusKey);

class StatusBox : public QFrame {
    Q_OBJECT
public:
    explicit StatusBox(QWidget* parent = nullptr);

    // Shows the text of the key and starts the animation (a running one
    // goes on).
    void showStatus(const std::string& statusKey);
    void hideStatus();
    // Adds, for as long as the box lives, the line saying that the window
    // closes once the running step ends; shows the box if it was hidden.
    void showClosingNotice();
    QString text() const;
    bool animating() const { return timer_.isActive(); }
    int processBarValue() const { return processBarValue_; }
    int visibleSegments() const;
    // One step: segments 1..9 appear in turn, the tenth step clears them.
    void advanceProcessingAnimation();

private:
    QLabel* text_;
    QLabel* closingNotice_;
    std::array<QFrame*, 9> segments_{};
    QTimer timer_;
    int processBarValue_ = 1;
};

}  // namespace glimora
