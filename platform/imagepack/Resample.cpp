/*
 * Resizes 8-bit interleaved planes in two fixed-point passes. tapsFor turns a kernel into integer
 * weights for every output position along one axis; the row pass filters each source row
 * horizontally into an int16 buffer at 1/64 level, and the column pass filters that buffer
 * vertically into clamped bytes. TIntoPlane and TIntoSink give both passes the same row()/done()
 * pair, so output lands either in a target plane or, through a per-thread scratch row, in a
 * caller's sink. rfNone skips the kernels and copies nearest pixels, and resampleTo treats colour
 * and alpha as separate planes.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ParallelRows.h"
#include "platform/rtl/SysUtils.h"

namespace imagepack {

// The proportional side is the fixed side times the source ratio, rounded half-to-even. For
// example, 400 x 300 with width 200 and height -1 gives h = 200 * 300 / 400 = 150.
TBitmapSize resolveResampleSize(int64_t sourceWidth, int64_t sourceHeight, int64_t newWidth, int64_t newHeight) {
    auto fixed = [](int64_t requested, int64_t current) {
        if (requested == 0) return current;
        // A request of -5 becomes 5, while -1 passes through unchanged as the proportional marker.
        if (requested < -1) return -requested;
        return requested;  // positive, or -1 for proportional
    };
    int64_t w = fixed(newWidth, sourceWidth), h = fixed(newHeight, sourceHeight);
    if (w == -1 && h == -1) return {sourceWidth, sourceHeight};
    // When the other source side is 0, there is no ratio to follow, so the side keeps its source
    // size.
    if (w == -1) w = sourceHeight > 0 ? std::max<int64_t>(1, rtl::roundHalfEven(h * sourceWidth, sourceHeight)) : sourceWidth;
    if (h == -1) h = sourceWidth > 0 ? std::max<int64_t>(1, rtl::roundHalfEven(w * sourceHeight, sourceWidth)) : sourceHeight;
    return {w, h};
}

namespace {

// A flat 255 goes through the row pass as 255 << 14, leaves it as 16320 (255 * 64) in int16, and
// the column pass shifts the product by 20 bits back to 255.
constexpr int WeightBits = 14;           // filter weights sum to 1 << 14
constexpr int IntermediateBits = 6;      // between the passes: 1/64 level
constexpr int RowShift = WeightBits - IntermediateBits;
constexpr int ColumnShift = WeightBits + IntermediateBits;
// Chunk counts int32 sums, so one chunk of the accumulator is 8 KiB.
constexpr std::size_t Chunk = 2048;

// support is the kernel's half-width in source pixels at scale 1, and weight is evaluated at the
// distance from the sample centre.
struct TKernel {
    double support;
    double (*weight)(double);
};

double sinc(double x) {
    if (x == 0) return 1;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double triangle(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}
double hermite(double x) {
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
double bell(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}
double bspline(double x) {
    x = std::fabs(x);
    if (x < 1) return 2.0 / 3 - x * x + x * x * x / 2;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}
double cubic(double x, double b, double c) {  // the Mitchell-Netravali family
    x = std::fabs(x);
    if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2) return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
    return 0;
}
double mitchell(double x) { return cubic(x, 1.0 / 3, 1.0 / 3); }
double catmullRom(double x) { return cubic(x, 0, 0.5); }
double lanczos3(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

// rfNone never reaches this function from resampleRows; it falls back to the triangle only for
// completeness.
TKernel kernelOf(TResampleFilter filter) {
    switch (filter) {
        case rfHermite: return {1, hermite};
        case rfBell: return {1.5, bell};
        case rfBSpline: return {2, bspline};
        case rfLanczos3: return {3, lanczos3};
        case rfMitchell: return {2, mitchell};
        case rfBicubic: return {2, catmullRom};
        case rfNone:
        case rfTriangle:
        case rfFastLinear:
        case rfBilinear: break;
    }
    return {1, triangle};
}

// The source taps of every output position along one axis.
struct TTaps {
    std::vector<int64_t> first;   // first source index of output i
    std::vector<int32_t> count;   // taps of output i
    std::vector<int32_t> weight;  // width * stride weights, fixed point
    int32_t stride = 0;
};

// For example, shrinking 4 pixels to 2 with the triangle gives scale 0.5, stretch 2, support 2 and
// stride 6. Output 0 has centre 0.5 and spans j = -2..3; j = -1 folds onto pixel 0, giving weights
// 1, 0.75, 0.25 and 0 over a total of 2. In fixed point these become 8192, 6144, 2048 and 0, and
// the trailing zero is dropped, leaving 3 taps.
TTaps tapsFor(int64_t sourceSize, int64_t targetSize, const TKernel& kernel) {
    const double scale = double(targetSize) / double(sourceSize);
    const double stretch = scale < 1 ? 1 / scale : 1;  // widen when shrinking
    const double support = kernel.support * stretch;
    TTaps taps;
    // Any output spans at most hi - lo + 1 <= 2 * ceil(support) + 2 source indices, so this stride
    // holds every tap.
    taps.stride = int32_t(2 * std::ceil(support) + 2);
    taps.first.resize(std::size_t(targetSize));
    taps.count.resize(std::size_t(targetSize));
    taps.weight.assign(std::size_t(targetSize) * std::size_t(taps.stride), 0);
    std::vector<double> w(std::size_t(taps.stride));
    for (int64_t i = 0; i < targetSize; ++i) {
        const double centre = (double(i) + 0.5) / scale - 0.5;
        const int64_t lo = int64_t(std::floor(centre - support)), hi = int64_t(std::ceil(centre + support));
        const int64_t first = std::clamp<int64_t>(lo, 0, sourceSize - 1);
        const int64_t last = std::clamp<int64_t>(hi, 0, sourceSize - 1);
        const int32_t n = int32_t(last - first + 1);
        std::fill(w.begin(), w.end(), 0.0);
        double total = 0;
        for (int64_t j = lo; j <= hi; ++j) {
            const double v = kernel.weight((double(j) - centre) / stretch);
            // Taps beyond either edge add their weight to the edge pixel, which is how the edge
            // pixel repeats.
            w[std::size_t(std::clamp<int64_t>(j, 0, sourceSize - 1) - first)] += v;
            total += v;
        }
        if (total == 0) {  // cannot happen for these kernels; keep the nearest pixel
            w[std::size_t(std::clamp<int64_t>(rtl::roundHalfEven(centre), first, last) - first)] = total = 1;
        }
        int32_t* fixed = taps.weight.data() + std::size_t(i) * std::size_t(taps.stride);
        int32_t sum = 0, largest = 0;
        for (int32_t k = 0; k < n; ++k) {
            fixed[k] = int32_t(rtl::roundHalfEven(w[std::size_t(k)] / total * (1 << WeightBits)));
            sum += fixed[k];
            if (fixed[k] > fixed[largest]) largest = k;
        }
        // Giving the rounding remainder to the largest weight keeps a flat area exactly flat
        // through both passes.
        fixed[largest] += (1 << WeightBits) - sum;  // weights sum exactly to one
        // Drop zero taps at both ends: less work, same result.
        int32_t start = 0, end = n;
        while (start < end - 1 && fixed[start] == 0) ++start;
        while (end - 1 > start && fixed[end - 1] == 0) --end;
        if (start > 0)
            for (int32_t k = start; k < end; ++k) fixed[k - start] = fixed[k];
        taps.first[std::size_t(i)] = first + start;
        taps.count[std::size_t(i)] = end - start;
    }
    return taps;
}

// One plane of `channels` interleaved bytes a pixel.
struct TPlane {
    const uint8_t* data;
    int64_t width, height;
    int channels;
    // Rows are packed with no padding, width * channels bytes each.
    const uint8_t* row(int64_t y) const { return data + std::size_t(y) * std::size_t(width) * std::size_t(channels); }
};

// Where the finished rows go: straight into a target plane, or through a
// per-thread row buffer to a caller's sink.
struct TIntoPlane {
    uint8_t* target;
    std::size_t rowBytes;
    // The row already lives in the target, so done has nothing to do.
    uint8_t* row(int64_t y, uint8_t*) const { return target + std::size_t(y) * rowBytes; }
    void done(int64_t, const uint8_t*) const {}
};
struct TIntoSink {
    const TResampledRowSink& sink;
    // The scratch row is reused for the thread's next row, which is why the sink may only read it
    // during the call.
    uint8_t* row(int64_t, uint8_t* scratch) const { return scratch; }
    void done(int64_t y, const uint8_t* row) const { sink(y, row); }
};

template <typename TRows>
void resamplePlane(const TPlane& source, const TRows& rowsOut, int64_t targetWidth, int64_t targetHeight, const TKernel& kernel) {
    const int ch = source.channels;
    const TTaps columns = tapsFor(source.width, targetWidth, kernel);
    const TTaps rows = tapsFor(source.height, targetHeight, kernel);
    const std::size_t midRow = std::size_t(targetWidth) * std::size_t(ch);
    // The whole intermediate plane is held at once: source.height rows of targetWidth * channels
    // int16 values.
    std::vector<int16_t> mid(midRow * std::size_t(source.height));

    // The row pass loops over source rows and the column pass over target rows, so the taller of
    // the two decides.
    const bool parallel = worthParallel(targetWidth, std::max(source.height, targetHeight));
    // Rows: source.height rows of targetWidth pixels, 1/64 levels.
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        int16_t* out = mid.data() + std::size_t(y) * midRow;
        for (int64_t x = 0; x < targetWidth; ++x) {
            const int32_t* w = columns.weight.data() + std::size_t(x) * std::size_t(columns.stride);
            const uint8_t* p = in + columns.first[std::size_t(x)] * ch;
            const int32_t n = columns.count[std::size_t(x)];
            if (ch == 3) {  // the colour plane: three sums in one pass over the taps
                int32_t r = 0, g = 0, b = 0;
                for (int32_t k = 0; k < n; ++k, p += 3) {
                    r += w[k] * p[0];
                    g += w[k] * p[1];
                    b += w[k] * p[2];
                }
                // Adding half of 1 << RowShift before the shift rounds to the nearest 1/64 level
                // instead of truncating.
                out[3 * x] = int16_t((r + (1 << (RowShift - 1))) >> RowShift);
                out[3 * x + 1] = int16_t((g + (1 << (RowShift - 1))) >> RowShift);
                out[3 * x + 2] = int16_t((b + (1 << (RowShift - 1))) >> RowShift);
                continue;
            }
            // For the alpha plane that resampleTo passes, ch is 1, so the taps are adjacent bytes.
            int32_t acc = 0;
            for (int32_t k = 0; k < n; ++k) acc += w[k] * p[k];
            out[x] = int16_t((acc + (1 << (RowShift - 1))) >> RowShift);
        }
    }

    // Columns: into bytes, clamped (negative lobes overshoot).
#pragma omp parallel if (parallel)
    {
        // Each thread allocates its accumulator and scratch row once, not once per output row.
        std::vector<int32_t> acc(midRow);
        std::vector<uint8_t> scratch(midRow);
#pragma omp for schedule(static)
        for (int64_t y = 0; y < targetHeight; ++y) {
            const int32_t* w = rows.weight.data() + std::size_t(y) * std::size_t(rows.stride);
            const int64_t first = rows.first[std::size_t(y)];
            uint8_t* out = rowsOut.row(y, scratch.data());
            int32_t* a = acc.data();
            for (std::size_t c0 = 0; c0 < midRow; c0 += Chunk) {  // the sums of a chunk stay in cache
                const std::size_t c1 = std::min(midRow, c0 + Chunk);
                std::fill(a + c0, a + c1, 0);
                for (int32_t k = 0; k < rows.count[std::size_t(y)]; ++k) {
                    const int16_t* in = mid.data() + std::size_t(first + k) * midRow;
                    const int32_t wk = w[k];
#pragma omp simd
                    // Every tap row adds its weighted int16 values to the same chunk of sums
                    // before those sums are turned into bytes.
                    for (std::size_t i = c0; i < c1; ++i) a[i] += wk * in[i];
                }
#pragma omp simd
                // Kernels with negative lobes can push sums below 0 or above 255, and the clamp
                // catches both.
                for (std::size_t i = c0; i < c1; ++i)
                    out[i] = uint8_t(std::clamp((a[i] + (1 << (ColumnShift - 1))) >> ColumnShift, 0, 255));
            }
            rowsOut.done(y, out);
        }
    }
}

template <typename TRows>
void nearestPlane(const TPlane& source, const TRows& rowsOut, int64_t targetWidth, int64_t targetHeight) {
    const int ch = source.channels;
    // Centre-aligned: output x takes source floor((x + 0.5) * sw / tw).
    std::vector<int64_t> column(static_cast<std::size_t>(targetWidth));
    // With integer division, shrinking 4 to 2 picks columns 1 and 3, and enlarging 2 to 4 picks 0,
    // 0, 1 and 1.
    for (int64_t x = 0; x < targetWidth; ++x) column[std::size_t(x)] = (2 * x + 1) * source.width / (2 * targetWidth);
#pragma omp parallel if (worthParallel(targetWidth, targetHeight))
    {
        std::vector<uint8_t> scratch(std::size_t(targetWidth) * std::size_t(ch));
#pragma omp for schedule(static)
        for (int64_t y = 0; y < targetHeight; ++y) {
            // Rows are picked with the same centre-aligned rule as the columns.
            const uint8_t* in = source.row((2 * y + 1) * source.height / (2 * targetHeight));
            uint8_t* out = rowsOut.row(y, scratch.data());
            for (int64_t x = 0; x < targetWidth; ++x)
                for (int c = 0; c < ch; ++c) out[x * ch + c] = in[column[std::size_t(x)] * ch + c];
            rowsOut.done(y, out);
        }
    }
}

template <typename TRows>
void resampleRows(const TPlane& source, const TRows& rowsOut, int64_t targetWidth, int64_t targetHeight, TResampleFilter filter) {
    if (filter == rfNone)
        nearestPlane(source, rowsOut, targetWidth, targetHeight);
    else
        resamplePlane(source, rowsOut, targetWidth, targetHeight, kernelOf(filter));
}

// Target rows are packed tightly, targetWidth * channels bytes each.
void resampleInto(const TPlane& source, uint8_t* target, int64_t targetWidth, int64_t targetHeight, TResampleFilter filter) {
    resampleRows(source, TIntoPlane{target, std::size_t(targetWidth) * std::size_t(source.channels)}, targetWidth,
                 targetHeight, filter);
}

}  // namespace

void resampleTo(const TBitmap& source, TBitmap& target, int64_t newWidth, int64_t newHeight, TResampleFilter filter) {
    // In-place resizing goes through resample instead, which passes a separate output bitmap.
    if (&source == &target) throw EImageError("A bitmap cannot be resampled into itself");
    const TBitmapSize size = resolveResampleSize(source.width(), source.height(), newWidth, newHeight);
    // An empty source, or a size that works out unchanged, is assigned to target with no filtering
    // at all.
    if (source.empty() || (size.width == source.width() && size.height == source.height())) {
        target = source;
        return;
    }
    TBitmap out(size.width, size.height);
    resampleInto({source.data(), source.width(), source.height(), 3}, out.data(), size.width, size.height, filter);
    if (source.hasAlpha()) {
        // Alpha is added to the new bitmap first and then filled by the same filter as the colour
        // plane.
        out.addAlpha();
        resampleInto({source.alphaData(), source.width(), source.height(), 1}, out.alphaData(), size.width, size.height, filter);
    }
    target = std::move(out);
}

void resamplePlaneRows(const uint8_t* source, int64_t sourceWidth, int64_t sourceHeight, int channels,
                       int64_t targetWidth, int64_t targetHeight, TResampleFilter filter, const TResampledRowSink& sink) {
    // Sizes here are taken literally with no size convention, and invalid input returns without
    // ever calling the sink.
    if (channels < 1 || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
    const TPlane plane{source, sourceWidth, sourceHeight, channels};
    if (targetWidth == sourceWidth && targetHeight == sourceHeight) {
        // At the same size, the sink receives pointers into the source rows, in order, on the
        // calling thread.
        for (int64_t y = 0; y < sourceHeight; ++y) sink(y, plane.row(y));
        return;
    }
    resampleRows(plane, TIntoSink{sink}, targetWidth, targetHeight, filter);
}

void resample(TBitmap& bitmap, int64_t newWidth, int64_t newHeight, TResampleFilter filter) {
    const TBitmapSize size = resolveResampleSize(bitmap.width(), bitmap.height(), newWidth, newHeight);
    // This early return covers the cases where resampleTo would only assign the bitmap to itself.
    if (bitmap.empty() || (size.width == bitmap.width() && size.height == bitmap.height())) return;
    TBitmap out;
    resampleTo(bitmap, out, size.width, size.height, filter);
    bitmap = std::move(out);
}

}  // namespace imagepack
