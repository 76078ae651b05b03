#pragma once
// The loupe: a navigator showing the whole edited photo with the visible
// area framed, and zoom controls that set one zoom on both photo views
// through the main window (IviewsZoom). No zoom below 1 % or above
// 4000 % ever reaches the views.
#include "app/core/loupeZoom.h"
#include "app/widgets/ToolWindowFrame.h"

class QLabel;
class QSlider;
class QToolButton;
class QPushButton;

namespace glimora {

class NavigatorView;
class PhotoView;

class TloupeWindow : public ToolWindowFrame {
    Q_OBJECT
public:
    static constexpr QSize windowSize{289, 278};

    explicit TloupeWindow(IviewsZoom& views, QWidget* parent = nullptr);

    // The edited view the navigator follows while the loupe is shown.
    void setEditedView(PhotoView* view);
    NavigatorView* navigator() const { return navigator_; }
    void attachNavigator();
    // While a run rewrites the photo the navigator keeps showing it; a
    // photo closed or replaced leaves it empty.
    void detachNavigator();
    void clearNavigator();

    // Slider and caption show the zoom (the zoom shortcut's last step).
    void showZoom(int zoom);
    QString zoomCaption() const;
    QSlider* navTrack() const { return navTrack_; }

    // The controls, for tests.
    QPushButton* fitButton() const { return fitButton_; }
    QPushButton* oneToThreeButton() const { return oneToThree_; }
    QPushButton* oneToTwoButton() const { return oneToTwo_; }
    QPushButton* oneToOneButton() const { return oneToOne_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setZoom(int zoom);
    void showEditedZoom();
    void setCaption(int zoom);
    int editedZoomRounded() const;

    IviewsZoom& views_;
    PhotoView* editedView_ = nullptr;
    NavigatorView* navigator_ = nullptr;
    QLabel* caption_ = nullptr;
    QSlider* navTrack_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QPushButton* fitButton_ = nullptr;
    QPushButton* oneToThree_ = nullptr;
    QPushButton* oneToTwo_ = nullptr;
    QPushButton* oneToOne_ = nullptr;
};

}  // namespace glimora
