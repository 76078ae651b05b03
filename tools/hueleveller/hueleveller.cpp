// hueleveller INPUT RESULT.ini
//
// Measures how far the brightest, least saturated pixels of a photo are
// from white and writes one multiplier per channel into section "coeff" of
// the result file (redratio_value, greenratio_value, blueratio_value).
// Every image step is an ImageMagick convert beside this program; up to
// four of them run at once. SIGTERM or SIGINT ends them, removes the work
// folder and ends the run with status 1, leaving the result file as it was.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/CommandLine.h"
#include "helpers/ConsoleMain.h"
#include "helpers/HelperFunctions.h"
#include "helpers/StopSignals.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tools/hueleveller/ImageMagickInputName.h"
#include "tools/hueleveller/imagemagickCommandMaskMeanU.h"
#include "tools/hueleveller/imagemagickCommandMeanU.h"
#include "tools/hueleveller/imagemagickCommandU.h"

namespace {

constexpr const char* Banner = "Vantorell Engine White Balance Tool 1.0";

// The work folder goes with everything in it however the run ends.
struct TWorkFolder {
    std::string path;
    ~TWorkFolder() {
        if (!path.empty()) helpers::DeleteFolderRecursive(path);
    }
};

// The temporary files of one run, by their number in the measurement.
struct TWorkFiles {
    std::string input, mask, red, green, blue, redMasked, greenMasked, blueMasked;
    std::string maskMean, redMean, greenMean, blueMean;

    explicit TWorkFiles(const std::string& folder) {
        auto name = [&](int number, std::string_view ext) {
            return folder + "/" + rtl::IntToStr(number) + "_" + helpers::NewGuidText() + std::string(ext);
        };
        input = name(1, ".mpc");
        mask = name(3, ".mpc");
        red = name(7, ".mpc");
        green = name(10, ".mpc");
        blue = name(12, ".mpc");
        redMasked = name(5, ".mpc");
        greenMasked = name(6, ".mpc");
        blueMasked = name(23, ".mpc");
        maskMean = name(14, ".txt");
        redMean = name(20, ".txt");
        greenMean = name(21, ".txt");
        blueMean = name(22, ".txt");
    }
};

// Appends the blank-separated words of a fixed option text.
helpers::TCommandLine& words(helpers::TCommandLine& command, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) command.arg(text.substr(start, end - start));
        start = end + 1;
    }
    return command;
}

helpers::TCommandLine convertCommand(const std::string& convert) {
    helpers::TCommandLine command;
    command.arg(convert);
    return command;
}

helpers::TCommandLine separateCommand(const std::string& convert, const TWorkFiles& f, char channel,
                                      const std::string& output) {
    helpers::TCommandLine command = convertCommand(convert);
    command.arg(f.input);
    words(command, std::string("-set colorspace RGB -channel ") + channel + " -separate");
    command.arg(output);
    return command;
}

helpers::TCommandLine maskCommand(const std::string& convert, const TWorkFiles& f) {
    helpers::TCommandLine command = convertCommand(convert);
    command.arg(f.input);
    words(command,
          "-set colorspace RGB -colorspace HSB -channel G -negate -channel GB -separate +channel "
          "-compose multiply -composite +channel -contrast-stretch 0,1% -fill black +opaque white");
    command.arg(f.mask);
    return command;
}

// The mean of an image into a text file, on ImageMagick's 0..65535 scale.
helpers::TCommandLine meanCommand(const std::string& convert, const std::string& image,
                                  const std::string& meanFile) {
    helpers::TCommandLine command = convertCommand(convert);
    command.arg(image).arg("-format").arg("%[mean]", "\"%[mean]\"");
    command.arg("info:" + meanFile, "info:" + helpers::QuoteIfContainsSpace(meanFile));
    return command;
}

helpers::TCommandLine maskedChannelCommand(const std::string& convert, const std::string& channel,
                                           const TWorkFiles& f, const std::string& output) {
    helpers::TCommandLine command = convertCommand(convert);
    command.arg(channel).arg(f.mask);
    words(command, "-compose multiply -composite");
    command.arg(output);
    return command;
}

// The photo as ImageMagick must see it: an absolute path, so that no name
// can pass for an option ("-write ...") or pick a coder ("msl:..."). Only
// the current folder goes in front: a ".." stays for the kernel to follow.
// A relative name while the current folder cannot be read is refused.
std::string plainInputPath(const std::string& parameter) {
    return rtl::ExpandFileName(parameter.empty() ? std::string("./") : parameter);
}

