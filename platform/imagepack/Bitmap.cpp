#include "Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace

void* TPixelAllocatorBase::allocateBytes(std::size_t bytes) {
    if (bytes >= 4 * HugePage) {
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        if (void* p = std::aligned_alloc(HugePage, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
            return p;
        }
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}

void TPixelAllocatorBase::releaseBytes(void* p) noexcept { std::free(p); }

TBitmap::TBitmap(int64_t width, int64_t height) { allocate(width, height); }

void TBitmap::allocate(int64_t width, int64_t height) {
    checkSize(width, height);
    TPixelVector fresh(std::size_t(width) * std::size_t(height) * 3, 0);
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

}  // namespace imagepack
