/*
 * Builds a frameless tool window: a one-pixel styled border around a column holding a fixed-height
 * title strip (caption and close button) and a stretching body. Left presses on the window's
 * background, and presses on the strip caught by an event filter, both call startMove, which hands
 * the drag to the window system. The close button calls close, and closeEvent runs the base
 * handling before emitting closed.
 */
#include "app/widgets/ToolWindowFrame.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace glimora {

namespace {
constexpr int TitleStripHeight = 26;

// Qt style sheets write a namespace's :: as --, hence the class selector's form.
const char* kFrameStyle = R"(
glimora--ToolWindowFrame { background: #1B1B1B; border: 1px solid #4A4A4A; }
QWidget#toolTitleStrip { background: #262626; }
QWidget#toolTitleStrip QLabel { color: #E0E0E0; font-weight: bold; }
QToolButton#toolCloseButton { background: transparent; color: #C8C8C8; border: none; padding: 0 6px; }
QToolButton#toolCloseButton:hover { color: white; background: #8A2A2A; }
)";
}  // namespace

ToolWindowFrame::ToolWindowFrame(const QString& caption, QSize size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    // Without this attribute, a plain QWidget subclass would not paint the style sheet's
    // background and border.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kFrameStyle);
    setWindowTitle(caption);
    setFixedSize(size);

    auto* column = new QVBoxLayout(this);
    // The one-pixel margins keep the children off the border drawn by the style sheet.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    titleStrip_ = new QWidget(this);
    titleStrip_->setObjectName("toolTitleStrip");
    titleStrip_->setAttribute(Qt::WA_StyledBackground);
    titleStrip_->setFixedHeight(TitleStripHeight);
    // The filter sees presses aimed at the strip; the close button handles its own clicks.
    titleStrip_->installEventFilter(this);
    auto* row = new QHBoxLayout(titleStrip_);
    row->setContentsMargins(8, 0, 0, 0);
    auto* title = new QLabel(caption, titleStrip_);
    title->setObjectName("toolTitle");
    row->addWidget(title, 1);
    auto* closeButton = new QToolButton(titleStrip_);
    closeButton->setObjectName("toolCloseButton");
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(tr("Close"));
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    row->addWidget(closeButton);
    column->addWidget(titleStrip_);

    body_ = new QWidget(this);
    body_->setObjectName("toolBody");
    column->addWidget(body_, 1);
}

void ToolWindowFrame::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

void ToolWindowFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) startMove();
}

bool ToolWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleStrip_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        startMove();
        // Returning true consumes the press, so nothing else handles it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// startSystemMove returns false where it is unsupported; the result is ignored, so a press there
// simply does nothing.
void ToolWindowFrame::startMove() {
    // Platforms without a window manager's move (offscreen) refuse it.
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
}

}  // namespace glimora
