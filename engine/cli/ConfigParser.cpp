/*
 * Holds the fixed table of settings keys and makes it usable three ways: as values read from a
 * settings file, as a commented template, and as a check on the paths of a run. The constructor
 * copies every table row into adjustments in table order. readSettings then fills each key's value
 * from the INI text, falling back to the row's default, and rebuilds findindex, an upper-cased
 * name list that lines up with adjustments position by position. readvalue looks names up through
 * that list, so it needs readSettings first; checkParameters has side effects of its own, changing
 * the current directory and setting outputext.
 */
#include "engine/cli/ConfigParser.h"

#include <algorithm>
#include <array>
#include <exception>

#include "platform/imagepack/FileFormat.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

namespace engine {

namespace {

// One row of the key table: the INI section, the key name, the default written when the file lacks
// the key, and two help texts that makeTemplate writes under the key as ";Values :" and
// description lines.
struct KeyRecord {
    const char* group;
    const char* name;
    const char* defaultValue;
    const char* whatvalues;
    const char* whatis;
};

// The key table. Texts are reproduced character for character, odd blanks
// and misspellings included: users see them in the template and other
// programs depend on the names and defaults. Sections are contiguous.
constexpr KeyRecord kKeyTable[] = {
    // [ColorCorrection]
    {"ColorCorrection", "autoWB", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Enable or disable Vantorell automatic white balance corrention"},
    {"ColorCorrection", "autoExposure", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Enable or disable Vantorell automatic exposure and contrast correction "},
    {"ColorCorrection", "automaticLuminosity", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Enable or disable Vantorell Luminosity correction "},
    {"ColorCorrection", "colorCastRemove", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Enable or disable Vantorell colorcast correction "},
    {"ColorCorrection", "colorCastRemoveLevel", "100", "0 - 100 : Default = TRUE",
     "Enable or disable Vantorell colorcast correction level "},
    {"ColorCorrection", "intensity", "100", "0-100 : Default = 100",
     " Color correction intensity. How much [%]  colors of  improved image are visible."},
    {"ColorCorrection", "eq1", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq2", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq3", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq4", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq5", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq6", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq7", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq8", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq9", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "eq10", "0", "-50-0-50 : Default = 0",
     "Adjust color tones in improved image"},
    {"ColorCorrection", "exposure", "0", "-50-0-50 : Default = 0",
     "Adjust exposure in improved image"},
    {"ColorCorrection", "contrast", "0", "-50-0-50 : Default = 0",
     "Adjust contrast in improved image"},

    // [BlackWhite]
    {"BlackWhite", "bwconvert", "FALSE", "TRUE / FALSE : Default = FALSE",
     "Convert Image to Black and White"},
    {"BlackWhite", "bwred", "21", "0 - 100 : Default = 21",
     "Red coefficient used to convert from color to gray scale"},
    {"BlackWhite", "bwgreen", "71", "0 - 100 : Default = 71",
     "Green coefficient used to convert from color to gray scale"},
    {"BlackWhite", "bwblue", "8", "0 - 100 : Default = 8",
     "Blue coefficient used to convert from color to gray scale"},
    {"BlackWhite", "bwcontrast", "0", "-100 - 100 : Default = 0",
     "Adjust Contrast of BW Image"},

    // [Watermark]
    {"Watermark", "addWatermark", "FALSE", "TRUE / FALSE : Default = FALSE",
     "Add Watermark to Edited Image"},
    {"Watermark", "watermarkImage", "", "Filename : Default = ",
     "Image File for Watermark"},
    {"Watermark", "watermarkPos", "C", "NE / N / NW / E / C / W / SE / S / SE : Default = C",
     "Watermark position"},
    {"Watermark", "watermarkScale", "FALSE", "TRUE / FALSE : Default = FALSE",
     "Scale Watermark image"},
    {"Watermark", "watermarkTile", "0", "1 / 0 : Default = 0",
     "Tile watermark"},
    {"Watermark", "watermarkOpacity", "100", "0 - 100 : Default = 100",
     "Watermark opacity"},

    // [Resize]
    {"Resize", "xsize", "0", "1 - [pixels] : Default = 0 (not used)",
     "Width to improved image. If ysize not defined then new height will be calculated automatilly (aspect ratio saved)"},
    {"Resize", "ysize", "0", "1 -  [pixels] : Default = 0 (not used)",
     "Height to improved image. If xsize not defined then new width will be calculated automatilly (aspect ratio saved)"},
    {"Resize", "scale", "0", "1 - 500 [%] : Default = 0 (not used)",
     "Scales down or up image size (aspect ratio saved)"},
    {"Resize", "maxHeight", "0", "1 -  [pixels] : Default = 0 (not used)",
     "Maximum height for image. (aspect ratio saved)"},
    {"Resize", "maxWidth", "0", "1 -  [pixels] : Default = 0 (not used)",
     "Maximum width for image. (aspect ratio saved)"},
    {"Resize", "portraitHeight", "0", "1 -  [pixels] : Default = 0 (not used)",
     "Maximum height for portrait image  [height > width]. (aspect ratio saved)"},
    {"Resize", "landscapeWidth", "0", "1 -  [pixels] : Default = 0 (not used)",
     "Maximum width for landscape image  [width > height]. (aspect ratio saved)"},

    // [Resolution]
    {"Resolution", "dpi", "0", " 1 - [dpi] : Default = (not used) ",
     "Resolution of improved image "},
    {"Resolution", "dpiselect", "ALL", " ALL / SMALLER / BIGGER : Default = ALL ",
     "Select which images are resampled based on current DPI resolution"},

    // [Rotate]
    {"Rotate", "angle", "0", "-90,-180,-270,0,90,180,270 [degrees]  : Default = 0",
     "Rotate improved image. Positive values rotates clockwise. Negative values rotates counter clockwise.   "},
    {"Rotate", "autoRotate", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Disable automatic orientation adjustment. Image rotated automatically by EXIF orientation TAG"},

    // [Straighten]
    {"Straighten", "strAngle", "0", "-19 - 0 - +19 [degrees]  : Default = 0",
     "Straighten and Crop improved image. Positive values rotates clockwise. Negative values rotates counter clockwise.   "},

    // [Flip]
    {"Flip", "horizontal", "FALSE", " TRUE / FALSE : Default = FALSE",
     "Flip improved image across the horizontal axis"},
    {"Flip", "vertical", "FALSE", " TRUE / FALSE : Default = FALSE",
     "Flip  improved image across the vertical axis"},

    // [Crop]
    {"Crop", "cropx", "0", " 0 - 100 %  : Default = 0  (not used)",
     "Cropping width ratio  [width / height]   "},
    {"Crop", "cropy", "0", " 0 - 100 % : Default = 0  (not used)",
     "Cropping height ratio  [width / height]  "},

    // [Sharpen]
    {"Sharpen", "sharpness", "0", "0-100%  : Default = 0  (not used)",
     "Sharpen Improved Image Automatically"},

    // [Soften]
    {"Soften", "softness", "0", "0-100%  : Default = 0  (not used)",
     "Soften Improved Image"},

    // [DeNoise]
    {"DeNoise", "deNoiseAmount", "0", "0-100%  : Default = 0  (not used)",
     "DeNoise and Clean Improved Image"},

    // [UnSharpMask]
    {"UnSharpMask", "usmAmount", "0", "1-500% : Default = 0  (not used)",
     "Unsharp masking amout  "},
    {"UnSharpMask", "usmRadius", "4", "1 - 250 [pixels] : Default = 4 ",
     "Unsharp masking radius  "},
    {"UnSharpMask", "usmThreshold", "5", "0 - 255  : Default = 5 ",
     "Unsharp masking Threshold  "},

    // [MotionBlur]
    {"MotionBlur", "mbEnabled", "FALSE", "TRUE/FALSE  : Default = FALSE  (not used).",
     "Is Motion Blur used"},
    {"MotionBlur", "mbAngle", "0", "0-360 [degrees] : Default = 0  (not used)",
     "Motion blur angle  "},
    {"MotionBlur", "mbDistance", "8", "0 - [pixels] : Default = 8  (not used).",
     "Motion blur distance  "},

    // [ColorManagement]
    {"ColorManagement", "iccprofile", "", "ICC profile path + filename : Default =  (not used) ",
     "Convert improved image to ICC profile"},
    {"ColorManagement", "renderingIntent", "PERCEPTUAL", "PERCEPTUAL / RELATIVE COLORIMETRIC / ABSOLUTE COLORIMETRIC / SATURATION : Default = PERCEPTUAL",
     "Rendering Intent for ICC profile conversion"},
    {"ColorManagement", "useBlackPoint", "FALSE", "TRUE/FALSE : Default = false",
     "Is black point compensation used with ICC profile conversion"},

    // [XMP]
    {"XMP", "xmpFileName", "", "XMP file filename + path : Default = (not used) ",
     "Include XMP-metadata file to processed image [JPEG / TIFF / PSD]"},

    // [Folders]
    {"Folders", "inputfolder", "", "Folder path : Default = (not used)",
     "Input folder for Dirwarden.exe or Watchdock.exe"},
    {"Folders", "outputfolder", "", "Folder path : Default = (not used)",
     "Output folder for Dirwarden.exe or Watchdock.exe"},
    {"Folders", "deleteinput", "FALSE", "TRUE / FALSE : Default = FALSE",
     "Delete input files after processing. [Dirwarden.exe or Watchdock.exe]"},

    // [OutputFormat]
    {"OutputFormat", "format", "JPG", "JPG/TIF/PNG/PSD/BMP : Default = JPG",
     "Output format for Dirwarden.exe or Watchdock.exe"},

    // [JpegSettings]
    {"JpegSettings", "jpegquality", "95", "1-100",
     "Quality factor, from 1 to 100. High values produce better image quality but require more disk space."},
    {"JpegSettings", "jpegoptimized", "FALSE", "TRUE / FALSE",
     "Baseline Optimization. If enabled, specifies the Jpeg compressor to use an optimal Huffman table."},
    {"JpegSettings", "jpegprogressive", "FALSE", "TRUE / FALSE",
     "Interlaced progressive JPEG format, in which data is compressed in multiple passes of progressively higher detail."},

    // [TiffSettings]
    {"TiffSettings", "tiffcompression", "FALSE", "FALSE / LZW / RLE ",
     "TIFF Compression: FALSE = Uncompressed TIFF. LZW = LZW compression. RLE = RLE compression."},

    // [DynamicsEnhancement]
    {"DynamicsEnhancement", "DoDynamicsEnhancement", "TRUE", "TRUE / FALSE : Default = TRUE",
     "Enable or disable Vantorell automatic rich dynamics enhancement"},
    {"DynamicsEnhancement", "DynamicsContrast", "DEEP", "DEEP / FLAT : Default = DEEP",
     "Contrast enhancement style with rich dynamics enhancer"},
    {"DynamicsEnhancement", "DynamicsLevel", "100", "0 - 100  : Default = 100",
     "Dynamics Enhancement Level"},
    {"DynamicsEnhancement", "DynamicsBlur", "9", "0 - 100  : Default = 9",
     "Dynamics Enhancement Blur"},
    {"DynamicsEnhancement", "ExposureBoost", "FALSE", "FALSE / TRUE  : Default = FALSE",
     "Exposure Boost"},

    // [ColorGrading]
    {"ColorGrading", "colorgradingenabled", "FALSE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading  Filter"},
    {"ColorGrading", "colorgradinglevel", "20", "0 - 100  : Default = 20",
     "Color Grading Filter"},
    {"ColorGrading", "colorgradingmode", "NORMAL", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading Filter"},

    // [ColorGradingBlack]
    {"ColorGradingBlack", "colorgradingbenabled", "TRUE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading black Filter"},
    {"ColorGradingBlack", "colorgradingblevel", "40", "0 - 100  : Default = 20",
     "Color Grading black Filter"},
    {"ColorGradingBlack", "colorgradingbmode", "OVERLAY", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading black Filter"},

    // [ColorGradingWhite]
    {"ColorGradingWhite", "colorgradingwenabled", "TRUE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading white Filter"},
    {"ColorGradingWhite", "colorgradingwlevel", "40", "0 - 100  : Default = 20",
     "Color Grading white Filter"},
    {"ColorGradingWhite", "colorgradingwmode", "SOFTLIGHT", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading white Filter"},

    // [ColorGradingColor1]
    {"ColorGradingColor1", "colorgradingc1enabled", "TRUE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading Color1 Filter"},
    {"ColorGradingColor1", "colorgradingc1level", "80", "0 - 100  : Default = 80",
     "Color Grading Color1 Filter"},
    {"ColorGradingColor1", "colorgradingc1mode", "SOFTLIGHT", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading Color1 Filter"},
    {"ColorGradingColor1", "colorgradingc1color", "#FFC79902", "#FFC79902",
     "Color Grading Color1 Filter"},

    // [ColorGradingColor2]
    {"ColorGradingColor2", "colorgradingc2enabled", "FALSE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading Color2 Filter"},
    {"ColorGradingColor2", "colorgradingc2level", "80", "0 - 100  : Default = 80",
     "Color Grading Color1 Filter"},
    {"ColorGradingColor2", "colorgradingc2mode", "SOFTLIGHT", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading Color1 Filter"},
    {"ColorGradingColor2", "colorgradingc2color", "#FFC74E00", "#FFC74E00",
     "Color Grading Color1 Filter"},

    // [ColorGradingColor3]
    {"ColorGradingColor3", "colorgradingc3enabled", "FALSE", "FALSE / TRUE  : Default = FALSE",
     "Color Grading Color3 Filter"},
    {"ColorGradingColor3", "colorgradingc3level", "80", "0 - 100  : Default = 80",
     "Color Grading Color3 Filter"},
    {"ColorGradingColor3", "colorgradingc3mode", "SOFTLIGHT", "NORMAL / OVERLAY / SOFTLIGHT",
     "Color Grading Color3 Filter"},
    {"ColorGradingColor3", "colorgradingc3color", "#FF1E6D00", "#FF1E6D00",
     "Color Grading Color3 Filter"},

    // [reconstructdarklightcolors]
    {"reconstructdarklightcolors", "reconstruct_dark", "FALSE", "TRUE / FALSE",
     "reconstruct dark colors"},
    {"reconstructdarklightcolors", "reconstruct_light", "FALSE", "TRUE / FALSE",
     "reconstruct light colors"},
    {"reconstructdarklightcolors", "reconstruct_light_manual_level", "15", "1-128",
     "reconstruct light colors"},
    {"reconstructdarklightcolors", "reconstruct_dark_manual_level", "15", "1-128",
     "reconstruct light colors"},

    // [autoreconstructdarklightcolors]
    {"autoreconstructdarklightcolors", "reconstruct_dark_percentile", "1.0", "0.01 - 50",
     "reconstruct_dark_percentile"},
    {"autoreconstructdarklightcolors", "reconstruct_light_percentile", "1.0", "0.01 - 50",
     "reconstruct_light_percentile"},
    {"autoreconstructdarklightcolors", "auto_reconstruct_dark", "FALSE", "TRUE / FALSE",
     "auto_reconstruct_dark"},
    {"autoreconstructdarklightcolors", "auto_reconstruct_light", "FALSE", "TRUE / FALSE",
     "auto_reconstruct_light"},

    // [selectiveColorAdjustment]
    {"selectiveColorAdjustment", "selectiveColorAdjustmentSkinEnabled", "FALSE", "TRUE / FALSE",
     "Selective HSL"},
    {"selectiveColorAdjustment", "selectiveColorAdjustmentGreenEnabled", "FALSE", "TRUE / FALSE",
     "Selective HSL"},
    {"selectiveColorAdjustment", "selectiveColorAdjustmentBlueEnabled", "FALSE", "TRUE / FALSE",
     "Selective HSL"},

    // [selectiveUSM]
    {"selectiveUSM", "selectiveUSMSkinEnabled", "FALSE", "TRUE / FALSE",
     "Selective USM"},
    {"selectiveUSM", "selectiveUSMGreenEnabled", "FALSE", "TRUE / FALSE",
     "Selective USM"},
    {"selectiveUSM", "selectiveUSMBlueEnabled", "FALSE", "TRUE / FALSE",
     "Selective USM"},

    // [tonebender]
    {"tonebender", "usecurves", "FALSE", "TRUE / FALSE",
     "USE tonebender"},
    {"tonebender", "curvesfile", "", "Filename",
     "tonebenders ACV file"},
    {"tonebender", "curveslevel", "100", "0-100",
     "curves level"},
    {"tonebender", "curvesblending", "NORMAL", "",
     "curves blending"},

    // [avoidhighlightsclipping]
    {"avoidhighlightsclipping", "avoid_highlights_clipping_enabled", "FALSE", "",
     ""},
    {"avoidhighlightsclipping", "avoid_highlights_clipping_area_start", "240", "",
     ""},
    {"avoidhighlightsclipping", "avoid_highlights_clipping_area_stop", "255", "",
     ""},
    {"avoidhighlightsclipping", "avoid_highlights_clipping_tolerance", "20", "",
     ""},
    {"avoidhighlightsclipping", "avoid_highlights_clipping_correction", "20", "",
     ""},

    // [boostColors]
    {"boostColors", "useBoostColors", "FALSE", "",
     ""},
    {"boostColors", "boostColorsIntensitety", "30", "",
     ""},

    // [addLabel]
    {"addLabel", "useAddLabel", "FALSE", "",
     ""},

    // [canvasSize]
    {"canvasSize", "setCanvasSize", "0", "",
     ""},
};

// Input formats the image pack recognises but that are not photos.
bool isPhotoFormat(imagepack::TFileType type) {
    // Only these six types are rejected; every other type detectFileFormat can return, including
    // any added to the image pack later, counts as a photo here.
    switch (type) {
        case imagepack::ioUnknown:
        case imagepack::ioAVI:
        case imagepack::ioPS:
        case imagepack::ioPDF:
        case imagepack::ioWMV:
        case imagepack::ioMPEG:
            return false;
        default:
            return true;
    }
}

// Detection failures that derive from std::exception give false, so the caller reports the input
// as unsupported rather than failing; anything else thrown still propagates.
bool isSupportedInput(const std::string& input) {
    try {
        return isPhotoFormat(imagepack::detectFileFormat(input));
    } catch (const std::exception&) {
        // A missing or unreadable file is simply no photo.
        return false;
    }
}

// Changes the process's current directory as a side effect, so later relative paths resolve
// against the output's folder. An output path with no folder part gives an empty folder and false,
// and so does a folder that cannot be entered.
bool enterFolderOf(const std::string& output) {
    const std::string folder = rtl::ExtractFileDir(output);
    if (folder.empty()) return false;
    try {
        rtl::SetCurrentDir(folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The match is case-insensitive and includes the leading dot: ".Tif" upper-cases to ".TIF" and
// passes, while ".jpeg" becomes ".JPEG" and fails, because only the three-letter forms are listed.
bool isOutputExtension(const std::string& ext) {
    static constexpr std::array<std::string_view, 5> kOutputExtensions = {
        ".JPG", ".TIF", ".PNG", ".PSD", ".BMP"};
    const std::string upper = rtl::UpperCase(ext);
    return std::find(kOutputExtensions.begin(), kOutputExtensions.end(), upper) !=
           kOutputExtensions.end();
}

// The settings file's bytes. A missing or unreadable file gives every key
// its default; a file that cannot be a settings file fails instead: a
// device or FIFO (read forever, or waited on), one too large to read whole,
// and binary data (NUL bytes without a UTF-16 byte-order mark).
std::string settingsFileText(const std::string& filename) {
    // This check runs outside the try, so whatever it throws reaches the caller; only a failure to
    // open the file during the read is turned into an empty text.
    rtl::CheckInputFile(filename, rtl::MaxTextFileBytes);
    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(filename, rtl::MaxTextFileBytes);
    } catch (const rtl::EFOpenError&) {
        // An empty text parses to an INI with no keys, so readSettings gives every key its
        // default.
        return {};
    }
    // Runs only after a successful read, so binary content fails loudly, where a missing file
    // quietly falls back to the defaults.
    if (rtl::HoldsBinaryData(bytes)) throw rtl::Exception("Not valid configuration file");
    return bytes;
}

}  // namespace

// Filling the table here lets makeTemplate run without any settings file; readvalue still throws
// until readSettings has built findindex.
TConfigParser::TConfigParser() {
    initAdjustments();
}

// Rebuilds the list in table order, so position i always holds row i. makeTemplate relies on that
// order to write one section header per run of keys in the same group.
void TConfigParser::initAdjustments() {
    adjustments.clear();
    adjustments.reserve(std::size(kKeyTable));
    for (const KeyRecord& record : kKeyTable) {
        Tadjustment key;
        key.name = record.name;
        key.defaultValue = record.defaultValue;
        key.whatis = record.whatis;
        key.whatvalues = record.whatvalues;
        key.group = record.group;
        adjustments.push_back(std::move(key));
    }
}

// The INI text is read and parsed before anything is cleared, so if settingsFileText throws, the
// values and findindex from the last successful read stay as they were.
void TConfigParser::readSettings(const std::string& filename) {
    const rtl::TIniFile file = rtl::TIniFile::fromText(settingsFileText(filename));
    findindex.clear();
    findindex.reserve(adjustments.size());
    for (Tadjustment& key : adjustments) {
        // A key missing from the file gets the table's default text. For example, with no
        // jpegquality line the value is "95".
        key.value = file.ReadString(key.group, key.name, key.defaultValue);
        // findindex[i] is adjustments[i].name in upper case; readvalue turns a position in
        // findindex into the same position in adjustments.
        findindex.push_back(rtl::UpperCase(key.name));
    }
}

// Finds the key by a linear, case-insensitive search and returns its value as text, leaving any
// conversion to the caller. For example, readvalue("JpegQuality") upper-cases to "JPEGQUALITY",
// finds the position of jpegquality, and returns its value. If names repeat, std::find stops at
// the first one.
std::string TConfigParser::readvalue(std::string_view name) const {
    const std::string wanted = rtl::UpperCase(name);
    const auto found = std::find(findindex.begin(), findindex.end(), wanted);
    if (found == findindex.end()) {
        // The table is never empty, so an empty findindex only happens when readSettings has not
        // run yet; that case gets its own message, separate from an unknown name.
        if (findindex.empty())
            throw EListError("Workflow setting \"" + std::string(name) +
                             "\" requested before the settings file was read");
        throw EListError("Unknown workflow setting \"" + std::string(name) + "\"");
    }
    return adjustments[static_cast<size_t>(found - findindex.begin())].value;
}

// Checks an input path, an output path and a settings path and returns one code. Because the
// checks run in a fixed order and each failure replaces the code, a later check's failure wins.
// For example, an unsupported input together with a ".gif" output returns CheckOutputExtension.
int TConfigParser::checkParameters(const std::string& input, const std::string& output,
                                   const std::string& config) {
    // Every test runs and a failing one overwrites the code: the caller
    // reports the last failure in this order.
    int code = CheckPassed;
    if (!isSupportedInput(input)) code = CheckInputNotSupported;
    // Runs even when the input check has failed, so the current directory is changed whenever the
    // output's folder can be entered.
    if (!enterFolderOf(output)) code = CheckOutputFolderMissing;
    // Stored in lower case with its dot, for example ".jpg". It is set on every call, before its
    // own test, so a rejected extension is still left in outputext.
    outputext = rtl::LowerCase(rtl::ExtractFileExt(output));
    if (!isOutputExtension(outputext)) code = CheckOutputExtension;
    // AutomaticConfig skips the existence test, so the settings path is only checked when a real
    // file name is given.
    if (config != AutomaticConfig && !rtl::FileExists(config)) code = CheckConfigMissing;
    return code;
}

// The reserve counts 5 header lines, 2 lines (blank and header) for each of the 36 sections in the
// table, and 4 lines per key. It only sets capacity, so a wrong count costs a reallocation, not
// lines.
void TConfigParser::makeTemplate() {
    templateLines.clear();
    templateLines.reserve(5 + 2 * 36 + 4 * adjustments.size());
    templateLines.push_back(";Template for Vantorell Kitbench configuration file");
    templateLines.push_back(
        ";This template contains all adjustments for color correction, image processing and "
        "color management");
    templateLines.push_back(";Add value to each adjustment or remove it. ");
    templateLines.push_back(
        ";If adjustment removed then default value is used or adjustment is disabled");
    // Separator lines hold one blank, not nothing.
    templateLines.push_back(" ");

    // Points at the group of the last header written. The pointer stays valid because adjustments
    // is not changed during this loop. Each group is compared only with the one before it, so the
    // table's sections must stay contiguous, or a section would be written twice.
    const std::string* previousGroup = nullptr;
    for (const Tadjustment& key : adjustments) {
        if (previousGroup == nullptr || *previousGroup != key.group) {
            templateLines.push_back(" ");
            templateLines.push_back("[" + key.group + "]");
            previousGroup = &key.group;
        }
        // Every key is written with its table default, not with a value read from a file. For
        // example: "jpegquality=95", then ";jpegquality = Quality factor, …", then ";Values :
        // 1-100", then " ".
        templateLines.push_back(key.name + "=" + key.defaultValue);
        templateLines.push_back(";" + key.name + " = " + key.whatis);
        templateLines.push_back(";Values : " + key.whatvalues);
        templateLines.push_back(" ");
    }
}

// Writes the lines built by the last makeTemplate call, with CRLF line endings. Calling
// makeTemplate first is what fills templateLines.
void TConfigParser::saveTemplate(const std::string& filename) const {
    rtl::SaveLinesCRLF(filename, templateLines);
}

}  // namespace engine
