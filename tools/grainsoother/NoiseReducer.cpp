#include "tools/grainsoother/NoiseReducer.h"

#include <cstdio>
#include <iostream>

#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/Blend.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

namespace grainsoother {

namespace {

void printLine(const std::string& line) {
    std::cout << line << '\n';
    std::cout.flush();
}

std::string parameter(const std::vector<std::string>& args, std::size_t index) {
    return index < args.size() ? args[index] : std::string();
}

// gm would read a file name starting with "-" as an option.
std::string asFileArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// The work folder of one run, removed on every way out of the run.
class TWorkFolder {
public:
    TWorkFolder() : path_(helpers::CreateTempFolder()) {}
    ~TWorkFolder() { helpers::DeleteFolderRecursive(path_); }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

TNoiseReductionParameters readParameters(const std::vector<std::string>& args) {
    TNoiseReductionParameters parameters;
    parameters.input = parameter(args, 0);
    parameters.output = parameter(args, 1);
    parameters.enhancePasses = rtl::StrToInt(parameter(args, 2));
    parameters.opacity = rtl::StrToInt(parameter(args, 3));
    return parameters;
}

helpers::TCommandLine despeckleCommand(const std::string& gmPath, const std::string& input, int32_t enhancePasses,
                                       const std::string& result) {
    using helpers::QuoteIfContainsSpace;
    const std::string inputArgument = asFileArgument(input);
    const std::string resultArgument = asFileArgument(result);
    helpers::TCommandLine command;
    command.argv = {gmPath, "convert", inputArgument, "-despeckle"};
    command.text = QuoteIfContainsSpace(gmPath) + " convert " + QuoteIfContainsSpace(inputArgument) + "  -despeckle ";
    // A pass count from a settings file can be as large as two thousand
    // million; once the text is over the launcher's limit the command is
    // refused whatever follows, so the passes stop being added there
    // instead of filling the memory.
    for (int32_t pass = 0; pass < enhancePasses && command.fitsLimit(); ++pass) {
        command.argv.push_back("-enhance");
        command.text += " -enhance ";
    }
    command.argv.push_back(resultArgument);
    command.text += QuoteIfContainsSpace(resultArgument);
    return command;
}

void blendFiltered(imagepack::TBitmap& unfiltered, const imagepack::TBitmap& filtered, int32_t opacity) {
    if (filtered.width() != unfiltered.width() || filtered.height() != unfiltered.height())
        throw rtl::EInOutError("The filtered picture is " + rtl::IntToStr(filtered.width()) + "x" +
                               rtl::IntToStr(filtered.height()) + ", the input " + rtl::IntToStr(unfiltered.width()) +
                               "x" + rtl::IntToStr(unfiltered.height()));
    imagepack::TBlendParams blend;
    blend.opacity = opacity / 100.0;
    imagepack::blendBitmap(unfiltered, filtered, blend);
}

void reduceNoise(const std::vector<std::string>& args) {
    printLine(Banner);
    const TNoiseReductionParameters parameters = readParameters(args);
    // Started from a folder that was removed, a relative name finds no file:
    // refused here with the reason, before GraphicsMagick runs on it. gm and
    // the image reader are given the names as they stand.
    for (const std::string* path : {&parameters.input, &parameters.output})
        static_cast<void>(rtl::ExpandFileName(*path));

    const TWorkFolder work;
    const std::string result = work.path() + "/GMOUT_" + helpers::NewGuidText() + ".bmp";
    const helpers::TCommandLine command =
        despeckleCommand(helpers::programPath("gm"), parameters.input, parameters.enhancePasses, result);
    printLine(command.text);
    helpers::WinExecAndWait(command);

    // Both pictures are in memory before the output is touched: the engine
    // passes the same file as input and output.
    imagepack::TIOParams io;
    io.autoOrientation = true;
    imagepack::TBitmap picture = imagepack::loadImageFile(parameters.input, io);
    // Blending over nothing would turn the photo black: without a result
    // the output stays as it is.
    if (!rtl::FileExists(result))
        throw rtl::EInOutError("GraphicsMagick left no result for " + parameters.input);
    const imagepack::TBitmap filtered = imagepack::loadBitmapFile(result);
    blendFiltered(picture, filtered, parameters.opacity);
    imagepack::saveImageFile(parameters.output, picture, io, imagepack::ioBMP);
}

}  // namespace grainsoother
