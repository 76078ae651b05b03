#pragma once
// The correction engine as one object: the photo in a working view and a
// storage view, the colour analysis, the parameter record, opening (with a
// resolution probe alongside), the correction pipeline and saving.
//
// Calling order, which every caller follows:
//   1. construct (command-line mode: iskitbench true; main program: false),
//      then switch the image pack's colour management off;
//   2. set utilsfolder and vantorellsoftware (the main program also sets
//      isglimora);
//   3. set inputImageFilename (and the output fields, the two orbitane_
//      paths) and call openInputImage;
//   4. fill settings: opening has just reset them to their defaults;
//   5. processInputImage (the main program repeats it after every change);
//   6. the output options (setJpegQuality or setTiffCompression,
//      setXMPmetadataFromFile), outputImageFilename, outputformat, then
//      saveOutputImage.
//
// Working view imageToProcess: layer 0 the photo as opened, layer 1 the
// edited photo, layer 2 a temporary layer of single steps (between steps
// only layers 0 and 1 exist). Storage view storageImage: layer 0 the photo
// as opened (in the engine program only once a step needs it), layers 1..3
// the cached results of colour-cast removal, luminosity and dynamics in the
// main program's interactive mode.
//
// One thread at a time uses an engine; nothing inside is locked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/ColorCorrectionV4.h"
#include "engine/colorCastRemoval.h"
#include "engine/enginesettings.h"
#include "engine/fixDpiValueToolU.h"
#include "helpers/CommandLine.h"
#include "platform/imagepack/Histogram.h"
#include "platform/imagepack/ImageView.h"
#include "platform/imagepack/PackSettings.h"
#include "platform/rtl/IniFiles.h"

namespace engine {

// Above this many pixels the main program's engine stops caching.
inline constexpr int64_t LargePhotoPixels = 48797100;

// The engine's own default software name for the EXIF software tag.
inline constexpr const char* DefaultEngineSoftware = "Vantorell Chromavise Engine";

class TVantorellEngine {
public:
    explicit TVantorellEngine(bool iskitbench);
    ~TVantorellEngine();
    TVantorellEngine(const TVantorellEngine&) = delete;
    TVantorellEngine& operator=(const TVantorellEngine&) = delete;

    // Resets settings, loads inputImageFilename into layer 0 of both views
    // while the resolution probe runs, and starts the photo's bookkeeping
    // afresh. Throws when the photo cannot be decoded.
    void openInputImage();
    // The correction pipeline: leaves the corrected photo in layer 1 and
    // layer 0 current. Writes exposure, contrast, colorCorrectionLevel and
    // reconstruct_dark_light_intensitety back into settings.
    void processInputImage();
    // Writes layer 1 to outputImageFilename in the format outputformat
    // names (".jpg", ".tif", ".png", ".psd", ".bmp", exactly); any other
    // value writes nothing. The previous output is replaced only by a
    // complete new file. Throws when no output could be made.
    void saveOutputImage();

    // Output options.
    // JPEG quality limited to 10..100; Huffman optimisation, progressive.
    void setJpegQuality(int32_t qualityvalue, bool optimize, bool progressive);
    // "FALSE": none, "LZW": LZW, "RLE": PackBits; anything else (case
    // counts) leaves the compression as it was.
    void setTiffCompression(const std::string& tiffcompression);
    // The file's lines, each followed by CR LF, become the output's XMP
    // block. Throws rtl::EFOpenError when the file cannot be read.
    void setXMPmetadataFromFile(const std::string& xmpfilename);

    // True when the image pack can read the file's content as a photo:
    // false for unknown content, video, PostScript, PDF and unreadable files.
    static bool checkimagefile(const std::string& filename);

