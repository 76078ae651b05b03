#pragma once
// The working bitmap: 8-bit RGB, interleaved, rows packed (3 * width bytes
// a row), with an optional 8-bit alpha plane (width bytes a row).
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "ImageError.h"

namespace imagepack {

// Pixel memory. Large planes are placed on huge pages where the system
// allows it: a fresh 24-megapixel plane otherwise costs tens of thousands
// of page faults, more than decoding it. Freed large planes are kept for
// the next plane of the same size (see Bitmap.cpp).
struct TPixelAllocatorBase {
    static void* allocateBytes(std::size_t bytes);
    static void releaseBytes(void* p, std::size_t bytes) noexcept;
};

template <typename T>
struct TPixelAllocator : TPixelAllocatorBase {
    using value_type = T;
    TPixelAllocator() = default;
    template <typename U>
    TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateBytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseBytes(p, n * sizeof(T)); }
    // Elements made without a value stay unwritten (default-initialised),
    // so a plane's pages are touched only where pixels are put; a value
    // given (TPixelVector(n, 0)) is written as usual.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) { return true; }
};

using TPixelVector = std::vector<uint8_t, TPixelAllocator<uint8_t>>;

// Photos larger than this are refused before any memory is taken.
inline constexpr int64_t MaxBitmapPixels = int64_t(1) << 30;  // about a gigapixel

struct TRGB {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const TRGB&, const TRGB&) = default;
};

class TBitmap {
public:
    TBitmap() = default;
    // Copies spread the pixels over the threads in fixed bands (a photo's
    // copy is otherwise bound to one core's memory bandwidth); a copy into
    // a bitmap of the same size reuses its memory.
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&&) = default;
    TBitmap& operator=(TBitmap&&) = default;
    // Black, no alpha. Throws imagepack::EImageError when the size is
    // negative or over MaxBitmapPixels.
    TBitmap(int64_t width, int64_t height);

    // Re-sizes to black pixels, alpha dropped.
    void allocate(int64_t width, int64_t height);
    // Re-sizes without writing the pixels, alpha dropped: their values are
    // undefined until set. For readers that write every row before the
    // bitmap is used: memory is touched only for rows that are decoded, so
    // a file whose header promises more than it holds costs what it holds.
    void allocateUninitialized(int64_t width, int64_t height);
    void clear();  // 0 x 0

    int64_t width() const { return width_; }
    int64_t height() const { return height_; }
    int64_t pixelCount() const { return width_ * height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t rowBytes() const { return std::size_t(width_) * 3; }

    uint8_t* scanline(int64_t y) { return rgb_.data() + std::size_t(y) * rowBytes(); }
    const uint8_t* scanline(int64_t y) const { return rgb_.data() + std::size_t(y) * rowBytes(); }
    uint8_t* data() { return rgb_.data(); }
    const uint8_t* data() const { return rgb_.data(); }

    TRGB pixel(int64_t x, int64_t y) const;
    void setPixel(int64_t x, int64_t y, TRGB c);
    void fill(TRGB c);

    bool hasAlpha() const { return !alpha_.empty(); }
    // Adds an alpha plane filled with the value (replaces an existing one).
    void addAlpha(uint8_t fill = 255);
    // Adds an alpha plane whose values are undefined until set (see
    // allocateUninitialized).
    void addAlphaUninitialized();
    void removeAlpha() { alpha_.clear(); alpha_.shrink_to_fit(); }
    uint8_t* alphaScanline(int64_t y) { return alpha_.data() + std::size_t(y) * std::size_t(width_); }
    const uint8_t* alphaScanline(int64_t y) const { return alpha_.data() + std::size_t(y) * std::size_t(width_); }
    uint8_t* alphaData() { return alpha_.data(); }
    const uint8_t* alphaData() const { return alpha_.data(); }

    friend bool operator==(const TBitmap&, const TBitmap&) = default;

private:
    int64_t width_ = 0, height_ = 0;
    TPixelVector rgb_;
    TPixelVector alpha_;
};

}  // namespace imagepack
