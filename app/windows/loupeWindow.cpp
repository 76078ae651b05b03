/*
 * Builds the loupe window: a navigator, a zoom slider with step buttons, and fit and preset
 * buttons. Each control acts on both views through IviewsZoom. Zoom changes go through setZoom,
 * which clamps the value, sets it on the views and reads the edited view's zoom back, rounded,
 * into the slider and caption. The navigator follows the edited view only while the loupe is
 * shown: showEvent attaches it, hideEvent detaches it, and setEditedView re-attaches only a
 * navigator that was already attached.
 */
#include "app/windows/loupeWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ExclusiveTask.h"
#include "app/widgets/ControlLooks.h"
#include "app/widgets/NavigatorView.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

// Fixed size of the navigator; it is centred in the column.
constexpr QSize navigatorSize{278, 145};

const char* kStyle = R"(
QWidget#toolBody QLabel { color: #C8C8C8; }
QPushButton, QToolButton { background: #353535; color: #D8D8D8; border: 1px solid #4A4A4A; border-radius: 3px; padding: 3px 8px; }
QToolButton { font-weight: bold; padding: 0 6px; }
)";

}  // namespace

TloupeWindow::TloupeWindow(IviewsZoom& views, QWidget* parent)
    : ToolWindowFrame(tr("Loupe"), windowSize, parent), views_(views) {
    setObjectName("loupeWindow");
    body()->setStyleSheet(withControlLooks(kStyle));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(5, 4, 5, 6);
    column->setSpacing(4);

    caption_ = new QLabel(body());
    caption_->setObjectName("zoomCaption");
    column->addWidget(caption_);
    navigator_ = new NavigatorView(body());
    navigator_->setObjectName("navigator");
    navigator_->setFixedSize(navigatorSize);
    column->addWidget(navigator_, 0, Qt::AlignHCenter);

    auto* sliderRow = new QHBoxLayout;
    zoomOut_ = new QToolButton(body());
    zoomOut_->setObjectName("zoomOut");
    zoomOut_->setText(QStringLiteral("\u2212"));
    zoomOut_->setToolTip(tr("Zoom out"));
    navTrack_ = new QSlider(Qt::Horizontal, body());
    navTrack_->setObjectName("navTrack");
    // The slider spans exactly the clamp's range, so a value taken from it reaches the views
    // unchanged.
    navTrack_->setRange(loupeMinimumZoom, loupeMaximumZoom);
    navTrack_->setValue(loupeMinimumZoom);
    zoomIn_ = new QToolButton(body());
    zoomIn_->setObjectName("zoomIn");
    zoomIn_->setText(QStringLiteral("+"));
    zoomIn_->setToolTip(tr("Zoom in"));
    sliderRow->addWidget(zoomOut_);
    sliderRow->addWidget(navTrack_, 1);
    sliderRow->addWidget(zoomIn_);
    column->addLayout(sliderRow);

    auto* buttons = new QHBoxLayout;
    fitButton_ = new QPushButton(tr("Fit"), body());
    oneToThree_ = new QPushButton(QStringLiteral("1:3"), body());
    oneToTwo_ = new QPushButton(QStringLiteral("1:2"), body());
    oneToOne_ = new QPushButton(QStringLiteral("1:1"), body());
    for (QPushButton* button : {fitButton_, oneToThree_, oneToTwo_, oneToOne_}) buttons->addWidget(button);
    column->addLayout(buttons);
    // A placeholder until showEvent writes the edited view's real zoom.
    setCaption(100);

    // The slider zooms only when its thumb is let go; moving it otherwise
    // changes only the slider.
    connect(navTrack_, &QSlider::sliderReleased, this, [this] {
        runGuarded("loupe slider", [this] {
            const int zoom = navTrack_->value();
            setZoom(zoom);
            // This overwrites the caption that setZoom's read-back wrote, so the caption shows the
            // number the slider was let go at, even where the view's rounded zoom differs.
            setCaption(zoom);
        });
    });
    connect(fitButton_, &QPushButton::clicked, this, [this] {
        runGuarded("loupe fit", [this] {
            views_.fitViewsOnce();
            // Shows whatever zoom the fit produced.
            showEditedZoom();
        });
    });
    // The 1:3 and 1:2 presets send 33 and 50; their captions come from the views' read-back.
    connect(oneToThree_, &QPushButton::clicked, this, [this] { runGuarded("loupe 1:3", [this] { setZoom(33); }); });
    connect(oneToTwo_, &QPushButton::clicked, this, [this] { runGuarded("loupe 1:2", [this] { setZoom(50); }); });
    connect(oneToOne_, &QPushButton::clicked, this, [this] {
        runGuarded("loupe 1:1", [this] {
            setZoom(100);
            // After the read-back, the caption is set to 100 again for 1:1.
            setCaption(100);
        });
    });
    connect(zoomIn_, &QToolButton::clicked, this, [this] {
        // Steps from the edited view's rounded zoom, not from the slider. A step past the limits
        // is clamped in setZoom, so at the maximum the zoom stays where it is.
        runGuarded("loupe zoom in", [this] { setZoom(editedZoomRounded() + loupeZoomStep); });
    });
    connect(zoomOut_, &QToolButton::clicked, this, [this] {
        runGuarded("loupe zoom out", [this] { setZoom(editedZoomRounded() - loupeZoomStep); });
    });
}

void TloupeWindow::setEditedView(PhotoView* view) {
    // Whether the navigator is attached is read before the view is replaced. A shown loupe moves
    // to the new view; a hidden one only stores it for showEvent.
    const bool attached = navigator_->view() != nullptr;
    editedView_ = view;
    if (attached) attachNavigator();
}

void TloupeWindow::attachNavigator() { navigator_->attachTo(editedView_); }
void TloupeWindow::detachNavigator() { navigator_->detach(); }
void TloupeWindow::clearNavigator() { navigator_->clear(); }

// Half-even rounding: 32.5 gives 32 and 33.5 gives 34.
int TloupeWindow::editedZoomRounded() const { return int(rtl::roundHalfEven(views_.editedViewZoom())); }

void TloupeWindow::setZoom(int zoom) {
    // Neither true size nor fit: a plain zoom, clamped to the loupe's limits.
    views_.setViewsZoom(clampLoupeZoom(zoom), false, false);
    showEditedZoom();
}

void TloupeWindow::showEditedZoom() { showZoom(editedZoomRounded()); }

void TloupeWindow::showZoom(int zoom) {
    // While the program moves the slider, the slider emits no signals.
    const QSignalBlocker block(navTrack_);
    navTrack_->setValue(zoom);
    setCaption(zoom);
}

void TloupeWindow::setCaption(int zoom) {
    // The caption is "Zoom" followed by the suffix that loupeZoomCaptionSuffix builds for this
    // zoom.
    caption_->setText(tr("Zoom") + QString::fromStdString(loupeZoomCaptionSuffix(zoom)));
}

QString TloupeWindow::zoomCaption() const { return caption_->text(); }

void TloupeWindow::showEvent(QShowEvent* event) {
    ToolWindowFrame::showEvent(event);
    // The navigator takes up the view at each showing, then slider and caption catch up with a
    // zoom set while the loupe was hidden.
    attachNavigator();
    showEditedZoom();
}

void TloupeWindow::hideEvent(QHideEvent* event) {
    ToolWindowFrame::hideEvent(event);
    // A hidden loupe stops following the edited view.
    detachNavigator();
}

}  // namespace glimora