    // Repairs used while saving, through GraphicsMagick and ImageMagick from
    // the program folder. All but the CMYK repair (judged by its caller
    // through the file it leaves) throw rtl::EInOutError when their result
    // could not be made.
    // The working view through a TIFF and GraphicsMagick to a JPEG.
    void gmFixSaveJpegFromTiff(const std::string& outputfilename);
    // One GraphicsMagick conversion of a (CMYK) file to a JPEG.
    void gmFixProfileProblemCmykJPEG(const std::string& filenameIN, const std::string& filenameOUT);
    // Rewrites the file as a true-colour RGB TIFF.
    void gmFixProfileProblemGrayTIFF(const std::string& filename);
    // Rewrites the file as true-colour RGB (through a TIFF of eight rows a strip).
    void gmFixProfileProblemGray(const std::string& filename);

    // The JPEG quality saving uses (95 from construction).
    int32_t jpegQuality() const { return jpegquality; }
    // Command-line behaviour: the pipeline caches nothing.
    bool isKitbench() const { return kitbenchEngine; }

    // The cache view. Public for the main program's views and for checks;
    // only the engine writes it.
    imagepack::TImageView storageImage;

private:
    int32_t jpegquality = 95;
    bool kitbenchEngine = false;
    // Lives only inside openInputImage.
    std::unique_ptr<TfixDpiValueTool> fixDpiValueTool;

public:
    std::unique_ptr<TColorCorrection> vantorellColorCorrection;
    std::string inputImageFilename;
    std::string outputImageFilename;
    // Set by the main program when the next run starts again from the
    // photo as opened; cleared by openInputImage.
    bool needFreshImage = false;
    imagepack::TImageView imageToProcess;
    int32_t processingMeterValue = 0;
    // Folder of the external programs, with a trailing "/"; callers set the
    // running program's folder. Empty: that folder is used directly.
    std::string utilsfolder;
    // The watermark image while the watermark step runs.
    std::unique_ptr<imagepack::TImageView> watermarktmp;
    // Output extension, lower case with its point.
    std::string outputformat = ".jpg";
    // Written into the EXIF software tag of files the image pack writes.
    std::string vantorellsoftware = DefaultEngineSoftware;
    int32_t orgXsize = 0;
    int32_t orgYsize = 0;
    int32_t orgDPI = 0;
    // The last command texts that extract and embed a Photoshop resource
    // block (cut to the launcher's limit).
    std::string bimCommand;
    std::string gmEXEcommand;
    std::string EXIFTOOLcommand;  // not used
    long double colorcast_coeff_red = 1.0L;
    long double colorcast_coeff_green = 1.0L;
    long double colorcast_coeff_blue = 1.0L;
    TEngineSettings settings;
    // The white-balance coefficients file while it is read.
    std::unique_ptr<rtl::TIniFile> removeColorCastINI;
    bool colorcast_calculated = false;
    bool colorcast_tempImage_created = false;
    bool luminance_tempImage_created = false;
    bool dynamics_tempImage_created = false;
    bool latest_colorCast_value = false;
    bool latest_luminance_value = false;
    bool latest_dynamics_value = false;
    int32_t latest_intensitety_value = 0;
    bool latest_dynamicsdarkshadow_value = false;
    int32_t latest_dynamicsblur_value = 0;
    bool runned_once = false;
    // Low-memory mode for a very large photo in the main program.
    bool glimora_memory_fix = false;
    bool isglimora = false;
    // Handed to the sibling tools the pipeline starts.
    std::string orbitane_workflow_settings_file;
    std::string orbitane_workflow_original_file;
    TeqDisplayValues ColorCorrectionSpectrumValues;

private:
    // Pipeline frame.
    // Geometry steps act on layer 0 as well in the interactive modes.
    bool geometryOnOriginal() const { return !kitbenchEngine || glimora_memory_fix; }
    // Storage layer 0, the photo as opened. The main program reads it
    // again and again, so it is copied at every open. The engine program
    // reads it only for a layered PSD, and changes layer 0 only by flipping
    // and mirroring: it takes the copy just before either, which spares
    // most runs a photo-sized copy and its memory. Until then layer 0 is
    // the photo as opened.
    bool originalKept = false;
    bool keepsOriginalAtOpen() const { return isglimora || !kitbenchEngine; }
    void keepOriginal();
    void restoreFreshOriginal();
    void startEditedLayer();
    void mergeLeftoverLayer();
    void finishRunBookkeeping();

