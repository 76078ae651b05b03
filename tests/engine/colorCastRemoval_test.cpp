// Colour-cast removal: the channel tables, the coefficients file, the
// highlight guard and its one retry, the measurement through hueleveller
// (real and a counting stand-in), and the pipeline's once-per-photo rule.
#include "engine/colorCastRemoval.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/vantorellEngineV4.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

namespace fs = std::filesystem;
using engine::TWhiteBalanceCoefficients;
using imagepack::TBitmap;
using imagepack::TRGB;

TBitmap filled(int64_t w, int64_t h, TRGB c) {
    TBitmap b(w, h);
    b.fill(c);
    return b;
}

// ---------------------------------------------------------------------
// The multiplication

TEST(RemoveColorCast, FullAndHalfStrengthOnOnePixel) {
    engine::TVantorellEngine eng(true);
    struct Case {
        int32_t intensity;
        TRGB expected;
    };
    for (const Case& c : {Case{100, {240, 100, 255}}, Case{50, {220, 100, 225}}}) {
        TBitmap b = filled(3, 2, {200, 100, 180});
        eng.VTremoveColorCast(b, 1.2L, 1.0L, 1.5L, c.intensity);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 0; x < 3; ++x) EXPECT_EQ(b.pixel(x, y), c.expected) << "intensity " << c.intensity;
    }
}

TEST(RemoveColorCast, TablesRoundHalvesToEvenAndClampEveryByte) {
    using engine::colorCastTable;
    // Full strength is round(c * k) itself.
    EXPECT_EQ(colorCastTable(1.5L, 100)[5], 8);  // 7.5
    EXPECT_EQ(colorCastTable(1.5L, 100)[3], 4);  // 4.5
    EXPECT_EQ(colorCastTable(2.5L, 100)[1], 2);  // 2.5
    EXPECT_EQ(colorCastTable(1.5L, 100)[255], 255);
    // A coefficient below 1 (hand-written file) darkens without wrapping.
    EXPECT_EQ(colorCastTable(0.5L, 100)[255], 128);  // 127.5
    // Levels outside 0..100 from a hand-written file stay within bytes.
    EXPECT_EQ(colorCastTable(1.5L, -1000)[100], 0);
    EXPECT_EQ(colorCastTable(1.5L, 1000)[100], 255);
    EXPECT_EQ(colorCastTable(1.5L, -50)[100], 75);
}

TEST(RemoveColorCast, NoStrengthOrNoUsableCoefficientChangesNothing) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double k;
        int32_t intensity;
    };
    for (const Case& c : {Case{1.7L, 0}, Case{1.0L, 100}, Case{1.0L, 37}, Case{0.0L, 100}, Case{-2.0L, 100},
                          Case{nan, 100}, Case{inf, 100}, Case{nan, 50}}) {
        const engine::TColorCastTable table = engine::colorCastTable(c.k, c.intensity);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(table[std::size_t(i)], i) << "k " << double(c.k) << " I " << c.intensity;
    }
}

TEST(RemoveColorCast, EmptyBitmapAndAlphaAreLeftAlone) {
    TBitmap empty;
    engine::removeColorCast(empty, {1.5L, 1.5L, 1.5L}, 100);
    EXPECT_TRUE(empty.empty());

    TBitmap b = filled(2, 2, {100, 100, 100});
    b.addAlpha(77);
    engine::removeColorCast(b, {1.5L, 1.0L, 1.0L}, 100);
    EXPECT_EQ(b.pixel(1, 1), (TRGB{150, 100, 100}));
    EXPECT_EQ(b.alphaScanline(1)[1], 77);
}

// ---------------------------------------------------------------------
// The coefficients file

