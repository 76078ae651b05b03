// The pipeline's effects through external programs: their command texts,
// the argument vectors that reach the programs (recorded by stand-in
// scripts in a tools folder with a blank in its path), the round trip of
// layer 1 through temporary BMP files, the steps' conditions, and the
// effects with the real programs of the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/externalEffects.h"
#include "engine/vantorellEngineV4.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/PackSettings.h"
#include "vantorellEngineV4TestPhotos.h"

namespace {

namespace fs = std::filesystem;
namespace effects = engine::effects;
using engine::TVantorellEngine;
using imagepack::TBitmap;

// ------------------------------------------------------------ command texts

TEST(EffectCommandTexts, UnsharpMaskWritesGeneralNumbersWithAPoint) {
    // The first three numbers become the two parts of the geometry and the amount: radius 4 gives
    // "6x4" (radius plus two, then the radius) and amount 150 gives 1.5, the amount divided by
    // 100.
    EXPECT_EQ(effects::unsharpText(150, 4, 5), " -unsharp 6x4+1.5+0.02 ");
    // The keys' defaults: amount 0, radius 4, threshold 5.
    EXPECT_EQ(effects::unsharpText(0, 4, 5), " -unsharp 6x4+0+0.02 ");
    // At the top of each range the threshold shows its scale: 255 gives 1.02, while 5 gives 0.02
    // and 0 gives 0; radius 250 gives "252x250".
    EXPECT_EQ(effects::unsharpText(500, 250, 255), " -unsharp 252x250+5+1.02 ");
    // Radius 1 gives "3x1" and amount 33 gives 0.33, so fractions are written with a point and
    // without trailing zeros.
    EXPECT_EQ(effects::unsharpText(33, 1, 0), " -unsharp 3x1+0.33+0 ");
}

// The amount is text, not a computed number: 7 gives "1.7" but 10 gives "1.10", so 7 is sharper
// than 10 and 50. Only 100 gives the plain "2".
TEST(EffectCommandTexts, SharpeningAmountIsOnePointFollowedByTheSettingsDigits) {
    const struct {
        int32_t sharpening;
        const char* text;
    } cases[] = {
        {100, " -unsharp 3x1+2+0 "},   {7, " -unsharp 3x1+1.7+0 "},   {5, " -unsharp 3x1+1.5+0 "},
        {10, " -unsharp 3x1+1.10+0 "}, {50, " -unsharp 3x1+1.50+0 "}, {99, " -unsharp 3x1+1.99+0 "},
    };
    // The setting's value is streamed on failure so the trace shows which row broke.
    for (const auto& c : cases) EXPECT_EQ(effects::sharpeningText(c.sharpening), c.text) << c.sharpening;
}

TEST(EffectCommandTexts, GmLinesGlueTheOptionTextBetweenTheFiles) {
    const auto sharpen = effects::sharpen("/bin/gm", "/t/in.bmp", 100, "/t/out.bmp");
    // The option text begins and ends with a blank, and the line adds its own blanks around it, so
    // two blanks appear before "-unsharp".
    EXPECT_EQ(sharpen.text, "/bin/gm convert /t/in.bmp  -unsharp 3x1+2+0 /t/out.bmp");
    // The argument vector splits that option text into "-unsharp" and its geometry, so gm sees six
    // separate elements and no blanks.
    EXPECT_EQ(sharpen.argv,
              (std::vector<std::string>{"/bin/gm", "convert", "/t/in.bmp", "-unsharp", "3x1+2+0", "/t/out.bmp"}));
    const auto usm = effects::unsharpMask("/bin/gm", "/t/in.bmp", 150, 4, 5, "/t/out.bmp");
    EXPECT_EQ(usm.text, "/bin/gm convert /t/in.bmp  -unsharp 6x4+1.5+0.02 /t/out.bmp");
    // Element 4 is the geometry, after program, "convert", input and "-unsharp".
    EXPECT_EQ(usm.argv[4], "6x4+1.5+0.02");
}

TEST(EffectCommandTexts, NoiseReductionNamesTheSameFileTwiceBeforeItsNumbers) {
    const auto command = effects::noiseReduction("/u/grainsoother", "/t/photo.bmp", 2, 60, 4000);
    // The same path is both input and output, so the noise reducer works in place. The last three
    // numbers keep the order given to the call.
    EXPECT_EQ(command.text, "/u/grainsoother /t/photo.bmp /t/photo.bmp 2 60 4000");
    EXPECT_EQ(command.argv,
              (std::vector<std::string>{"/u/grainsoother", "/t/photo.bmp", "/t/photo.bmp", "2", "60", "4000"}));
}

// Each row checks one builder: only paths containing a blank get double quotes in the text.
// Blank-free paths such as /tmp/A.bmp stay bare even on the same line.
TEST(EffectCommandTexts, AToolsFolderWithABlankIsQuotedAndSoIsEveryPathWithOne) {
    const std::string tools = "/opt/my tools/";
    const std::string in = "/tmp/A.bmp", out = "/tmp/B.bmp", flow = "/home/me/work flows/flow.ini";
    const struct {
        helpers::TCommandLine command;
        const char* text;
    } cases[] = {
        {effects::selectiveColor(tools + "huezoner", in, out, flow),
         R"("/opt/my tools/huezoner" /tmp/A.bmp /tmp/B.bmp "/home/me/work flows/flow.ini")"},
        {effects::toneCurves(tools + "tonebender", in, out, "/c/my curve.acv", 80, "NORMAL"),
         R"("/opt/my tools/tonebender" /tmp/A.bmp /tmp/B.bmp "/c/my curve.acv" 80 NORMAL)"},
        {effects::noiseReduction(tools + "grainsoother", "/tmp/my photo.bmp", 0, -5, 640),
         R"("/opt/my tools/grainsoother" "/tmp/my photo.bmp" "/tmp/my photo.bmp" 0 -5 640)"},
        {effects::sharpen(tools + "gm", in, 7, "/tmp/b b.bmp"),
         R"("/opt/my tools/gm" convert /tmp/A.bmp  -unsharp 3x1+1.7+0 "/tmp/b b.bmp")"},
        {effects::unsharpMask(tools + "gm", "/tmp/a a.bmp", 0, 4, 5, out),
         R"("/opt/my tools/gm" convert "/tmp/a a.bmp"  -unsharp 6x4+0+0.02 /tmp/B.bmp)"},
        {effects::canvas(tools + "borderframer", in, out, flow),
         R"("/opt/my tools/borderframer" /tmp/A.bmp /tmp/B.bmp "/home/me/work flows/flow.ini")"},
        // The original photo comes first, unquoted without a blank.
        {effects::label(tools + "captionstamp", "/photos/original.jpg", in, out, flow),
         R"("/opt/my tools/captionstamp" /photos/original.jpg /tmp/A.bmp /tmp/B.bmp "/home/me/work flows/flow.ini")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command.text, c.text);
        // rfind with position 0 only matches at the start, so this checks that argv[0] begins with
        // the tools folder, unquoted, while the text quotes it.
        EXPECT_EQ(c.command.argv[0].rfind(tools, 0), 0u);
    }
}

// Text and vector differ here. The vector keeps "SOFT LIGHT" as its sixth element, but the text
// leaves it unquoted, so splitting the text on blanks would give seven words.
TEST(EffectCommandTexts, ABlendWordWithABlankStaysOneArgumentAndUnquotedInTheText) {
    const auto command = effects::toneCurves("/u/tonebender", "/t/a.bmp", "/t/b.bmp", "/c.acv", 100, "SOFT LIGHT");
    EXPECT_EQ(command.argv.size(), 6u);
    EXPECT_EQ(command.argv.back(), "SOFT LIGHT");
    EXPECT_EQ(command.text, "/u/tonebender /t/a.bmp /t/b.bmp /c.acv 100 SOFT LIGHT");
}

// ------------------------------------------------------ the engine's side

// What a recording stand-in does after logging its arguments.
enum class TAnswer { Marker, Nothing, Garbage };

// Each test gets a tools folder with a blank in its name, filled with links to the real programs.
// record swaps one of them for a logging script, and runWith runs the engine against it.
class EffectStepsTest : public enginetest::PhotoTest {
protected:
    void SetUp() override {
        PhotoTest::SetUp();
        // An ASSERT failure in the base SetUp only leaves that function, so the rest of this setup
        // must stop here too.
        if (HasFatalFailure()) return;
        // gm's threads spin for each other when tests run side by side;
        // its results do not depend on the number of threads.
        if (const char* old = std::getenv("OMP_NUM_THREADS")) oldThreads_ = old;
        ::setenv("OMP_NUM_THREADS", "1", 1);
        // The blank in "tools folder" makes every program path need quoting, which the argument
        // checks below depend on.
        tools_ = work_.file("tools folder");
        logs_ = work_.file("logs");
        fs::create_directories(tools_);
        fs::create_directories(logs_);
        // Every real program is there, so steps that are not under test
        // behave as usual; the effect programs are replaced one by one.
        for (const auto& entry : fs::directory_iterator(testsupport::programFolder()))
            fs::create_symlink(entry.path(), tools_ + "/" + entry.path().filename().string());
        // The photo is 60 by 40, so the width 60 shows up later as the noise reducer's last
        // argument.
        photo_ = convert({"-size", "60x40", "gradient:#c08060-#4070b0"}, "photo.jpg");
        // A result that differs from any photo in size and content.
        TBitmap marker(11, 7);
        marker.fill({12, 34, 56});
        // One odd pixel keeps the marker from matching any single-colour fill.
        marker.setPixel(3, 2, {250, 1, 128});
        marker_ = work_.file("marker.bmp");
        imagepack::saveBitmapFile(marker_, marker);
    }

    // A stand-in script that logs "$0" and every argument one a line,
    // keeps a copy of the argument at inputIndex, and answers at
    // resultIndex as told.
    void record(const std::string& program, int inputIndex, int resultIndex, TAnswer answer = TAnswer::Marker) {
        const std::string log = logs_ + "/" + program;
        // The log is emptied first, then $0 and each argument are written one per line. That makes
        // logged()[n] the same as positional parameter $n.
        std::string script = "#!/bin/sh\n: > '" + log + ".log'\n"
                             "printf '%s\\n' \"$0\" >> '" + log + ".log'\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + ".log'; done\n"
                             "in=$(eval echo \\\"\\${" + std::to_string(inputIndex) + "}\\\")\n"
                             "out=$(eval echo \\\"\\${" + std::to_string(resultIndex) + "}\\\")\n"
                             "cp \"$in\" '" + log + ".input'\n";
        // The eval lines pick parameters by a computed number. For gm (2, 5) the argument list is
        // convert IN -unsharp GEOMETRY OUT, so $2 is the input and $5 the output.
        if (answer == TAnswer::Marker) script += "cp '" + marker_ + "' \"$out\"\n";
        // Nothing leaves the result file unwritten. Garbage writes bytes that are no picture, so
        // the engine must reject a file that does exist.
        if (answer == TAnswer::Garbage) script += "printf 'no picture' > \"$out\"\n";
        const std::string path = tools_ + "/" + program;
        // The name is still a link into the program folder, and writing through it would overwrite
        // the real program, so the link is removed first.
        fs::remove(path);
        // The script gets the mode 0755 on the next line, so the engine can start it.
        std::ofstream(path) << script;
        ::chmod(path.c_str(), 0755);
    }
    std::vector<std::string> logged(const std::string& program) const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readAll(logs_ + "/" + program + ".log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void TearDown() override {
        // The caller's OMP_NUM_THREADS is restored, or removed if it was unset, before the base
        // class drops the private temporary folder.
        if (oldThreads_)
            ::setenv("OMP_NUM_THREADS", oldThreads_->c_str(), 1);
        else
            ::unsetenv("OMP_NUM_THREADS");
        PhotoTest::TearDown();
    }
    // The log only exists if the script actually ran, because record writes the script but not its
    // log.
    bool ran(const std::string& program) const { return fs::exists(logs_ + "/" + program + ".log"); }

    std::unique_ptr<TVantorellEngine> openEngine(const std::string& toolsFolder) {
        auto engine = std::make_unique<TVantorellEngine>(false);
        imagepack::setColorManagement(false);
        // The folder needs a trailing slash because program paths are made from it; the test
        // expects argv[0] to be exactly the folder, a slash and the program's name.
        engine->utilsfolder = toolsFolder + "/";
        engine->inputImageFilename = photo_;
        engine->openInputImage();
        // The label step gets this path as its first argument, the "PHOTO" of the cases below.
        engine->orbitane_workflow_original_file = photo_;
        // The analysis steps are not under test here.
        engine->settings.automatic_color_cast_remove = false;
        engine->settings.automatic_luminosity = false;
        engine->settings.doDynamicCorrection = false;
        return engine;
    }
    // Layer 1 after one run with the settings changed as given.
    TBitmap runWith(const std::function<void(TVantorellEngine&)>& change, const std::string& toolsFolder = "") {
        // An empty folder means the tools folder of recording scripts and links.
        auto engine = openEngine(toolsFolder.empty() ? tools_ : toolsFolder);
        change(*engine);
        engine->processInputImage();
        // The bitmap is returned by value, so it outlives the engine destroyed here.
        return engine->imageToProcess.layer(1).bitmap;
    }

    static bool isTemporaryBmp(const std::string& path, const std::string& folder) {
        // A temporary file is 32 upper-case hex digits plus ".bmp". It must sit directly in the
        // given folder, the one set through TMPDIR.
        static const std::regex name("[0-9A-F]{32}\\.bmp");
        return fs::path(path).parent_path() == fs::path(folder) &&
               std::regex_match(fs::path(path).filename().string(), name);
    }

    std::string tools_, logs_, photo_, marker_;
    std::optional<std::string> oldThreads_;
};

struct TEffectCase {
    const char* name;
    const char* program;
    // Both numbers are positional parameter numbers for record and also indexes into logged(),
    // since logged()[n] is $n.
    int inputIndex, resultIndex;
    std::function<void(TVantorellEngine&)> enable;
    // The arguments after the program, "IN" and "OUT" for the temporary
    // files, "WIDTH" for layer 1's width, "PHOTO" for the opened photo.
    std::vector<std::string> expected;
};

TEST_F(EffectStepsTest, EachEffectGetsItsArgumentsAsOneElementEachAndItsResultReplacesLayerOne) {
    // The blank in "work flows" tests quoting. The file is never created, because the scripts
    // never read it.
    const std::string flow = work_.file("work flows/flow.ini");
    const std::vector<TEffectCase> cases{
        {"selective colour", "huezoner", 1, 2,
         [&](TVantorellEngine& e) {
             e.settings.selectiveColorAdjustmentGreenEnabled = true;
             e.settings.selectiveColorAdjustmentConfigFile = flow;
         },
         {"IN", "OUT", flow}},
        {"curves", "tonebender", 1, 2,
         [&](TVantorellEngine& e) {
             e.settings.useTonebender = true;
             e.settings.useTonebenderFile = "/my curves/strong.acv";
             e.settings.tonebenderLevel = 70;
             e.settings.tonebenderBlending = "SOFT LIGHT";
         },
         {"IN", "OUT", "/my curves/strong.acv", "70", "SOFT LIGHT"}},
        {"noise reduction", "grainsoother", 1, 1,
         [](TVantorellEngine& e) {
             e.settings.denoise = 60;
             e.settings.softening = 2;
         },
         {"IN", "IN", "2", "60", "WIDTH"}},
        {"sharpening", "gm", 2, 5, [](TVantorellEngine& e) { e.settings.sharpening = 7; },
         {"convert", "IN", "-unsharp", "3x1+1.7+0", "OUT"}},
        {"unsharp mask", "gm", 2, 5,
         [](TVantorellEngine& e) {
             e.settings.doUsm = true;
             e.settings.usmAmount = 150;
             e.settings.usmRadius = 4;
             e.settings.usmThreshold = 5;
         },
         {"convert", "IN", "-unsharp", "6x4+1.5+0.02", "OUT"}},
        {"canvas", "borderframer", 1, 2,
         [&](TVantorellEngine& e) {
             e.settings.canvas_size = true;
             e.orbitane_workflow_settings_file = flow;
         },
         {"IN", "OUT", flow}},
        {"label", "captionstamp", 2, 3,
         [&](TVantorellEngine& e) {
             e.settings.add_label = true;
             e.orbitane_workflow_settings_file = flow;
         },
         {"PHOTO", "IN", "OUT", flow}},
    };
    const TBitmap marker = imagepack::loadBitmapFile(marker_);
    for (const TEffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The logs are cleared for each case so ran and logged see only this case's program.
        fs::remove_all(logs_);
        fs::create_directories(logs_);
        record(c.program, c.inputIndex, c.resultIndex);

        const TBitmap layer1 = runWith(c.enable);

        // Layer 1 equal to the 11 by 7 marker shows the program's result replaced the 60 by 40
        // photo.
        EXPECT_EQ(layer1, marker);
        const std::vector<std::string> args = logged(c.program);
        // One more line than expected arguments, for $0.
        ASSERT_EQ(args.size(), c.expected.size() + 1);
        EXPECT_EQ(args[0], tools_ + "/" + c.program);
        // The input file's name is taken from the log, because it is random; "IN" elsewhere must
        // repeat this exact path.
        const std::string in = args[std::size_t(c.inputIndex)];
        EXPECT_TRUE(isTemporaryBmp(in, tmp_.string())) << in;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const std::string& want = c.expected[i];
            const std::string& got = args[i + 1];
            if (want == "IN")
                EXPECT_EQ(got, in);
            else if (want == "OUT")
                EXPECT_TRUE(isTemporaryBmp(got, tmp_.string()) && got != in) << got;
            else if (want == "WIDTH")
                EXPECT_EQ(got, "60");
            else if (want == "PHOTO")
                EXPECT_EQ(got, photo_);
            else
                EXPECT_EQ(got, want);
        }
        // The program got layer 1 as a classic 24-bit BMP.
        const std::string sent = testsupport::readAll(logs_ + "/" + c.program + ".input");
        // 54 bytes are the 14-byte file header plus the 40-byte info header. Byte 14 holds the
        // info header size, 40, and byte 28 holds the bit count, 24.
        ASSERT_GT(sent.size(), 54u);
        EXPECT_EQ(sent.substr(0, 2), "BM");
        EXPECT_EQ(uint8_t(sent[14]), 40);
        EXPECT_EQ(uint8_t(sent[28]), 24);
        // A width of 60 shows the program got the photo's layer 1 and not some other picture.
        EXPECT_EQ(imagepack::loadBitmapFile(logs_ + "/" + c.program + ".input").width(), 60);
        // After each step the engine must remove both temporary BMP files, even though its result
        // was taken.
        EXPECT_TRUE(leftoverTemporaryFiles().empty());
        // The real program is linked back, so later cases find it under its own name.
        fs::remove(tools_ + "/" + c.program);
        fs::create_symlink(testsupport::programFolder() + "/" + c.program, tools_ + "/" + c.program);
    }
}

TEST_F(EffectStepsTest, StepsRunOnlyUnderTheirConditions) {
    for (const char* program : {"huezoner", "tonebender", "grainsoother", "borderframer", "captionstamp"})
        record(program, 1, 2);
    record("gm", 2, 5);

    // Negative sharpening and softening alone start nothing.
    runWith([](TVantorellEngine& e) {
        // A sharpening of -5 starts no gm run, and softening 3 starts nothing while denoise stays
        // at its default.
        e.settings.sharpening = -5;
        e.settings.softening = 3;
    });
    for (const char* program : {"huezoner", "tonebender", "grainsoother", "gm", "borderframer", "captionstamp"})
        EXPECT_FALSE(ran(program)) << program;

    // A negative denoise runs the noise reducer with it as the opacity.
    runWith([](TVantorellEngine& e) { e.settings.denoise = -5; });
    ASSERT_TRUE(ran("grainsoother"));
    EXPECT_EQ(logged("grainsoother")[4], "-5");

    // Any one selective-colour switch is enough.
    runWith([](TVantorellEngine& e) { e.settings.selectiveColorAdjustmentBlueEnabled = true; });
    EXPECT_TRUE(ran("huezoner"));
}

TEST_F(EffectStepsTest, ExternalStepsRunInThePipelinesOrder) {
    // Each stand-in notes its name (gm its unsharp geometry too) in one
    // shared log and hands its input back.
    const std::string order = logs_ + "/order.log";
    // composite takes its input and output as $5 and $6. gm writes "$4", its geometry, so the
    // order also shows which of the two gm steps ran.
    const struct {
        const char* program;
        int input, result;
        const char* note;
    } tools[] = {
        {"huezoner", 1, 2, "huezoner"},         {"tonebender", 1, 2, "tonebender"},
        {"grainsoother", 1, 1, "grainsoother"}, {"gm", 2, 5, "gm $4"},
        {"composite", 5, 6, "composite"},       {"borderframer", 1, 2, "borderframer"},
        {"captionstamp", 2, 3, "captionstamp"},
    };
    // cp onto the same file would fail, which happens for the in-place noise reducer, so it is
    // skipped when input and output match.
    for (const auto& tool : tools) {
        const std::string path = tools_ + "/" + tool.program;
        // As in record, the link is removed so the real program stays untouched.
        fs::remove(path);
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"" << tool.note << "\" >> '" << order << "'\n"
                            << "in=$(eval echo \\\"\\${" << tool.input << "}\\\")\n"
                            << "out=$(eval echo \\\"\\${" << tool.result << "}\\\")\n"
                            << "[ \"$in\" = \"$out\" ] || cp \"$in\" \"$out\"\n";
        ::chmod(path.c_str(), 0755);
    }

    // Every external step is switched on in one run. The watermark step is turned on and tiled
    // with the marker, so composite takes part too.
    runWith([&](TVantorellEngine& e) {
        e.settings.add_label = true;
        e.settings.canvas_size = true;
        e.settings.addWatermark = true;
        e.settings.watermarkTile = true;
        e.settings.watermarkImage = marker_;
        e.settings.doUsm = true;
        e.settings.usmAmount = 150;
        e.settings.usmRadius = 4;
        e.settings.usmThreshold = 5;
        e.settings.sharpening = 50;
        e.settings.denoise = 40;
        e.settings.useTonebender = true;
        e.settings.selectiveColorAdjustmentSkinEnabled = true;
    });

    // Sharpening (geometry 3x1+1.50+0 from 50) runs before the unsharp mask. The watermark's
    // single composite run falls between the unsharp mask and the canvas.
    EXPECT_EQ(testsupport::readAll(order),
              "huezoner\ntonebender\ngrainsoother\ngm 3x1+1.50+0\ngm 6x4+1.5+0.02\ncomposite\nborderframer\n"
              "captionstamp\n");
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

TEST_F(EffectStepsTest, AMissingOrUndecodableResultLeavesLayerOneAsItWas) {
    // No step is enabled here, so the untouched picture comes from the real links and no script
    // runs.
    const TBitmap untouched = runWith([](TVantorellEngine&) {});
    for (const TAnswer answer : {TAnswer::Nothing, TAnswer::Garbage}) {
        for (const char* program : {"huezoner", "tonebender", "borderframer", "captionstamp"})
            record(program, 1, program == std::string("captionstamp") ? 3 : 2, answer);
        record("gm", 2, 5, answer);
        // With Nothing the in-place noise reducer leaves its input as sent. With Garbage it
        // overwrites it, and the engine must still keep layer 1.
        record("grainsoother", 1, 1, answer);
        const TBitmap layer1 = runWith([](TVantorellEngine& e) {
            e.settings.selectiveColorAdjustmentSkinEnabled = true;
            e.settings.useTonebender = true;
            e.settings.denoise = 30;
            e.settings.sharpening = 50;
            e.settings.doUsm = true;
            e.settings.canvas_size = true;
            e.settings.add_label = true;
        });
        // The same baseline must hold for both failure kinds, after all six programs have run.
        EXPECT_EQ(layer1, untouched) << (answer == TAnswer::Nothing ? "nothing" : "garbage");
        for (const char* program : {"huezoner", "tonebender", "grainsoother", "gm", "borderframer", "captionstamp"})
            EXPECT_TRUE(ran(program)) << program;
        EXPECT_TRUE(leftoverTemporaryFiles().empty());
    }
}

TEST_F(EffectStepsTest, OnlyTheNoiseStepWritesThroughTheViewsIo) {
    auto engine = openEngine(testsupport::programFolder());
    // Opening a JPEG photo sets the view's file type to JPEG.
    EXPECT_EQ(engine->imageToProcess.params().fileType, imagepack::ioJPEG);
    engine->settings.sharpening = 50;
    engine->settings.doUsm = true;
    engine->processInputImage();
    // Sharpening and the unsharp mask leave the view's file type alone.
    EXPECT_EQ(engine->imageToProcess.params().fileType, imagepack::ioJPEG);

    // The second run keeps sharpening and the unsharp mask on; only the noise step added here
    // changes the file type to BMP.
    engine->settings.denoise = 50;
    engine->processInputImage();
    EXPECT_EQ(engine->imageToProcess.params().fileType, imagepack::ioBMP);
    // After the noise step the current layer is back at index 0.
    EXPECT_EQ(engine->imageToProcess.currentLayerIndex(), 0);
}

// ------------------------------------------------- with the real programs

TEST_F(EffectStepsTest, RealProgramsChangeThePhotoAndTheCanvasItsSize) {
    const std::string bin = testsupport::programFolder();
    // The real program folder is used, so this baseline runs no effect at all.
    const TBitmap plain = runWith([](TVantorellEngine&) {}, bin);
    const std::vector<std::pair<const char*, std::function<void(TVantorellEngine&)>>> cases{
        {"sharpening", [](TVantorellEngine& e) { e.settings.sharpening = 100; }},
        {"unsharp mask",
         [](TVantorellEngine& e) {
             e.settings.doUsm = true;
             e.settings.usmAmount = 300;
             e.settings.usmRadius = 2;
             e.settings.usmThreshold = 0;
         }},
        {"noise reduction",
         [](TVantorellEngine& e) {
             e.settings.denoise = 100;
             e.settings.softening = 1;
         }},
    };
    // Each real effect must keep the photo's 60 by 40 size, change its pixels and clean up its
    // temporary files.
    for (const auto& [name, enable] : cases) {
        const TBitmap changed = runWith(enable, bin);
        EXPECT_EQ(changed.width(), plain.width()) << name;
        EXPECT_EQ(changed.height(), plain.height()) << name;
        EXPECT_NE(changed, plain) << name;
        EXPECT_TRUE(leftoverTemporaryFiles().empty()) << name;
    }

    // A workflow file with CRLF line ends asks for a 120 by 90 canvas.
    const std::string flow =
        work_.write("flow.ini", "[canvasSize]\r\nsetCanvasSize=1\r\ncanvasWidth=120\r\ncanvasHeight=90\r\n");
    const TBitmap framed = runWith(
        [&](TVantorellEngine& e) {
            e.settings.canvas_size = true;
            e.orbitane_workflow_settings_file = flow;
        },
        bin);
    // The canvas program's result replaces layer 1 at the canvas size, not the photo's 60 by 40.
    EXPECT_EQ(framed.width(), 120);
    EXPECT_EQ(framed.height(), 90);

    // The label stand-in hands the picture back unchanged.
    EXPECT_EQ(runWith([&](TVantorellEngine& e) { e.settings.add_label = true; }, bin), plain);
}

TEST_F(EffectStepsTest, TheEngineProgramFramesItsOutputOnTheCanvasOfTheWorkflowFile) {
    const std::string program = testsupport::programFolder() + "/vantorellEngine";
    ASSERT_TRUE(fs::exists(program)) << "vantorellEngine is not built";
    // A margin of 0 is added to this canvas file.
    const std::string flow = work_.write(
        "flow.ini", "[canvasSize]\r\nsetCanvasSize=1\r\ncanvasWidth=300\r\ncanvasHeight=200\r\ncanvasMargin=0\r\n");
    const std::string output = work_.file("framed.png");
    // The engine program takes the photo, the output file and the workflow file as its three
    // arguments.
    testsupport::toolOutput("vantorellEngine", {photo_, output, flow});
    // identify prints width and height separated by a blank, so "300 200" is the canvas size read
    // back from the written PNG.
    EXPECT_EQ(identify("%w %h", output), "300 200");
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

}  // namespace