    // Effects through external programs (vantorellEngineV4_effects.cpp):
    // layer 1 goes out as a temporary BMP to a program of utilsfolder and
    // its result comes back into layer 1; a missing or undecodable result
    // leaves layer 1 as it was.
    // Step 12: huezoner with the workflow file of the selective colours.
    void selectiveColorAdjustment();
    // Step 14: tonebender with the curves file, its level and blend word.
    void applyCurvesFile(const std::string& curvesFile);
    // Step 15: grainsoother on one file that it overwrites.
    void reduceNoise();
    // Step 19: gm's unsharp with the sharpening amount.
    void gmSharpen();
    // Step 21: gm's unsharp with the unsharp-mask settings.
    void gmUnsharpMask();
    // Step 25: borderframer (the result may have another size).
    void addCanvas();
    // Step 26: captionstamp, given the original photo's path first.
    void stampLabel();

    // Red-eye removal and the watermark (vantorellEngineV4_geometry.cpp,
    // vantorellEngineV4_watermark.cpp; the geometry and the other pack
    // effects are free steps in vantorellEngineV4_geometry.h).
    // Step 17: one pass per selection of settings.RedeyeSelections on
    // layer 1; nothing without a list.
    void removeRedEyes();
    // Step 24: when addWatermark is on and the watermark file exists, tiled
    // or positioned by watermarkTile.
    void applyWatermark();
    // Fitted, placed by watermarkPos and blended into layer 1 through a
    // temporary layer at watermarkOpacity.
    void addPositionedWatermark();
    // Repeated over layer 1 by ImageMagick's composite; without a readable
    // result layer 1 stays as it was.
    void compositeTiledWatermark();

    // White-balance coefficients and colour-cast removal
    // (vantorellEngineV4_colorcast.cpp; the rules in colorCastRemoval.h).
public:
    // Multiplies each channel of the bitmap (the edited layer's) by its
    // coefficient, moved by Intensity percent from the unchanged value
    // towards the full product. An empty bitmap is left alone.
    void VTremoveColorCast(imagepack::TBitmap& proc, long double r_coeff, long double g_coeff,
                           long double b_coeff, int32_t Intensity);
private:
    // Step 3: starts measuring colorcast_coeff_* from layer 0 with
    // hueleveller when this photo's coefficients are not known yet and the
    // run needs them (always in command-line and large-photo mode; in
    // interactive mode at the first run with colour-cast removal on); no
    // measurement otherwise. At most once per photo: finishing it sets the
    // coefficients and colorcast_calculated.
    // Returns whether this run measures; the measurement is then under way
    // in whiteBalanceMeasurement (the one started at opening when layer 0
    // still gives the tool the same copy).
    bool startWhiteBalanceMeasurement();
    void finishWhiteBalanceMeasurement();
    // Started by the editor's openInputImage right after decoding, so that the tool runs
    // while the opening and the first run do work that does not need its
    // result; taken by the first run that needs the coefficients, and
    // waited for and dropped at the next opening or with the engine.
    std::optional<TWhiteBalanceMeasurement> whiteBalanceMeasurement;
    // Layer 1's share of highlight pixels against layer 0's exceeds the
    // tolerance. Leaves layer 1 current.
    bool highlightsClipped();
    // Step 5's cast removal on layer 1 (a copy of layer 0): the coefficients
    // at automatic_color_cast_remove_level, and when the guard is on and
    // trips, once more from layer 0 at the level lowered by the guard's
    // correction. Leaves layer 1 current.
    void removeColorCastWithGuard();

