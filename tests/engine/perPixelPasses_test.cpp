// The per-pixel passes of a processing run (counting histograms, applying
// lookup tables, blending, copying layers) give the same bytes with one,
// two or eight threads, on sides that split rows and bands unevenly.
#include <gtest/gtest.h>
#include <omp.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "engine/colorCastRemoval.h"
#include "engine/lutTools.h"
#include "platform/imagepack/Blend.h"
#include "platform/imagepack/ChannelLuts.h"
#include "platform/imagepack/ColorOps.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/ImageView.h"
#include "tests/platform/imagepack/OpsTestImages.h"

namespace {

using imagepack::TBitmap;

using imagepack::testing::noiseBitmap;

// Copies the value's whole object representation, so two results compare equal only when every
// byte of it matches.
template <class T>
std::string bytesOf(const T& value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Joins each row's rowBytes from its scanline and, when the bitmap has alpha, that row's alpha
// bytes (one per pixel) right after it; width and height are not written, so bitmaps of another
// size differ only through the length.
std::string bytesOf(const TBitmap& bitmap) {
    std::string bytes;
    for (int64_t y = 0; y < bitmap.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(bitmap.scanline(y)), bitmap.rowBytes());
        if (bitmap.hasAlpha())
            bytes.append(reinterpret_cast<const char*>(bitmap.alphaScanline(y)), size_t(bitmap.width()));
    }
    return bytes;
}

// Maps level i to (i * step + 17) mod 256: step 3 sends 0 to 17 and 100 to 317 & 255 = 61. Every
// step used below is odd, so each table is a one-to-one shuffle and a pixel looked up in the wrong
// entry changes the bytes.
engine::TLUT8 shuffledTable(int step) {
    engine::TLUT8 table;
    for (int i = 0; i < 256; ++i) table[size_t(i)] = uint8_t((i * step + 17) & 0xFF);
    return table;
}

// A pass run on a photo: what it gives, as bytes.
struct PassCase {
    const char* name;
    std::function<std::string(const TBitmap&)> run;
};
// Lets GoogleTest name a failing case by its name instead of dumping the bytes of the
// std::function.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase passes[] = {
    {"channel histograms", [](const TBitmap& b) { return bytesOf(imagepack::channelHistograms(b, {30, 59, 11})); }},
    {"grey histogram", [](const TBitmap& b) { return bytesOf(imagepack::greyHistogram(b, {30, 59, 11})); }},
    {"hue histogram", [](const TBitmap& b) { return bytesOf(imagepack::hueHistogram(b)); }},
    {"channel tables",
     [](const TBitmap& b) {
         TBitmap out = b;
         imagepack::applyChannelLuts(out, shuffledTable(3), shuffledTable(5), shuffledTable(7));
         return bytesOf(out);
     }},
    {"tone tables",
     [](const TBitmap& b) {
         TBitmap out = b;
         engine::ApplyLUTs(out, shuffledTable(11), shuffledTable(13), shuffledTable(1));
         return bytesOf(out);
     }},
    {"colour-cast removal",
     [](const TBitmap& b) {
         TBitmap out = b;
         engine::removeColorCast(out, {1.2L, 0.9L, 1.05L}, 70);
         return bytesOf(out);
     }},
    {"levels",
     [](const TBitmap& b) {
         TBitmap out = b;
         imagepack::histEqualize(out, {12, 20, 3}, {240, 200, 251});
         return bytesOf(out);
     }},
    {"blend over a plain layer",
     [](const TBitmap& b) {
         TBitmap out = b;
         const TBitmap upper = noiseBitmap(b.width(), b.height(), 9);
         imagepack::TBlendParams params;
         params.opacity = 0.37;
         params.operation = imagepack::ielOverlay;
         imagepack::blendBitmap(out, upper, params);
         return bytesOf(out);
     }},
    {"blend by alpha",
     [](const TBitmap& b) {
         TBitmap out = b;
         const TBitmap upper = noiseBitmap(b.width(), b.height(), 10, true);
         imagepack::TBlendParams params;
         params.opacity = 0.8;
         params.operation = imagepack::ielXFader;
         imagepack::blendBitmap(out, upper, params);
         return bytesOf(out);
     }},
    {"layer copy",
     [](const TBitmap& b) {
         imagepack::TImageView view;
         view.bitmap() = noiseBitmap(b.width(), b.height(), 11, true);
         view.addLayer();
         view.layer(1).bitmap = b;  // over a layer of the same size
         view.copyLayer(0, 1);
         TBitmap resized(b.width() + 1, 2);  // and into one of another size
         resized = view.layer(1).bitmap;
         return bytesOf(view.layer(1).bitmap) + bytesOf(resized);
     }},
};

// Width and height in pixels. Every side below is prime (211, 97, 4099, 3, 1601), so neither two
// nor eight threads split rows or columns evenly.
struct Size {
    int64_t width, height;
};
// Wide and flat, tall and narrow, and in between; all above the size from
// which passes use several threads.
const Size sizes[] = {{211, 97}, {4099, 3}, {3, 1601}};

class PerPixelPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(PerPixelPasses, GiveTheSameBytesWithOneTwoOrEightThreads) {
    // omp_set_num_threads changes process-wide state; the count is put back at the end so later
    // tests run with the thread count they started with.
    const int before = omp_get_max_threads();
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        const TBitmap photo = noiseBitmap(size.width, size.height, 1);
        // The one-thread result is the reference; each other count must reproduce it byte for
        // byte, on every size.
        omp_set_num_threads(1);
        const std::string single = GetParam().run(photo);
        for (int threads : {2, 8}) {
            omp_set_num_threads(threads);
            EXPECT_EQ(GetParam().run(photo), single) << threads << " threads";
        }
    }
    omp_set_num_threads(before);
}

// Test names may hold only letters, digits and underscores, so every other character is dropped:
// "colour-cast removal" becomes "colourcastremoval".
INSTANTIATE_TEST_SUITE_P(Passes, PerPixelPasses, ::testing::ValuesIn(passes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

}  // namespace
