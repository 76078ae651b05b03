#include "Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace imagepack {

namespace {

void checkSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0)
        throw EImageError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    // Divide rather than multiply so that huge sides cannot overflow.
    if (width != 0 && height > MaxBitmapPixels / width)
        throw EImageError("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than the supported maximum");
}

constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t LargePlane = 4 * HugePage;  // planes from here on are kept for reuse

std::size_t roundedToHugePages(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

// Freed large planes, kept for the next plane of the same size. A photo's
// road makes and drops work layers of the photo's size again and again,
// and every fresh plane makes the kernel fault in and clear each of its
// pages: more work than most steps that use it. A plane of another size
// first releases everything kept, so the process never holds more memory
// than it held while the kept planes were in use.
class TPlaneCache {
public:
    void* take(std::size_t rounded) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i)
            if (kept_[i].bytes == rounded) {
                void* p = kept_[i].data;
                kept_[i] = kept_[--count_];
                return p;
            }
        releaseAllLocked();
        return nullptr;
    }
    bool keep(void* p, std::size_t rounded) {
        std::lock_guard lock(mutex_);
        if (count_ == kept_.size()) return false;
        kept_[count_++] = {p, rounded};
        return true;
    }

private:
    struct TKept {
        void* data;
        std::size_t bytes;
    };
    void releaseAllLocked() {
        for (std::size_t i = 0; i < count_; ++i) std::free(kept_[i].data);
        count_ = 0;
    }
    std::mutex mutex_;
    std::array<TKept, 3> kept_{};
    std::size_t count_ = 0;
};

// Never destroyed: bitmaps with static storage may be freed after every
// other static object is gone.
TPlaneCache& planeCache() {
    static TPlaneCache* cache = new TPlaneCache;
    return *cache;
}

}  // namespace

void* TPixelAllocatorBase::allocateBytes(std::size_t bytes) {
    if (bytes >= LargePlane) {
        const std::size_t rounded = roundedToHugePages(bytes);
        if (void* p = planeCache().take(rounded)) return p;
        if (void* p = std::aligned_alloc(HugePage, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
            return p;
        }
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}

void TPixelAllocatorBase::releaseBytes(void* p, std::size_t bytes) noexcept {
    if (p && bytes >= LargePlane && planeCache().keep(p, roundedToHugePages(bytes))) return;
    std::free(p);
}

TBitmap::TBitmap(int64_t width, int64_t height) { allocate(width, height); }

namespace {

// Bytes copied per band: large enough that a band outweighs handing it to a
// thread, small enough that a photo has bands for every thread.
constexpr std::size_t CopyBand = std::size_t(1) << 20;

// Copies a plane into one of the same size.
void copyPlaneBytes(const TPixelVector& from, TPixelVector& to) {
    const std::size_t bytes = from.size();
    const int64_t bands = int64_t((bytes + CopyBand - 1) / CopyBand);
    const uint8_t* source = from.data();
    uint8_t* target = to.data();
#pragma omp parallel for schedule(static) if (bands > 1)
    for (int64_t band = 0; band < bands; ++band) {
        const std::size_t start = std::size_t(band) * CopyBand;
        std::memcpy(target + start, source + start, std::min(CopyBand, bytes - start));
    }
}

// A plane of the given size whose bytes are set by the caller.
TPixelVector unwrittenPlane(std::size_t bytes) {
    TPixelVector plane;
    plane.resize(bytes);
    return plane;
}

}  // namespace

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_), height_(other.height_), rgb_(unwrittenPlane(other.rgb_.size())),
      alpha_(unwrittenPlane(other.alpha_.size())) {
    copyPlaneBytes(other.rgb_, rgb_);
    copyPlaneBytes(other.alpha_, alpha_);
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    if (rgb_.size() != other.rgb_.size() || alpha_.size() != other.alpha_.size()) {
        // Another size: a fresh copy, so a failed allocation leaves this one whole.
        TBitmap copy(other);
        *this = std::move(copy);
        return *this;
    }
    copyPlaneBytes(other.rgb_, rgb_);
    copyPlaneBytes(other.alpha_, alpha_);
    width_ = other.width_;
    height_ = other.height_;
    return *this;
}

void TBitmap::allocate(int64_t width, int64_t height) {
    checkSize(width, height);
    TPixelVector fresh(std::size_t(width) * std::size_t(height) * 3, 0);
    rgb_.swap(fresh);
    alpha_.clear();
    alpha_.shrink_to_fit();
    width_ = width;
    height_ = height;
}

void TBitmap::allocateUninitialized(int64_t width, int64_t height) {
    checkSize(width, height);
    TPixelVector fresh(std::size_t(width) * std::size_t(height) * 3);
    rgb_.swap(fresh);
    alpha_.clear();
    alpha_.shrink_to_fit();
    width_ = width;
    height_ = height;
}

void TBitmap::clear() {
    rgb_.clear();
    rgb_.shrink_to_fit();
    alpha_.clear();
    alpha_.shrink_to_fit();
    width_ = height_ = 0;
}

TRGB TBitmap::pixel(int64_t x, int64_t y) const {
    const uint8_t* p = scanline(y) + x * 3;
    return TRGB{p[0], p[1], p[2]};
}

void TBitmap::setPixel(int64_t x, int64_t y, TRGB c) {
    uint8_t* p = scanline(y) + x * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void TBitmap::fill(TRGB c) {
    if (c.r == c.g && c.g == c.b) {
        std::fill(rgb_.begin(), rgb_.end(), c.r);
        return;
    }
    const std::size_t n = rgb_.size();
    uint8_t* d = rgb_.data();
    for (std::size_t i = 0; i < n; i += 3) {
        d[i] = c.r;
        d[i + 1] = c.g;
        d[i + 2] = c.b;
    }
}

void TBitmap::addAlpha(uint8_t fill) {
    alpha_.assign(std::size_t(width_) * std::size_t(height_), fill);
}

void TBitmap::addAlphaUninitialized() {
    TPixelVector fresh(std::size_t(width_) * std::size_t(height_));
    alpha_.swap(fresh);
}

}  // namespace imagepack
