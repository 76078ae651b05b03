#pragma once
// The loupe's zoom rules and what it needs of the main window's two views.
#include <string>

namespace glimora {

// The zoom of both photo views as the loupe and the zoom shortcut set it.
class IviewsZoom {
public:
    virtual ~IviewsZoom() = default;
    virtual double editedViewZoom() const = 0;
    // Both views to one zoom in percent, to 100 % (truesize), or to fit.
    virtual void setViewsZoom(int zoom, bool truesize, bool setfit) = 0;
    // Both views fit their photos once and then stay at the zoom that gave,
    // without following later resizes.
    virtual void fitViewsOnce() = 0;
};

// The slider's range; no zoom outside it reaches the views.
inline constexpr int loupeMinimumZoom = 1;
inline constexpr int loupeMaximumZoom = 4000;
inline constexpr int loupeZoomStep = 25;

int clampLoupeZoom(int zoom);
// The caption's text after its word: " :: [" + zoom + " %]".
std::string loupeZoomCaptionSuffix(int zoom);

}  // namespace glimora