    // Interactive cache of steps 5 and 6, luminosity, dynamics and the
    // colour steps of step 13 (vantorellEngineV4_layers.cpp; the rules in
    // luminosityDynamics.h, colorGrading.h and colorBoost.h).
    // Start of a run: a work layer that an interrupted run left above the
    // edited photo is dropped, never merged into it.
    void discardLeftoverWorkLayers();
    // Step 1: forgets the cached results whose watched settings changed.
    void checkAnalysisCache();
    // Step 5: colour cast and luminosity, from storage layers 1 and 2 when
    // they are valid. Layer 1 already holds storage layers up to
    // `restoredThrough` (see cachedAnalysisStart): they are not copied again.
    void castAndLuminosityStep(int restoredThrough);
    // Step 6: dynamics, from storage layer 3 when it is valid.
    void dynamicsStep(int restoredThrough);
    // Step 13: colour boost, grading, manual and automatic reconstruction.
    void colorFinishingSteps();
    void addLuminosityLayer(int32_t meanBrightness);
    void setLayerOperation(const std::string& word, imagepack::TImageLayer& layer);
    void boostColors();
    // Limits of the automatic reconstruction from layer 1's grey histogram.
    void autoReconstructLimits(int32_t& low, int32_t& high);
    // A storage layer is read only while the engine caches and its flag
    // says it was written; a flag is set only together with its layer.
    bool cachedResultUsable(bool flag) const { return flag && !kitbenchEngine; }
    void restoreCachedResult(int storageLayer);
    void cacheResult(int storageLayer, bool& flag);
    // Where steps 4 to 6 of this run start: each cached result they copy
    // into layer 1 replaces the one before, so layer 1 starts as the last
    // cached result before the first step that computes (or the last of
    // all). Its storage layer; -1 for layer 0.
    int cachedAnalysisStart() const;
    // The analysis the tone step uses, of layer 1. Its histograms are kept
    // with the storage layer that layer 1 is a copy of, so a re-run from
    // that layer does not count them again.
    void analyseEditedPhoto();
    // The storage layer whose copy layer 1 is right now; -1 for none.
    int editedIsStoredAs = -1;
    struct TStoredAnalysis {
        int storageLayer = -1;
        imagepack::TGreyCoefficients weights;
        imagepack::TChannelHistograms histograms;
    };
    std::optional<TStoredAnalysis> storedAnalysis;
    // Which channels of the opened photo hold only noise: judged once, from
    // the whole photo as opened (layer 0 at the start of a run), and
    // followed by every step that corrects channels one by one, the cast
    // removal, the luminosity, the dynamics and the tone tables. Cleared by
    // openInputImage.
    const TNoiseChannels& channelsOfNoise();
    std::optional<TNoiseChannels> photoNoise;

    // Saving (vantorellEngineV4_save.cpp).
    void prepareEditedLayer(imagepack::TImageView& view);
    void flattenOnWhite();
    void saveJpeg();
    void saveTiff();
    void savePng();
    void savePsd();
    void saveBmp();
    void saveJpegFromTiffInput();
    void saveTiffFromJpegInput();
    void saveColorManaged(bool jpegVariant);
    // Extracts the input's resource block; the block file name, or "" when
    // gm left it empty (the empty file is deleted at once). A missing block
    // file counts as present.
    std::string extractResourceBlock();
    void embedResourceBlock(const std::string& file, const std::string& blockFile);
    void finishColorManagedFile(const std::string& managed, const std::string& metadataSource);
    void exifSetSoftware(const std::string& file);
    void exifSetResolution(const std::string& file);
    void exifCopyMetadata(const std::string& source, const std::string& destination);
    void buildExtract8bimCommand(const std::string& image, const std::string& blockFile);
    void buildEmbed8bimCommand(const std::string& image, const std::string& target,
                               const std::string& blockFile);
    helpers::TCommandLine buildCmsCommand(const std::string& input, const std::string& output,
                                          const std::string& variant);
    helpers::TCommandLine buildCmsCommandCmykSource(const std::string& input, const std::string& output,
                                                    const std::string& variant);
    // The photo's file written through the view's parameters.
    void writeWorkingJpeg(const std::string& path);
    void writeWorkingTiff(const std::string& path);
    // Replaces outputImageFilename by a complete copy of the file.
    void installOutput(const std::string& file);
    std::string utilProgram(const std::string& name) const;
};

}  // namespace engine
