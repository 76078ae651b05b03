/*
 * Fits a photo inside the canvas less its margin, keeping its aspect, and draws it there.
 * fitOnCanvas checks the canvas and computes a centred placement. placeOnCanvas calls it,
 * resamples the photo to exactly that size, and copies the rows into a canvas already filled with
 * the background colour. canvasColour turns a setting text into that colour.
 */
#include "platform/siblings/CanvasLayout.h"

#include <algorithm>

#include "platform/imagepack/Resample.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace standins {

namespace {

constexpr int32_t MaxCanvasSide = 30000;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

TPlacement fitOnCanvas(const TCanvasSettings& canvas, int64_t photoWidth, int64_t photoHeight) {
    const int64_t innerWidth = int64_t(canvas.width) - 2 * int64_t(canvas.margin);
    const int64_t innerHeight = int64_t(canvas.height) - 2 * int64_t(canvas.margin);
    // Sizes are widened to 64 bits before the margin is doubled. For example, 800x600 with margin
    // 400 leaves an inner width of 0 and throws.
    if (canvas.margin < 0 || innerWidth < 1 || innerHeight < 1 || canvas.width > MaxCanvasSide ||
        canvas.height > MaxCanvasSide || photoWidth < 1 || photoHeight < 1)
        throw rtl::EConvertError("Canvas " + rtl::IntToStr(canvas.width) + "x" + rtl::IntToStr(canvas.height) +
                                 " with margin " + rtl::IntToStr(canvas.margin) + " cannot hold a photo");
    // The two products compare the photo's aspect with the inner area's without dividing. For
    // example, 800x600 with margin 10 gives 780x580; a 4000x3000 photo gives 2,320,000 <
    // 2,340,000, so height limits: 580 tall, 773 wide.
    TPlacement place;
    // The side that limits the fit takes the inner size exactly.
    if (photoWidth * innerHeight >= photoHeight * innerWidth) {
        place.width = innerWidth;
        // The floor of 1 keeps a very flat photo at least one pixel tall.
        place.height = std::max<int64_t>(1, rtl::roundHalfEven(photoHeight * innerWidth, photoWidth));
    } else {
        place.height = innerHeight;
        place.width = std::max<int64_t>(1, rtl::roundHalfEven(photoWidth * innerHeight, photoHeight));
    }
    // Integer halving puts an odd leftover pixel on the right or bottom: 800-773=27 gives x 13,
    // and (600-580)/2 gives y 10.
    place.x = (int64_t(canvas.width) - place.width) / 2;
    place.y = (int64_t(canvas.height) - place.height) / 2;
    return place;
}

imagepack::TRGB canvasColour(const std::string& text) {
    const std::string word = rtl::Trim(text);
    if (rtl::SameText(word, "white")) return {255, 255, 255};
    if (rtl::SameText(word, "black")) return {0, 0, 0};
    if (word.size() == 7 && word[0] == '#') {
        int v[6];
        bool ok = true;
        // Once a digit fails, ok stays false and later digits are not read. For example, "#FF8000"
        // gives 255, 128, 0.
        for (int i = 0; i < 6; ++i) ok = ok && (v[i] = hexDigit(word[std::size_t(i) + 1])) >= 0;
        if (ok) return {uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
    }
    throw rtl::EConvertError("'" + word + "' is not a canvas colour");
}

imagepack::TBitmap placeOnCanvas(const imagepack::TBitmap& photo, const TCanvasSettings& canvas) {
    const TPlacement place = fitOnCanvas(canvas, photo.width(), photo.height());
    imagepack::TBitmap scaled;
    imagepack::resampleTo(photo, scaled, place.width, place.height, imagepack::rfLanczos3);
    imagepack::TBitmap out(canvas.width, canvas.height);
    out.fill(canvas.colour);
    for (int64_t y = 0; y < place.height; ++y)
        std::copy_n(scaled.scanline(y), scaled.rowBytes(), out.scanline(place.y + y) + 3 * place.x);
    return out;
}

}  // namespace standins
