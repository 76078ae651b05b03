#pragma once
// The output options of the main window and the save request they make:
// the output path, the values handed to the processor facade, and whether
// the user must be asked before the original photo is overwritten.
#include <string>
#include <utility>
#include <vector>

namespace glimora {

enum class TiffCompressionChoice { None, LZW, RLE };

// The settings-store and facade text of a TIFF choice: "FALSE", "LZW", "RLE".
std::string tiffCompressionKeyText(TiffCompressionChoice choice);

enum class BlackPreservation { BlackPlane, BlackInk, Disabled };

// The engine's intent text: the intent with " BLACK PLANE" or " BLACK INK"
// appended, or alone when black preservation is off.
std::string intentWithBlackPreservation(const std::string& intent, BlackPreservation preservation);

// The file name of the sRGB profile that ships beside the program, with or
// without black-point scaling.
const char* shippedSRGBProfile(bool blackPointCompensation);

// The window's record of output options. jpegQuality, jpegOptimize,
// jpegProgressive and tiffCompression are kept for the record's layout;
// saving reads the controls instead.
struct ToutputAdjustments {
    std::string outputfile;
    bool useCMS = false;  // follows the colour-management switch
    std::string iccprofile;
    std::string renderingIntent = "PERCEPTUAL";
    bool blackPointCompensation = false;
    int jpegQuality = 0;
    bool jpegOptimize = false;
    bool jpegProgressive = false;
    std::string tiffCompression;
};

// What the save reads from the main window's output controls.
struct ToutputControls {
    std::string folderBoxText;             // ends with "/"
    std::string nameBoxText;               // without extension
    std::string extensionLabel = ".jpg";   // ".jpg", ".tif", ".png", ".psd", ".bmp"
    std::string qualityBoxText = "95";
    bool optimized = false;
    bool progressive = false;
    TiffCompressionChoice tiffCompression = TiffCompressionChoice::LZW;
    bool targetIsSRGB = true;
    bool blackPointBox = false;
    BlackPreservation blackPreservation = BlackPreservation::BlackPlane;
    bool inputFolderChoice = true;
};

struct TsaveRequest {
    std::string outputfile;
    // The name box text after the save: refilled when it was empty.
    std::string nameBoxText;
    // The facade's setValue calls, in order.
    std::vector<std::pair<std::string, std::string>> values;
    // The output is the photo itself: ask before overwriting it (the save
    // also asks when it is another photo of the to-do list).
    bool askOverwrite = false;
    // Colour management is on but the chosen profile file is gone: this
    // save goes without conversion and the user should be told.
    bool profileMissing = false;
};

// Composes one save. outputs.outputfile, iccprofile and
// blackPointCompensation are updated as the save leaves them; useCMS is
// never changed here (a missing profile affects this save only).
TsaveRequest buildSaveRequest(const ToutputControls& controls, ToutputAdjustments& outputs,
                              const std::string& currentPhoto, const std::string& safetyNameforEmpty,
                              const std::string& outputICCprofileFile, const std::string& programFolderWithSlash);

// True when writing outputfile would replace the photo: the same text in
// any letter case, or the same file as the kernel finds it (a link, "./",
// "//", a ".." after a linked folder leading to the parent of its target).
bool outputReplacesPhoto(const std::string& currentPhoto, const std::string& outputfile);

// True when writing outputfile would replace any of the photos (those of
// the to-do list), by the same rule.
bool outputReplacesAnyPhoto(const std::vector<std::string>& photos, const std::string& outputfile);

}  // namespace glimora
