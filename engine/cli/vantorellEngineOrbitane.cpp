// vantorellEngine: corrects one photo by a workflow settings file, or
// automatically, and reports every step and adjustment as plain lines.
//
//   vantorellEngine input output settings.ini
//   vantorellEngine input output AUTOMATIC
//   vantorellEngine -MakeTemplate [file]
//
// A failure prints its message as the last line and ends with status 1;
// the output file is written only by the final save, so callers judge a
// run by that file. SIGTERM and SIGINT are such a failure: the children
// the engine started are ended, its temporary files removed, and no output
// is written (a previous output stays as it was).
#include <memory>
#include <string>
#include <vector>

#include "engine/cli/ConfigParser.h"
#include "engine/cli/WorkflowKeys.h"
#include "engine/cli/utils.h"
#include "engine/vantorellEngineV4.h"
#include "helpers/CommandLine.h"
#include "helpers/ConsoleMain.h"
#include "helpers/HelperFunctions.h"
#include "helpers/StopSignals.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

namespace {

using engine::TConfigParser;
using engine::TVantorellEngine;
using engine::writeEmptyLine;
using engine::writeText;

constexpr const char* Banner = "                    Vantorell Engine V12.16 [2022-02-18]";
constexpr const char* SoftwareName = "Vantorell Engine V12.16";
constexpr const char* DefaultTemplateName = "KitbenchConfig.ini";

void line(const std::string& text) { writeText(text, true); }

void writeTemplate(TConfigParser& parser, const std::vector<std::string>& params) {
    // The name always comes from the second parameter, wherever the switch
    // is; a second parameter that is the switch itself names no file. It
    // is made absolute before anything is printed: a relative name from a
    // current folder that cannot be read is refused.
    const bool defaultName = params.size() < 2 || helpers::readsAsTemplateSwitch(params[1]);
    const std::string file = rtl::ExpandFileName(defaultName ? std::string(DefaultTemplateName) : params[1]);
    parser.makeTemplate();
    line(std::string(Banner) + ":");
    writeEmptyLine();
    line("Configuration template saved to:");
    line(defaultName ? file : params[1]);
    parser.saveTemplate(file);
}

// The parameter check moves the current folder to the output's folder, so
// names are made absolute against the starting folder first. An output
// without any folder part stays as it is: the check rejects it.
std::string absoluteInput(const std::string& name) {
    return name.empty() ? name : rtl::ExpandFileName(name);
}
std::string absoluteSettings(const std::string& name) {
    return name.empty() || name == TConfigParser::AutomaticConfig ? name : rtl::ExpandFileName(name);
}
std::string absoluteOutput(const std::string& name) {
    return name.find('/') == std::string::npos ? name : rtl::ExpandFileName(name);
}

void failOnCheckResult(int result) {
    // Tested in this order, whatever the check found first.
    if (result == TConfigParser::CheckInputNotSupported)
        throw rtl::Exception("Input image format not supported");
    if (result == TConfigParser::CheckConfigMissing) throw rtl::Exception("Not valid configuration file");
    if (result == TConfigParser::CheckOutputFolderMissing)
        throw rtl::Exception("Folder for output file does not exists");
    if (result == TConfigParser::CheckOutputExtension)
        throw rtl::Exception("Output file extension should be: .jpg /.tif /.png /.psd /.bmp");
}

void readAdjustments(TVantorellEngine& engine, const TConfigParser& parser, const std::string& settingsFile) {
    engine::TKeyReadingTarget target(engine.settings, engine.needFreshImage);
    target.photoWidth = engine.orgXsize;
    target.photoHeight = engine.orgYsize;
    target.photoDpi = engine.orgDPI;
    target.outputformat = engine.outputformat;
    target.settingsFile = settingsFile;
    target.setAutoOrientation = [&](bool on) { engine.imageToProcess.params().autoOrientation = on; };
    target.setTiffCompression = [&](const std::string& text) { engine.setTiffCompression(text); };
    target.setJpegQuality = [&](int32_t quality, bool optimize, bool progressive) {
        engine.setJpegQuality(quality, optimize, progressive);
    };
    target.setXMPmetadataFromFile = [&](const std::string& file) { engine.setXMPmetadataFromFile(file); };
    engine::readWorkflowKeys(parser, target);
}

void correctPhoto(TVantorellEngine& engine, TConfigParser& parser, const std::vector<std::string>& params) {
    writeEmptyLine();
    line(std::string(Banner) + ":");
    writeEmptyLine();

    const std::string input = params[0];
    const std::string output = params[1];
    const std::string settings = params.size() > 2 ? params[2] : std::string();
    const bool automatic = settings == TConfigParser::AutomaticConfig;
    const std::string inputPath = absoluteInput(input);
    const std::string outputPath = absoluteOutput(output);
    const std::string settingsPath = absoluteSettings(settings);

    line("Input file: " + input);
    engine.orbitane_workflow_original_file = inputPath;
    writeEmptyLine();
    line("Configuration file: " + settings);
    engine.orbitane_workflow_settings_file = settingsPath;
    writeEmptyLine();
    line("Output file: " + output);

    // Only regular files are read, and a write never replaces a device,
    // FIFO, socket or folder: refused before anything is read or written.
    rtl::CheckInputFile(inputPath);
    failOnCheckResult(parser.checkParameters(inputPath, outputPath, settingsPath));
    rtl::WritableTarget(outputPath);

    if (!automatic) {
        parser.readSettings(settingsPath);
        // The one setting that must be in place before the photo loads; it
        // lives in the view and survives the reset that opening performs.
        if (parser.readvalue("autoRotate") == "FALSE") engine.imageToProcess.params().autoOrientation = false;
    }

    engine.inputImageFilename = inputPath;
    engine.outputImageFilename = outputPath;
    engine.outputformat = rtl::LowerCase(rtl::ExtractFileExt(outputPath));

    writeEmptyLine();
    line("- START -");
    writeEmptyLine();
    engine.openInputImage();
    helpers::checkStop();
    line("1. Input image loaded");

    if (!automatic) {
        writeEmptyLine();
        line("Adjustments - - - - - - - - - - - - - -");
        writeEmptyLine();
        readAdjustments(engine, parser, settingsPath);
        writeEmptyLine();
        line("- - - - - - - - - - - - - - - - - - - -");
    }

    writeEmptyLine();
    line("2. Processing input image");
    writeEmptyLine();
    engine.processInputImage();
    helpers::checkStop();
    line("3. Saving output image");
    writeEmptyLine();
    engine.saveOutputImage();
    // Never report success without the file the callers look for.
    if (!rtl::FileExists(outputPath)) throw rtl::EInOutError("Output file was not written: " + output);
    line("- READY -");
    writeEmptyLine();
}

int runEngineProgram(const std::vector<std::string>& params) {
    engine::quietMode = false;

    auto engineObject = std::make_unique<TVantorellEngine>(true);
    imagepack::setColorManagement(false);
    engineObject->utilsfolder = rtl::IncludeTrailingPathDelimiter(helpers::programFolder());
    engineObject->vantorellsoftware = SoftwareName;

    TConfigParser parser;
    engine::quietMode = false;
    bool templateWanted = false;
    for (const std::string& param : params) templateWanted = templateWanted || helpers::readsAsTemplateSwitch(param);
    writeEmptyLine();

    if (templateWanted) {
        writeTemplate(parser, params);
    } else if (params.size() < 2) {
        line(Banner);
    } else {
        correctPhoto(*engineObject, parser, params);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> params(argv + 1, argv + argc);
    return helpers::runConsoleMain(
        [&] {
            helpers::stopOnTerminationSignals();
            return runEngineProgram(params);
        },
        helpers::ErrorLineStyle::MessageOnly);
}