TEST(CoefficientsFile, MissingKeysAndUnusableValuesCountAsOne) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        const char* text;
        TWhiteBalanceCoefficients expected;
    };
    const Case cases[] = {
        {"only red", "[coeff]\r\nredratio_value=1.25\r\n", {1.25L, 1.0L, 1.0L}},
        {"all three", "[coeff]\nredratio_value=1.1\ngreenratio_value=1.2\nblueratio_value=1.3\n",
         {1.1L, 1.2L, 1.3L}},
        {"other section", "[other]\nredratio_value=2\n", {1.0L, 1.0L, 1.0L}},
        {"zero and negative", "[coeff]\nredratio_value=0\ngreenratio_value=-1.5\nblueratio_value=2\n",
         {1.0L, 1.0L, 2.0L}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("k.ini", c.text);
        EXPECT_EQ(engine::readWhiteBalanceCoefficients(path), c.expected) << c.what;
    }
    EXPECT_EQ(engine::readWhiteBalanceCoefficients(dir.file("missing.ini")), (TWhiteBalanceCoefficients{}));
}

TEST(CoefficientsFile, ExtendedPrecisionAndNoLocale) {
    testsupport::TempDir dir;
    const std::string path = dir.write("k.ini", "[coeff]\nredratio_value=1.00393410594556\n");
    EXPECT_EQ(engine::readWhiteBalanceCoefficients(path).red, 1.00393410594556L);
}

TEST(CoefficientsFile, AValueThatIsNotANumberIsAnError) {
    testsupport::TempDir dir;
    for (const char* value : {"abc", "1,25", "nan", "inf"}) {
        const std::string path = dir.write("k.ini", std::string("[coeff]\ngreenratio_value=") + value + "\n");
        EXPECT_THROW(engine::readWhiteBalanceCoefficients(path), rtl::EConvertError) << value;
    }
}

// ---------------------------------------------------------------------
// The highlight guard. Neutral greys, so the grey weights do not matter.

// w pixels in a row: `bright` of them at grey 250, the rest at grey 100.
TBitmap withHighlights(int64_t w, int64_t bright) {
    TBitmap b = filled(w, 1, {100, 100, 100});
    for (int64_t x = 0; x < bright; ++x) b.setPixel(x, 0, {250, 250, 250});
    return b;
}

