#include "Thumbnail.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <exiv2/exif.hpp>

#include "Codecs.h"
#include "Metadata.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

namespace {

struct TTap {
    int64_t first;               // first source index
    std::vector<float> weights;  // normalised
};

// Triangle-filter taps for one axis: each output sample averages the source
// samples under a tent as wide as the reduction factor.
std::vector<TTap> triangleTaps(int64_t sourceSize, int64_t targetSize) {
    const double scale = double(targetSize) / double(sourceSize);
    const double support = std::max(1.0, 1.0 / scale);
    std::vector<TTap> taps(static_cast<std::size_t>(targetSize));
    for (int64_t i = 0; i < targetSize; ++i) {
        const double centre = (double(i) + 0.5) / scale - 0.5;
        const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(centre - support)) + 1);
        const int64_t hi = std::min<int64_t>(sourceSize - 1, int64_t(std::ceil(centre + support)) - 1);
        TTap& tap = taps[std::size_t(i)];
        tap.first = lo;
        double sum = 0;
        for (int64_t s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs(double(s) - centre) / support);
            tap.weights.push_back(float(w));
            sum += w;
        }
        if (tap.weights.empty() || sum <= 0) {  // degenerate: nearest sample
            tap.first = std::clamp<int64_t>(int64_t(std::floor(centre + 0.5)), 0, sourceSize - 1);
            tap.weights.assign(1, 1.0f);
            sum = 1;
        }
        for (float& w : tap.weights) w = float(w / sum);
    }
    return taps;
}

}  // namespace

TBitmap makeThumbnailBitmap(const TBitmap& source, int32_t maxSide) {
    const int64_t w = source.width(), h = source.height();
    if (source.empty()) return TBitmap();
    if (w <= maxSide && h <= maxSide) {
        TBitmap copy = source;
        copy.removeAlpha();
        return copy;
    }
    // The longer side becomes maxSide exactly; the other keeps the aspect.
    const int64_t tw = w >= h ? maxSide : std::max<int64_t>(1, rtl::roundHalfEven(int64_t(maxSide) * w, h));
    const int64_t th = h > w ? maxSide : std::max<int64_t>(1, rtl::roundHalfEven(int64_t(maxSide) * h, w));
    const std::vector<TTap> xTaps = triangleTaps(w, tw), yTaps = triangleTaps(h, th);

    // Vertical pass into floats, then horizontal pass into bytes. Every
    // sample sums its taps in their order; the vertical pass runs that sum
    // for a whole row at once (vectorised across the row), and starts it
    // with the first tap's product rather than 0 + that product, which is
    // the same float (no product is -0), so the rows need no clearing.
    const std::size_t rowFloats = std::size_t(w) * 3;
    const std::unique_ptr<float[]> columns(new float[rowFloats * std::size_t(th)]);
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < th; ++y) {
        float* row = columns.get() + std::size_t(y) * rowFloats;
        const TTap& tap = yTaps[std::size_t(y)];
        const uint8_t* first = source.scanline(tap.first);
        const float w0 = tap.weights[0];
#pragma omp simd
        for (std::size_t i = 0; i < rowFloats; ++i) row[i] = w0 * float(first[i]);
        for (std::size_t k = 1; k < tap.weights.size(); ++k) {
            const uint8_t* s = source.scanline(tap.first + int64_t(k));
            const float wk = tap.weights[k];
#pragma omp simd
            for (std::size_t i = 0; i < rowFloats; ++i) row[i] += wk * float(s[i]);
        }
    }
    TBitmap out(tw, th);
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < th; ++y) {
        const float* row = columns.get() + std::size_t(y) * rowFloats;
        uint8_t* d = out.scanline(y);
        for (int64_t x = 0; x < tw; ++x) {
            const TTap& tap = xTaps[std::size_t(x)];
            float acc[3] = {0, 0, 0};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float* s = row + (tap.first + int64_t(k)) * 3;
                for (int c = 0; c < 3; ++c) acc[c] += tap.weights[k] * s[c];
            }
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = uint8_t(std::clamp<int64_t>(rtl::roundHalfEven(double(acc[c])), 0, 255));
        }
    }
    return out;
}

void updateExifThumbnail(const TBitmap& source, TIOParams& params) {
    initialiseMetadataLibrary();
    const TBitmap small = makeThumbnailBitmap(source, 160);
    Exiv2::ExifThumb thumb(params.exif);
    thumb.erase();
    if (small.empty()) return;
    const std::vector<uint8_t> jpeg = codec::encodeJpegToMemory(small, 90);
    thumb.setJpegThumbnail(jpeg.data(), long(jpeg.size()), Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
}

}  // namespace imagepack