// Every mean ImageMagick takes allocates and clears a statistics table of
// several megabytes, in a fresh process each time, and faulting that memory
// in page by page takes a good third of such a convert's time. Transparent
// huge pages fault it in by the 2 MB instead of the 4 KB; the measurement is
// the same.
// Set before any worker starts; a choice already in the environment stands.
void preferHugePagesForImageMagick() {
    const char* given = std::getenv("GLIBC_TUNABLES");
    std::string tunables = given ? given : "";
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    if (!tunables.empty()) tunables += ':';
    tunables += "glibc.malloc.hugetlb=1";
    ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

// The result file is INI text the coefficients are added to, never the
// photo being measured (under any name: a link, a hard link, another
// spelling, or a name convert reads as that file, such as "b.ppm[0]")
// nor any other file of binary data: such a file is refused, as it stands,
// before anything is measured. A photo in a text format (plain PNM, SVG,
// XPM) holds no binary data, so only its name tells it.
std::string checkedResultPath(const std::string& input, const std::string& resultParameter) {
    const std::string result = rtl::ExpandFileName(resultParameter);
    std::vector<std::string> photos = hueleveller::filesImageMagickMayRead(input);
    photos.push_back(input);  // also when it names no file yet
    for (const std::string& photo : photos)
        if (rtl::SameFile(photo, result))
            throw rtl::EFCreateError("Cannot write \"" + resultParameter +
                                     "\": it is the input photo, not INI text; it was left as it is.");
    rtl::CheckIniFileRewritable(result, resultParameter);
    return result;
}

int measure(const std::string& inputParameter, const std::string& resultParameter) {
    const std::string input = plainInputPath(inputParameter);
    const std::string resultFile = checkedResultPath(input, resultParameter);
    preferHugePagesForImageMagick();
    const std::string convert = helpers::programPath("convert");

    TWorkFolder work;
    work.path = helpers::CreateTempFolder();
    const TWorkFiles f(work.path);

    // Step 1: the photo once into the pixel cache, so that the seven later
    // commands read it without decoding it again. A failure shows later:
    // every measurement fails and each ratio stays 1.
    {
        helpers::TCommandLine command = convertCommand(convert);
        command.arg(input).arg(f.input);
        hueleveller::runCommand(command);
    }

    // Step 2: the three channels and the mask with its mean, at once.
    hueleveller::TimagemagickCommand red, green, blue;
    hueleveller::TimagemagickCommandMaskMean mask;
    red.commandline = separateCommand(convert, f, 'R', f.red);
    green.commandline = separateCommand(convert, f, 'G', f.green);
    blue.commandline = separateCommand(convert, f, 'B', f.blue);
    mask.commandline1 = maskCommand(convert, f);
    mask.commandline2 = meanCommand(convert, f.mask, f.maskMean);
    mask.mask_mean_file = f.maskMean;
    red.Start();
    green.Start();
    blue.Start();
    mask.Start();
    red.WaitFor();
    green.WaitFor();
    blue.WaitFor();
    mask.WaitForMask();
    // A stop ends the commands early: no further step starts.
    helpers::checkStop();

    // Step 3: each channel times the mask and its mean, at once. They need
    // the mask, not its mean, so they run while the mask's mean is taken:
    // one ImageMagick start less on the way to the result.
    hueleveller::TimagemagickCommandMean redMean, greenMean, blueMean;
    struct Channel {
        hueleveller::TimagemagickCommandMean& worker;
        const std::string& separated;
        const std::string& masked;
        const std::string& meanFile;
    };
    const Channel channels[] = {{redMean, f.red, f.redMasked, f.redMean},
                                {greenMean, f.green, f.greenMasked, f.greenMean},
                                {blueMean, f.blue, f.blueMasked, f.blueMean}};
    for (const Channel& c : channels) {
        c.worker.commandline1 = maskedChannelCommand(convert, c.separated, f, c.masked);
        c.worker.commandline2 = meanCommand(convert, c.masked, c.meanFile);
        c.worker.mean_file = c.meanFile;
    }
    for (const Channel& c : channels) c.worker.Start();
    mask.WaitFor();
    for (const Channel& c : channels) {
        c.worker.WaitFor();
        c.worker.setMaskMean(mask.maskmean_value);
    }
    helpers::checkStop();

    rtl::WriteIniStrings(resultFile, {
                                         {"coeff", "redratio_value", rtl::FloatToStr(redMean.ratio_value)},
                                         {"coeff", "greenratio_value", rtl::FloatToStr(greenMean.ratio_value)},
                                         {"coeff", "blueratio_value", rtl::FloatToStr(blueMean.ratio_value)},
                                     });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2) {
        std::cout << Banner << '\n';
        return 0;
    }
    return helpers::runConsoleMain(
        [&] {
            helpers::stopOnTerminationSignals();
            return measure(args[0], args[1]);
        },
        helpers::ErrorLineStyle::ClassNameAndMessage);
}