TEST(HighlightGuard, ShareOfHighlightsAgainstTheOriginalsShare) {
    struct Case {
        const char* what;
        int64_t originalBright, correctedBright;
        engine::THighlightGuard guard;
        bool trips;
    };
    const Case cases[] = {
        {"keeps a third of the highlights", 30, 10, {240, 255, 20}, true},
        {"keeps a tenth", 30, 3, {240, 255, 20}, false},
        {"exactly at the tolerance", 50, 10, {240, 255, 20}, false},
        {"original without highlights, corrected with", 0, 1, {240, 255, 20}, true},
        {"neither has highlights", 0, 0, {240, 255, 0}, false},
        {"stop below start", 30, 30, {255, 240, 0}, false},
        {"bounds beyond 0..255 cover every level: 100 %", 30, 10, {-10, 300, 99}, true},
        {"bounds beyond 0..255, tolerance 100", 30, 10, {-10, 300, 100}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::highlightsClipped(withHighlights(100, c.originalBright),
                                            withHighlights(100, c.correctedBright), c.guard),
                  c.trips)
            << c.what;
    EXPECT_DOUBLE_EQ(
        engine::highlightShareRatio(withHighlights(100, 0), withHighlights(100, 0), {255, 240, 20}), 0.0);
    EXPECT_DOUBLE_EQ(
        engine::highlightShareRatio(withHighlights(100, 40), withHighlights(200, 20), {240, 255, 20}), 25.0);
}

TEST(HighlightGuard, AnAreaWhollyOutsideTheGreyLevelsCountsNoPixel) {
    // The corrected photo holds pure white and pure black, the original
    // neither: an area above 255 or below 0 holds none of them, so both
    // shares are 0 and the guard never trips.
    TBitmap corrected = filled(10, 1, {100, 100, 100});
    corrected.setPixel(0, 0, {255, 255, 255});
    corrected.setPixel(1, 0, {0, 0, 0});
    const TBitmap original = filled(10, 1, {100, 100, 100});
    for (const engine::THighlightGuard guard :
         {engine::THighlightGuard{256, 400, 0}, engine::THighlightGuard{-50, -1, 0}}) {
        EXPECT_DOUBLE_EQ(engine::highlightShareRatio(original, corrected, guard), 0.0) << guard.areaStart;
        EXPECT_FALSE(engine::highlightsClipped(original, corrected, guard)) << guard.areaStart;
    }
}

// A working view: layer 0 the photo, layer 1 a copy, as the pipeline has
// it when the cast is removed.
imagepack::TImageView workingView(const TBitmap& photo) {
    imagepack::TImageView view;
    view.layer(0).bitmap = photo;
    view.addLayer();
    view.copyLayer(0, 1);
    view.setCurrentLayer(0);
    return view;
}

TEST(HighlightGuard, RetriesOnceFromTheOriginalAtTheLoweredLevel) {
    // Greys 180..219: no highlights before, many after a strong push.
    TBitmap photo(40, 1);
    for (int64_t x = 0; x < 40; ++x) {
        const uint8_t g = uint8_t(180 + x);
        photo.setPixel(x, 0, {g, g, g});
    }
    const TWhiteBalanceCoefficients k{1.3L, 1.3L, 1.3L};
    auto removedAt = [&](int32_t level) {
        TBitmap b = photo;
        engine::removeColorCast(b, k, level);
        return b;
    };
    struct Case {
        const char* what;
        engine::TColorCastRemoval removal;
        TBitmap expected;
    };
    const engine::THighlightGuard defaults{240, 255, 20};
    const Case cases[] = {
        {"guard off", {100, false, defaults, 20}, removedAt(100)},
        {"guard trips: level - correction", {100, true, defaults, 20}, removedAt(80)},
        // Level 10 lifts greys 195..219 to 200 and above: 25 pixels
        // against 20 before.
        {"guard trips, correction above level: level 0", {10, true, {200, 255, 20}, 20}, photo},
        // No highlights before, so the share counts as 0.0001 %: only a
        // huge tolerance lets the full correction pass.
        {"guard does not trip", {100, true, {240, 255, 2000000000}, 20}, removedAt(100)},
    };
    for (const Case& c : cases) {
        imagepack::TImageView view = workingView(photo);
        engine::removeColorCastWithGuard(view, k, c.removal, {});
        EXPECT_EQ(view.layer(1).bitmap, c.expected) << c.what;
        EXPECT_EQ(view.layer(0).bitmap, photo) << c.what;
        EXPECT_EQ(view.currentLayerIndex(), 1) << c.what;
        EXPECT_EQ(view.layerCount(), 2) << c.what;
    }
}

// ---------------------------------------------------------------------
// A channel that holds only noise (empty or clipped over the whole photo)

// Every pixel (100, 120, 140) but for one channel, which cycles through
// `values` pixel by pixel.
TBitmap withChannelCycling(int channel, const std::vector<uint8_t>& values) {
    TBitmap b(64, 3);
    for (int64_t y = 0; y < b.height(); ++y)
        for (int64_t x = 0; x < b.width(); ++x) {
            TRGB p{100, 120, 140};
            const uint8_t v = values[std::size_t(y * b.width() + x) % values.size()];
            (channel == 0 ? p.r : channel == 1 ? p.g : p.b) = v;
            b.setPixel(x, y, p);
        }
    return b;
}

TEST(RemoveColorCast, AChannelJudgedToHoldOnlyNoiseKeepsItsValuesWhateverItsRatio) {
    // Ratios as the tool may measure them when JPEG ringing lifts an empty
    // channel over its mask.
    const TWhiteBalanceCoefficients measured{1.15L, 1.12L, 7.45L};
    const TBitmap photo = withChannelCycling(2, {0, 0, 1, 1, 2, 3, 4, 8});
    for (int channel = 0; channel < 3; ++channel) {
        engine::TNoiseChannels noise;
        noise.only[size_t(channel)] = true;
        TWhiteBalanceCoefficients expectedK = measured;
        (channel == 0 ? expectedK.red : channel == 1 ? expectedK.green : expectedK.blue) = 1.0L;
        EXPECT_EQ(engine::coefficientsForPhoto(noise, measured), expectedK) << channel;
        TBitmap expected = photo;
        engine::removeColorCast(expected, expectedK, 100);
        // With the highlight guard off and tripping on its retry alike.
        for (const bool guardOn : {false, true}) {
            imagepack::TImageView view = workingView(photo);
            engine::removeColorCastWithGuard(view, measured, {100, guardOn, {0, 255, 0}, 0}, noise);
            EXPECT_EQ(view.layer(1).bitmap, expected) << channel << (guardOn ? ", guard on" : "");
        }
    }
    // A photo without such a channel gets every ratio.
    EXPECT_EQ(engine::coefficientsForPhoto({}, measured), measured);
}

TEST(RemoveColorCast, UnusableCoefficientsAreOneAndAnEmptyPhotoChangesNone) {
    // An empty photo has no channel mean to judge: the coefficients stay.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_EQ(engine::coefficientsForPhoto({}, {nan, 0.0L, -1.0L}), TWhiteBalanceCoefficients{});
}

// ---------------------------------------------------------------------
// The measurement

// Bluish-white highlights (216, 224, 255) fading to dark grey.
TBitmap blueCastPhoto(int64_t w, int64_t h) {
    TBitmap b(w, h);
    for (int64_t y = 0; y < h; ++y) {
        const double t = double(y) / double(h - 1);
        auto mix = [&](double top) { return uint8_t(rtl::roundHalfEven(top * (1 - t) + 32.0 * t)); };
        for (int64_t x = 0; x < w; ++x) b.setPixel(x, y, {mix(216), mix(224), mix(255)});
    }
    return b;
}

// A hueleveller stand-in that counts its runs, keeps the BMP it was given
// and writes a fixed coefficients file.
class StandInTool {
public:
    explicit StandInTool(const std::string& folder) : folder_(folder) {
        fs::create_directories(folder);
        const std::string script = "#!/bin/sh\n"
                                   "echo run >> '" + countFile() + "'\n"
                                   "cp \"$1\" '" + seenBmp() + "'\n"
                                   "printf '[coeff]\\r\\nredratio_value=1.25\\r\\nblueratio_value=0\\r\\n' > \"$2\"\n";
        const std::string path = folder + "/hueleveller";
        std::ofstream(path) << script;
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string path() const { return folder_ + "/hueleveller"; }
    std::string countFile() const { return folder_ + "/count"; }
    std::string seenBmp() const { return folder_ + "/seen.bmp"; }
    int runs() const {
        const std::string text = testsupport::readAll(countFile());
        return int(std::count(text.begin(), text.end(), '\n'));
    }

private:
    std::string folder_;
};

class Measurement : public enginetest::PhotoTest {};

TEST_F(Measurement, RealToolFindsTheBlueCastAndLeavesNoFile) {
    const TWhiteBalanceCoefficients k =
        engine::measureWhiteBalanceCoefficients(blueCastPhoto(400, 300), {}, enginetest::bin("hueleveller"));
    EXPECT_GT(k.red, k.blue);
    EXPECT_GT(k.green, k.blue);
    EXPECT_NEAR(double(k.red), 255.0 / 216.0, 0.03);
    EXPECT_NEAR(double(k.blue), 1.0, 0.01);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(Measurement, SendsANearestNeighbourCopy160PixelsWide) {
    StandInTool tool(work_.file("standin"));
    // Two colours only: a nearest-neighbour copy keeps exactly those.
    TBitmap photo = filled(400, 100, {10, 20, 30});
    for (int64_t y = 0; y < 100; ++y)
        for (int64_t x = 0; x < 200; ++x) photo.setPixel(x, y, {200, 150, 100});
    const TWhiteBalanceCoefficients k = engine::measureWhiteBalanceCoefficients(photo, {}, tool.path());
    EXPECT_EQ(k, (TWhiteBalanceCoefficients{1.25L, 1.0L, 1.0L}));
    EXPECT_EQ(tool.runs(), 1);
    const TBitmap seen = imagepack::loadBitmapFile(tool.seenBmp());
    ASSERT_EQ(seen.width(), 160);
    ASSERT_EQ(seen.height(), 40);
    for (int64_t y = 0; y < seen.height(); ++y)
        for (int64_t x = 0; x < seen.width(); ++x) {
            const TRGB p = seen.pixel(x, y);
            ASSERT_TRUE(p == (TRGB{200, 150, 100}) || p == (TRGB{10, 20, 30})) << x << "," << y;
        }
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(Measurement, TheCopyIsNeverLargerThanThePhoto) {
    // A photo narrower than 160 pixels goes to the tool as it is: enlarged,
    // a tall, narrow photo would become a copy of many megapixels.
    StandInTool tool(work_.file("standin"));
    struct Case {
        int64_t width, height;
        int64_t sentWidth, sentHeight;
    };
    const Case cases[] = {
        {1, 3000, 1, 3000}, {10, 2000, 10, 2000}, {159, 40, 159, 40}, {160, 40, 160, 40}, {2000, 5, 2000, 5},
    };
    for (const Case& c : cases) {
        TBitmap photo(c.width, c.height);
        for (int64_t y = 0; y < c.height; ++y)
            for (int64_t x = 0; x < c.width; ++x) photo.setPixel(x, y, {uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x)});
        engine::measureWhiteBalanceCoefficients(photo, {}, tool.path());
        const TBitmap seen = imagepack::loadBitmapFile(tool.seenBmp());
        EXPECT_EQ(seen.width(), c.sentWidth) << c.width << " x " << c.height;
        EXPECT_EQ(seen.height(), c.sentHeight) << c.width << " x " << c.height;
        if (c.width == c.sentWidth && c.height == c.sentHeight) {
            EXPECT_EQ(seen, photo) << c.width << " x " << c.height;
        }
    }
    EXPECT_EQ(tool.runs(), int(std::size(cases)));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(Measurement, ALongStripAndItsQuarterTurnSendCopiesOfTheirAreaOneTheOthersTurn) {
    // A 12000 x 60 strip once went as a copy 160 x 1, and its turn as the
    // whole 720000 pixels.
    StandInTool tool(work_.file("standin"));
    TBitmap strip(12000, 60), turn(60, 12000);
    for (int64_t y = 0; y < 60; ++y)
        for (int64_t x = 0; x < 12000; ++x) {
            const TRGB p{uint8_t(x % 251), uint8_t(y * 4), uint8_t((x / 7 + y * 3) % 256)};
            strip.setPixel(x, y, p);
            turn.setPixel(y, x, p);
        }
    engine::measureWhiteBalanceCoefficients(strip, {}, tool.path());
    const TBitmap stripSeen = imagepack::loadBitmapFile(tool.seenBmp());
    engine::measureWhiteBalanceCoefficients(turn, {}, tool.path());
    const TBitmap turnSeen = imagepack::loadBitmapFile(tool.seenBmp());
    ASSERT_EQ(stripSeen.width(), 4452);
    ASSERT_EQ(stripSeen.height(), 23);
    ASSERT_EQ(turnSeen.width(), 23);
    ASSERT_EQ(turnSeen.height(), 4452);
    int64_t different = 0;
    for (int64_t y = 0; y < 23; ++y)
        for (int64_t x = 0; x < 4452; ++x)
            if (!(stripSeen.pixel(x, y) == turnSeen.pixel(y, x))) ++different;
    EXPECT_EQ(different, 0);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(Measurement, TheToolMeasuresThePhotoAsItWasWhenTheMeasurementStarted) {
    StandInTool tool(work_.file("standin"));
    TBitmap photo = filled(320, 80, {200, 150, 100});
    engine::TWhiteBalanceMeasurement measurement(photo, {}, tool.path());
    photo.fill({1, 2, 3});  // the caller's work while the tool runs
    EXPECT_EQ(measurement.result(), (TWhiteBalanceCoefficients{1.25L, 1.0L, 1.0L}));
    const TBitmap seen = imagepack::loadBitmapFile(tool.seenBmp());
    EXPECT_EQ(seen, filled(160, 40, {200, 150, 100}));
}

TEST_F(Measurement, AMeasurementLeftWithoutItsResultWaitsForTheToolAndLeavesNoFile) {
    // A tool that writes its file late, and says when it has done so.
    const std::string folder = work_.file("slow");
    fs::create_directories(folder);
    const std::string tool = folder + "/hueleveller", finished = folder + "/finished";
    std::ofstream(tool) << "#!/bin/sh\nsleep 0.3\nprintf '[coeff]\\r\\nredratio_value=2\\r\\n' > \"$2\"\n"
                           "echo done > '" + finished + "'\n";
    fs::permissions(tool, fs::perms::owner_all);
    {
        engine::TWhiteBalanceMeasurement measurement(filled(200, 100, {90, 90, 90}), {}, tool);
    }
    EXPECT_TRUE(fs::exists(finished));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(Measurement, NoToolOrNoPhotoGivesOneForEveryChannel) {
    StandInTool tool(work_.file("standin"));
    EXPECT_EQ(engine::measureWhiteBalanceCoefficients(TBitmap(), {}, tool.path()), TWhiteBalanceCoefficients{});
    EXPECT_EQ(tool.runs(), 0);
    EXPECT_EQ(engine::measureWhiteBalanceCoefficients(blueCastPhoto(50, 50), {}, work_.file("no-such-tool")),
              TWhiteBalanceCoefficients{});
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// ---------------------------------------------------------------------
// Once per opened photo (the pipeline's white-balance step)

class WhiteBalanceStep : public enginetest::PhotoTest {
protected:
    void SetUp() override {
        PhotoTest::SetUp();
        // The program folder with the counting stand-in in place of
        // hueleveller: every other program is the real one.
        tools_ = work_.file("tools");
        tool_ = std::make_unique<StandInTool>(tools_);
        for (const auto& entry : fs::directory_iterator(testsupport::programFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "hueleveller") fs::create_symlink(entry.path(), tools_ + "/" + name);
        }
        photo_ = convert({"-size", "64x48", "gradient:#D8E0FF-#202020"}, "p.png");
    }
    std::unique_ptr<engine::TVantorellEngine> makeEngine(bool kitbench) {
        auto eng = std::make_unique<engine::TVantorellEngine>(kitbench);
        imagepack::setColorManagement(false);
        eng->utilsfolder = tools_ + "/";
        return eng;
    }
    void open(engine::TVantorellEngine& eng) {
        eng.inputImageFilename = photo_;
        eng.openInputImage();
    }

    std::string tools_, photo_;
    std::unique_ptr<StandInTool> tool_;
};

TEST_F(WhiteBalanceStep, CommandLineEngineMeasuresOncePerOpenedPhoto) {
    auto eng = makeEngine(true);
    open(*eng);
    eng->settings.automatic_color_cast_remove = false;  // measured all the same
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 1);
    EXPECT_TRUE(eng->colorcast_calculated);
    EXPECT_EQ(eng->colorcast_coeff_red, 1.25L);
    EXPECT_EQ(eng->colorcast_coeff_green, 1.0L);
    EXPECT_EQ(eng->colorcast_coeff_blue, 1.0L);  // "0" in the file: no correction
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 1);

    open(*eng);
    EXPECT_EQ(eng->colorcast_coeff_red, 1.0L);
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 2);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(WhiteBalanceStep, InteractiveEngineMeasuresAtTheFirstRunWithCastRemovalOn) {
    auto eng = makeEngine(false);
    eng->isglimora = true;
    open(*eng);
    // The opening starts the tool; a run without cast removal does not take
    // its result.
    eng->settings.automatic_color_cast_remove = false;
    eng->processInputImage();
    EXPECT_EQ(eng->colorcast_coeff_red, 1.0L);
    EXPECT_FALSE(eng->colorcast_calculated);

    eng->settings.automatic_color_cast_remove = true;
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 1);
    EXPECT_EQ(eng->colorcast_coeff_red, 1.25L);

    // Later runs of the same photo, whatever changes, reuse the result.
    eng->settings.exposure += 10;
    eng->processInputImage();
    eng->settings.automatic_color_cast_remove = false;
    eng->processInputImage();
    eng->settings.automatic_color_cast_remove = true;
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 1);

    open(*eng);
    eng->settings.automatic_color_cast_remove = true;
    eng->processInputImage();
    EXPECT_EQ(tool_->runs(), 2);
}

}  // namespace
