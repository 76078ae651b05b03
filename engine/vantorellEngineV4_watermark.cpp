#include "engine/vantorellEngineV4_watermark.h"

#include <algorithm>

#include "engine/vantorellEngineV4.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/Geometry.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/LayerMerge.h"
#include "platform/imagepack/Resample.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

using imagepack::TBitmap;
using imagepack::TImageView;

namespace {

// Where a span lies along one side of the photo.
enum class TAlign { Start, Centre, End };

struct TPlace {
    const char* word;
    TAlign horizontal, vertical;
};

// East and west mirrored: the main program's buttons write them so.
constexpr TPlace Places[] = {
    {"NE", TAlign::Start, TAlign::Start},  {"N", TAlign::Centre, TAlign::Start},
    {"NW", TAlign::End, TAlign::Start},    {"E", TAlign::Start, TAlign::Centre},
    {"C", TAlign::Centre, TAlign::Centre}, {"W", TAlign::End, TAlign::Centre},
    {"SE", TAlign::Start, TAlign::End},    {"S", TAlign::Centre, TAlign::End},
    {"SW", TAlign::End, TAlign::End},
};

// Start of a span of `size` on a side of `whole`; the centre is
// whole/2 - size/2 rounded half-to-even, computed exactly.
int64_t placeOnSide(TAlign align, int64_t whole, int64_t size) {
    switch (align) {
        case TAlign::Start: return 0;
        case TAlign::Centre: return rtl::roundHalfEven(whole - size, int64_t(2));
        case TAlign::End: break;
    }
    return whole - size;
}

// Both temporary files of the tiled variant go on every exit path.
struct TTemporaryFiles {
    std::string input, result;
    ~TTemporaryFiles() {
        rtl::DeleteFile(input);
        rtl::DeleteFile(result);
    }
};

}  // namespace

TWatermarkPosition watermarkPosition(const std::string& word, int64_t photoWidth, int64_t photoHeight,
                                     int64_t width, int64_t height) {
    for (const TPlace& place : Places) {
        if (word != place.word) continue;
        return {placeOnSide(place.horizontal, photoWidth, width), placeOnSide(place.vertical, photoHeight, height)};
    }
    return {};
}

int32_t watermarkTransparency(int32_t opacityPercent) {
    const int64_t value = rtl::roundHalfEven(int64_t(opacityPercent) * 255, int64_t(100));
    return int32_t(std::clamp<int64_t>(value, 0, 255));
}

void fitWatermark(TBitmap& watermark, int64_t photoWidth, int64_t photoHeight, bool scale) {
    if (watermark.empty()) return;
    const imagepack::TRGB black{0, 0, 0};
    if (scale) {
        if (photoHeight < watermark.height()) imagepack::resample(watermark, -1, photoHeight, imagepack::rfBSpline);
        if (photoWidth < watermark.width()) imagepack::resample(watermark, photoWidth, -1, imagepack::rfBSpline);
        return;
    }
    if (photoHeight < watermark.height())
        imagepack::crop(watermark, 0, 0, watermark.width() - 1, photoHeight - 1, black);
    if (photoWidth < watermark.width())
        imagepack::crop(watermark, 0, 0, photoWidth - 1, watermark.height() - 1, black);
}

helpers::TCommandLine tiledWatermarkCommand(const std::string& compositePath, const std::string& watermarkImage,
                                            int32_t opacityPercent, const std::string& input,
                                            const std::string& result) {
    helpers::TCommandLine command;
    command.arg(compositePath);
    command.arg("-tile", " -tile");
    command.arg(watermarkImage);
    command.arg("-dissolve");
    command.arg(rtl::IntToStr(opacityPercent) + "%");
    command.arg(input);
    command.arg(result);
    return command;
}

// ---------------------------------------------------------------------
// The engine's watermark step.

void TVantorellEngine::applyWatermark() {
    if (!settings.addWatermark || !rtl::FileExists(settings.watermarkImage)) return;
    if (settings.watermarkTile)
        compositeTiledWatermark();
    else
        addPositionedWatermark();
}

void TVantorellEngine::addPositionedWatermark() {
    imageToProcess.setCurrentLayer(1);
    const int64_t photoWidth = imageToProcess.layer(1).bitmap.width();
    const int64_t photoHeight = imageToProcess.layer(1).bitmap.height();

    watermarktmp = std::make_unique<TImageView>();
    struct TRelease {
        std::unique_ptr<TImageView>& view;
        ~TRelease() { view.reset(); }
    } release{watermarktmp};

    const int layerIndex = imageToProcess.addLayer();
    try {
        watermarktmp->loadFromFile(settings.watermarkImage);
    } catch (const imagepack::EImageError&) {
        // Unreadable: the layer stays empty and the photo unchanged.
        watermarktmp->bitmap().clear();
    }
    fitWatermark(watermarktmp->layer(0).bitmap, photoWidth, photoHeight, settings.watermarkScale);
    imageToProcess.assignLayer(layerIndex, watermarktmp->layer(0));
    watermarktmp.reset();

    imagepack::TImageLayer& layer = imageToProcess.layer(layerIndex);
    layer.cropped = true;
    layer.drawingFilter = imagepack::rfBSpline;
    layer.transparency = watermarkTransparency(settings.watermarkOpacity);
    const TWatermarkPosition at = watermarkPosition(settings.watermarkPos, photoWidth, photoHeight,
                                                    layer.bitmap.width(), layer.bitmap.height());
    layer.posX = imageToProcess.layer(1).posX + at.left;
    layer.posY = imageToProcess.layer(1).posY + at.top;

    imagepack::mergeLayersRemovingUpper(imageToProcess, 1, layerIndex);
    imageToProcess.setCurrentLayer(1);
}

void TVantorellEngine::compositeTiledWatermark() {
    TTemporaryFiles files;
    files.input = helpers::GetUniqueTempFileNameExt(".bmp");
    files.result = helpers::GetUniqueTempFileNameExt(".bmp");

    // Written from the layer's bitmap, not through the view, so the view's
    // record of the opened file's type stays as it was.
    TBitmap& photo = imageToProcess.layer(1).bitmap;
    imagepack::saveBitmapFile(files.input, photo);

    // A relative name could start with "-" or a "format:" prefix, which
    // ImageMagick would read as an option or a coder; the absolute path of
    // the same file is only ever a file.
    const std::string& named = settings.watermarkImage;
    const std::string watermarkFile = named.starts_with('/') ? named : rtl::ExpandFileName(named);
    helpers::WinExecAndWait(tiledWatermarkCommand(utilProgram("composite"), watermarkFile, settings.watermarkOpacity,
                                                  files.input, files.result));

    // No result, or none the pack can read: the photo stays as it was.
    if (!rtl::FileExists(files.result)) return;
    TBitmap tiled;
    try {
        tiled = imagepack::loadBitmapFile(files.result);
    } catch (const imagepack::EImageError&) {
        return;
    }
    if (tiled.empty()) return;
    // ImageMagick may answer with an alpha channel the photo never had.
    if (!photo.hasAlpha()) tiled.removeAlpha();
    photo = std::move(tiled);
}

}  // namespace engine
