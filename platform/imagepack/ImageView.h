#pragma once
// The layered view: an ordered list of layers (0 at the bottom), one of
// them current, a background colour and the IO parameters of the view.
// Processing steps act on the current layer; saving writes it (or, for
// PSD, every layer).
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "IOParams.h"
#include "ResampleFilter.h"

namespace imagepack {

// How a layer combines with the layers below it when merged.
enum TBlendOperation {
    ielNormal,
    ielOverlay,
    ielXFader,
    ielScreen,
    ielMIN,
    ielExclusion,
    ielDiv,
    ielLuminosity,
    ielSaturation,
    ielColor,
    ielSoftLight
};

struct TImageLayer {
    TBitmap bitmap;
    std::string name;
    bool visible = true;
    double opacity = 1.0;        // 0..1
    int32_t transparency = 255;  // 0 (invisible) .. 255 (opaque)
    TBlendOperation operation = ielNormal;
    int64_t posX = 0, posY = 0;  // top-left corner over layer 0
    bool cropped = false;        // drawn only where the layer below is
    TResampleFilter drawingFilter = rfNone;
};

class TImageView {
public:
    // One empty layer, current; black background.
    TImageView();

    int layerCount() const { return int(layers_.size()); }
    // Throws EImageError for an index outside 0..layerCount()-1.
    TImageLayer& layer(int index);
    const TImageLayer& layer(int index) const;

    int currentLayerIndex() const { return current_; }
    void setCurrentLayer(int index);
    TImageLayer& currentLayer() { return layers_[std::size_t(current_)]; }
    const TImageLayer& currentLayer() const { return layers_[std::size_t(current_)]; }
    // The current layer's bitmap.
    TBitmap& bitmap() { return currentLayer().bitmap; }
    const TBitmap& bitmap() const { return currentLayer().bitmap; }

    // A new layer on top, as large as the current one, black, opacity 1,
    // transparency 255, normal blend at (0, 0); it becomes current.
    // Returns its index.
    int addLayer();
    // Removes the layer; the last remaining layer cannot be removed. The
    // current index follows its layer, or the one below a removed current.
    void removeLayer(int index);
    // Moves the layer to the new index, shifting the others.
    void moveLayer(int fromIndex, int toIndex);
    // Whole-layer assignment: bitmap and every property.
    void copyLayer(int fromIndex, int toIndex);
    void assignLayer(int toIndex, const TImageLayer& source);

    TRGB background() const { return background_; }
    void setBackground(TRGB colour) { background_ = colour; }

    // Composes the layer's alpha onto the background colour and drops the
    // alpha plane; a layer without alpha is left alone.
    void mergeAlphaToBackground(int index);

    // Merges the upper layer into the lower one by its opacity,
    // transparency, position and blend operation; the upper layer stays.
    // (The blend arithmetic lives in LayerMerge.cpp.)
    void mergeLayers(int lowerIndex, int upperIndex);

    TIOParams& params() { return params_; }
    const TIOParams& params() const { return params_; }

    // File input and output through the view's parameters (ImageViewIO.cpp).
    // Loads into the current layer's bitmap; the format comes from the
    // content. The layer's position is reset to (0, 0).
    void loadFromFile(const std::string& path);
    // Writes the current layer in the format its extension names.
    void saveToFile(const std::string& path);
    void saveToFileJpeg(const std::string& path);
    void saveToFileTiff(const std::string& path);
    void saveToFilePng(const std::string& path);
    void saveToFileBMP(const std::string& path);
    // Every layer, with names, visibility, positions and alpha.
    void saveToFilePSD(const std::string& path);

private:
    void checkIndex(int index) const;

    std::vector<TImageLayer> layers_;
    int current_ = 0;
    TRGB background_{0, 0, 0};
    TIOParams params_;
};

}  // namespace imagepack
