// Saving the edited photo: the image pack writes what it can; GraphicsMagick,
// ImageMagick, ExifTool and the colour-management and layer tools finish
// what it cannot (a JPEG from a TIFF, the Photoshop resource block, an
// output colour profile, a layered PSD with the input's metadata).
//
// Every road builds its result under temporary names and puts it in place
// with one rename at the end, so the previous output survives any failure
// and no half-made file appears under the output's name. Temporary files of
// a road are removed on every exit path.
#include <filesystem>
#include <system_error>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "engine/graphicsmagickOperations.h"
#include "engine/imagemagickOperations.h"
#include "engine/vantorellEngineV4.h"
#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/imagepack/ImageIO.h"
#include "platform/imagepack/Metadata.h"
#include "platform/imagepack/Thumbnail.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

namespace engine {

using helpers::FileSizeByName;
using imagepack::TImageView;
using helpers::QuoteIfContainsSpace;
using helpers::TCommandLine;

namespace {

constexpr const char* ChromaviseSoftware = "Vantorell Chromavise Engine";

// Temporary names of one road, removed when the road ends however it ends.
class TTempFiles {
public:
    TTempFiles() = default;
    TTempFiles(const TTempFiles&) = delete;
    TTempFiles& operator=(const TTempFiles&) = delete;
    ~TTempFiles() {
        for (const std::string& name : names_) rtl::DeleteFile(name);
    }
    std::string make(std::string_view ext) { return keep(helpers::GetUniqueTempFileNameExt(ext)); }
    std::string keep(std::string name) {
        names_.push_back(name);
        return name;
    }

private:
    std::vector<std::string> names_;
};

// Kept command texts never exceed the launcher's limit.
std::string limitedText(const std::string& text) {
    return text.size() > helpers::MaxCommandLineLength ? text.substr(0, helpers::MaxCommandLineLength) : text;
}

void run(const TCommandLine& command) { helpers::WinExecAndWait(command); }

// A colour-management result counts when it holds more than a header.
bool usableResult(const std::string& file, int64_t minimumSize) { return FileSizeByName(file) >= minimumSize; }

void copyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) throw rtl::EInOutError("Cannot copy " + from + " to " + to + ": " + error.message());
}

std::string intentFlag(const std::string& intent) {
    static const std::pair<const char*, const char*> intents[] = {
        {"PERCEPTUAL", "-t0"},
        {"RELATIVE COLORIMETRIC", "-t1"},
        {"SATURATION", "-t2"},
        {"ABSOLUTE COLORIMETRIC", "-t3"},
        {"PERCEPTUAL BLACK INK", "-t10"},
        {"RELATIVE COLORIMETRIC BLACK INK", "-t11"},
        {"SATURATION BLACK INK", "-t12"},
        {"PERCEPTUAL BLACK PLANE", "-t13"},
        {"RELATIVE COLORIMETRIC BLACK PLANE", "-t14"},
        {"SATURATION BLACK PLANE", "-t15"},
    };
    for (const auto& [word, flag] : intents)
        if (intent == word) return flag;
    return "-t0";
}

}  // namespace

// ---------------------------------------------------------------------
// Output options

void TVantorellEngine::setJpegQuality(int32_t qualityvalue, bool optimize, bool progressive) {
    jpegquality = qualityvalue < 10 ? 10 : qualityvalue > 100 ? 100 : qualityvalue;
    imageToProcess.params().jpegOptimize = optimize;
    imageToProcess.params().jpegProgressive = progressive;
}

void TVantorellEngine::setTiffCompression(const std::string& tiffcompression) {
    using imagepack::TTiffCompression;
    if (tiffcompression == "FALSE") imageToProcess.params().tiffCompression = TTiffCompression::None;
    if (tiffcompression == "LZW") imageToProcess.params().tiffCompression = TTiffCompression::LZW;
    if (tiffcompression == "RLE") imageToProcess.params().tiffCompression = TTiffCompression::PackBits;
}

namespace {

// Whatever the file holds goes into every output as its XMP block: a file
// that is no XMP (a photo named by mistake) must fail here, not end up as
// a broken packet or a failed save.
bool parsesAsXmp(const std::string& packet) {
    imagepack::initialiseMetadataLibrary();
    Exiv2::XmpData parsed;
    return Exiv2::XmpParser::decode(parsed, packet) == 0;
}

}  // namespace

void TVantorellEngine::setXMPmetadataFromFile(const std::string& xmpfilename) {
    // The packet keeps its bytes (UTF-8); only the line ends become CR LF.
    std::string packet;
    for (const std::string& line : rtl::SplitLines(rtl::ReadFileBytes(xmpfilename, rtl::MaxTextFileBytes))) {
        packet += line;
        packet += "\r\n";
    }
    if (!parsesAsXmp(packet))
        throw rtl::EInOutError("The file \"" + xmpfilename + "\" cannot be used as XMP metadata: it is not an XMP packet");
    imageToProcess.params().xmpPacket = packet;
}

// ---------------------------------------------------------------------
// saveOutputImage

void TVantorellEngine::saveOutputImage() {
    imagepack::TIOParams& params = imageToProcess.params();
    params.jpegQuality = jpegquality;  // the pack always writes 4:4:4

    imageToProcess.layer(0).name = "Original Image";
    imageToProcess.layer(1).name = "Edited Image";
    params.exifSoftware = vantorellsoftware;

    // The current layer goes back to 0 however the road ends.
    struct CurrentLayerReset {
        TImageView& view;
        ~CurrentLayerReset() { view.setCurrentLayer(0); }
    } reset{imageToProcess};

    if (outputformat == ".jpg") saveJpeg();
    if (outputformat == ".tif") saveTiff();
    if (outputformat == ".png") savePng();
    if (outputformat == ".psd") savePsd();
    if (outputformat == ".bmp") saveBmp();
}

void TVantorellEngine::prepareEditedLayer(TImageView& view) {
    view.setCurrentLayer(1);
    imagepack::updateExifThumbnail(view.bitmap(), view.params());
}

void TVantorellEngine::flattenOnWhite() {
    imageToProcess.setBackground({255, 255, 255});
    imageToProcess.mergeAlphaToBackground(imageToProcess.currentLayerIndex());
}

void TVantorellEngine::saveJpeg() {
    prepareEditedLayer(imageToProcess);
    flattenOnWhite();
    if (settings.cms) {
        saveColorManaged(true);
    } else if (imageToProcess.params().fileType == imagepack::ioTIFF) {
        saveJpegFromTiffInput();
    } else {
        imageToProcess.saveToFileJpeg(outputImageFilename);
    }
}

void TVantorellEngine::saveTiff() {
    prepareEditedLayer(imageToProcess);
    flattenOnWhite();
    if (settings.cms) {
        saveColorManaged(false);
    } else if (imageToProcess.params().fileType == imagepack::ioJPEG) {
        saveTiffFromJpegInput();
    } else {
        imageToProcess.saveToFileTiff(outputImageFilename);
    }
}

void TVantorellEngine::savePng() {
    prepareEditedLayer(imageToProcess);  // alpha stays
    imageToProcess.saveToFilePng(outputImageFilename);
}

void TVantorellEngine::saveBmp() {
    imageToProcess.setCurrentLayer(1);
    flattenOnWhite();
    imagepack::updateExifThumbnail(imageToProcess.bitmap(), imageToProcess.params());
    imageToProcess.saveToFileBMP(outputImageFilename);
}

// A JPEG from a TIFF input always goes through GraphicsMagick; the input's
// resource block, when it has one, goes in afterwards.
void TVantorellEngine::saveJpegFromTiffInput() {
    TTempFiles temps;
    const std::string block = extractResourceBlock();
    if (block.empty()) {
        gmFixSaveJpegFromTiff(outputImageFilename);
        return;
    }
    temps.keep(block);
    const std::string jpeg = temps.make(".jpg");
    const std::string metadata = temps.make(".jpg");
    gmFixSaveJpegFromTiff(jpeg);
    // GraphicsMagick drops EXIF and IPTC while it embeds: keep a copy to
    // take them from afterwards.
    copyFile(jpeg, metadata);
    embedResourceBlock(jpeg, block);
    exifCopyMetadata(metadata, jpeg);
    exifSetSoftware(jpeg);
    if (usableResult(jpeg, 1))
        installOutput(jpeg);
    else
        gmFixSaveJpegFromTiff(outputImageFilename);
}

void TVantorellEngine::saveTiffFromJpegInput() {
    TTempFiles temps;
    const std::string block = extractResourceBlock();
    if (block.empty()) {
        imageToProcess.saveToFileTiff(outputImageFilename);
        return;
    }
    temps.keep(block);
    const std::string tiff = temps.make(".tif");
    const std::string metadata = temps.make(".tif");
    writeWorkingTiff(tiff);
    copyFile(tiff, metadata);
    embedResourceBlock(tiff, block);
    exifCopyMetadata(metadata, tiff);
    exifSetSoftware(tiff);
    if (usableResult(tiff, 1))
        installOutput(tiff);
    else
        imageToProcess.saveToFileTiff(outputImageFilename);
}

// The output colour profile through the iccbinder variant of the format,
// with the fallbacks for data the tool cannot read as it comes: first as
// CMYK data, then the CMYK or grey repairs.
void TVantorellEngine::saveColorManaged(bool jpegVariant) {
    TTempFiles temps;
    const std::string ext = jpegVariant ? ".jpg" : ".tif";
    const std::string variant = jpegVariant ? "jpeg" : "tiff";
    // The JPEG tool leaves an empty file on failure, the TIFF tool a stub
    // or nothing. The JPEG road tries its fallbacks only after an empty
    // result: a missing one means the tool never ran.
    const int64_t minimumSize = jpegVariant ? 1 : 20;
    auto needsFallback = [&](const std::string& result) {
        return jpegVariant ? FileSizeByName(result) == 0 : !usableResult(result, minimumSize);
    };
    const std::string source = temps.make(ext);
    const std::string managed = temps.make(ext);

    if (jpegVariant) {
        imageToProcess.params().jpegQuality = 100;
        try {
            writeWorkingJpeg(source);
        } catch (...) {
            imageToProcess.params().jpegQuality = jpegquality;
            throw;
        }
        imageToProcess.params().jpegQuality = jpegquality;
    } else {
        writeWorkingTiff(source);
    }

    run(buildCmsCommand(source, managed, variant));
    if (needsFallback(managed)) run(buildCmsCommandCmykSource(source, managed, variant));
    if (needsFallback(managed)) {
        const int32_t samples = imageToProcess.params().samplesPerPixel;
        if (!jpegVariant) {
            const std::string repaired = temps.make(".tif");
            copyFile(source, repaired);
            gmFixProfileProblemGrayTIFF(repaired);
            run(buildCmsCommand(repaired, managed, "tiff"));
        } else if (samples == 4) {
            const std::string tiffIn = temps.make(".tif");
            const std::string tiffOut = temps.make(".tif");
            writeWorkingTiff(tiffIn);
            run(buildCmsCommand(tiffIn, tiffOut, "tiff"));
            if (usableResult(tiffOut, 20)) gmFixProfileProblemCmykJPEG(tiffOut, managed);
        } else if (samples == 1) {
            const std::string repaired = temps.make(".jpg");
            copyFile(source, repaired);
            gmFixProfileProblemGray(repaired);
            run(buildCmsCommand(repaired, managed, "jpeg"));
        }
    }
    // A failed conversion must not replace the output: the caller would
    // take a broken file for a result.
    if (!usableResult(managed, minimumSize))
        throw rtl::EInOutError("Color management failed: " + settings.cmscommand);

    exifCopyMetadata(source, managed);
    finishColorManagedFile(managed, source);
}

void TVantorellEngine::finishColorManagedFile(const std::string& managed, const std::string& metadataSource) {
    TTempFiles temps;
    const std::string block = extractResourceBlock();
    if (!block.empty()) {
        temps.keep(block);
        embedResourceBlock(managed, block);
        exifCopyMetadata(metadataSource, managed);
        exifSetSoftware(managed);
    }
    exifSetResolution(managed);
    installOutput(managed);
}

// A layered PSD: the photo as opened and the edited photo, the input's
// metadata put in by layermetareader.
void TVantorellEngine::savePsd() {
    TTempFiles temps;
    TImageView layered;
    keepOriginal();
    layered.assignLayer(0, storageImage.layer(0));
    layered.addLayer();
    layered.assignLayer(1, imageToProcess.layer(1));
    layered.params() = imageToProcess.params();
    prepareEditedLayer(layered);
    layered.layer(0).name = "Original Image";
    layered.layer(1).name = "Edited Image";
    layered.layer(0).visible = layered.layer(0).bitmap.width() == layered.layer(1).bitmap.width() &&
                               layered.layer(0).bitmap.height() == layered.layer(1).bitmap.height();

    const std::string plain = temps.make(".psd");
    const std::string withMetadata = temps.make(".psd");
    layered.saveToFilePSD(plain);
    TCommandLine command;
    command.arg(utilProgram("layermetareader")).arg(inputImageFilename).arg(plain).arg(withMetadata);
    run(command);
    if (!usableResult(withMetadata, 1))
        throw rtl::EInOutError("Cannot add the metadata of " + inputImageFilename + " to " + outputImageFilename);
    installOutput(withMetadata);
}

// ---------------------------------------------------------------------
// Repairs

void TVantorellEngine::gmFixSaveJpegFromTiff(const std::string& outputfilename) {
    TTempFiles temps;
    const std::string tiff = temps.make(".tif");
    const std::string jpeg = temps.make(".jpg");
    writeWorkingTiff(tiff);
    run(graphicsmagick::convertToJpeg(utilProgram("gm"), tiff, jpegquality, jpeg));
    if (!usableResult(jpeg, 1)) throw rtl::EInOutError("GraphicsMagick could not write " + outputfilename);
    exifCopyMetadata(tiff, jpeg);
    if (outputfilename == outputImageFilename) {
        installOutput(jpeg);
    } else {
        copyFile(jpeg, outputfilename);
    }
}

void TVantorellEngine::gmFixProfileProblemCmykJPEG(const std::string& filenameIN, const std::string& filenameOUT) {
    run(graphicsmagick::convertToJpeg(utilProgram("gm"), filenameIN, jpegquality, filenameOUT));
}

void TVantorellEngine::gmFixProfileProblemGrayTIFF(const std::string& filename) {
    TTempFiles temps;
    const std::string tiff = temps.make(".tif");
    run(magick::convertToTrueColorRgb(utilProgram("convert"), filename, tiff));
    if (!usableResult(tiff, 1)) throw rtl::EInOutError("ImageMagick could not convert " + filename);
    copyFile(tiff, filename);
}

void TVantorellEngine::gmFixProfileProblemGray(const std::string& filename) {
    TTempFiles temps;
    const std::string tiff = temps.make(".tif");
    const std::string convert = utilProgram("convert");
    run(magick::convertToStripTiff(convert, filename, tiff));
    if (!usableResult(tiff, 1)) throw rtl::EInOutError("ImageMagick could not convert " + filename);
    run(magick::convertToTrueColorRgbBest(convert, tiff, filename));
}

// ---------------------------------------------------------------------
// Resource block

std::string TVantorellEngine::extractResourceBlock() {
    const std::string block = helpers::GetTemp8bimFileName();
    buildExtract8bimCommand(inputImageFilename, block);
    TCommandLine command =
        graphicsmagick::extract8bim(utilProgram("gm"), rtl::ExpandFileName(inputImageFilename), block);
    run(command);
    // gm leaves an empty file when the input has no block. No file at all
    // means gm did not run: the block still counts as present, and the
    // embedding that follows simply leaves its target as it was.
    if (FileSizeByName(block) == 0) {
        rtl::DeleteFile(block);
        return {};
    }
    return block;
}

void TVantorellEngine::embedResourceBlock(const std::string& file, const std::string& blockFile) {
    buildEmbed8bimCommand(file, file, blockFile);
    run(graphicsmagick::embed8bim(utilProgram("gm"), file, blockFile, jpegquality, file));
}

void TVantorellEngine::buildExtract8bimCommand(const std::string& image, const std::string& blockFile) {
    bimCommand = limitedText(graphicsmagick::extract8bim(utilProgram("gm"), image, blockFile).text);
}

void TVantorellEngine::buildEmbed8bimCommand(const std::string& image, const std::string& target,
                                             const std::string& blockFile) {
    gmEXEcommand = limitedText(graphicsmagick::embed8bim(utilProgram("gm"), image, blockFile, jpegquality, target).text);
}

// ---------------------------------------------------------------------
// ExifTool

void TVantorellEngine::exifSetSoftware(const std::string& file) {
    TCommandLine command;
    command.arg(utilProgram("exiftool"))
        .arg(file)
        .arg(std::string("-creatortool=") + ChromaviseSoftware, " -creatortool=\"Vantorell Chromavise Engine\"")
        .arg(std::string("-software=") + ChromaviseSoftware, "-software=\"Vantorell Chromavise Engine\"")
        .arg("-overwrite_original", " -overwrite_original");
    run(command);
}

void TVantorellEngine::exifSetResolution(const std::string& file) {
    const imagepack::TIOParams& params = imageToProcess.params();
    TCommandLine command;
    command.arg(utilProgram("exiftool"))
        .arg(file)
        .arg("-resolutionunit=inches")
        .arg("-xresolution=" + rtl::IntToStr(params.dpiX))
        .arg("-Yresolution=" + rtl::IntToStr(params.dpiY))
        .arg("-overwrite_original", "-overwrite_original ");
    run(command);
}

void TVantorellEngine::exifCopyMetadata(const std::string& source, const std::string& destination) {
    TCommandLine command;
    command.arg(utilProgram("exiftool"))
        .arg("-TagsFromFile")
        .arg(source)
        .arg("-IPTC:all>IPTC:all", "\"-IPTC:all>IPTC:all\"")
        .arg("-EXIF:all>EXIF:all", "\"-EXIF:all>EXIF:all\"")
        .arg("-XMP:all>XMP:all", "\"-XMP:all>XMP:all\"")
        .arg(std::string("-creatortool=") + ChromaviseSoftware, "-creatortool=\"Vantorell Chromavise Engine\"")
        .arg(std::string("-software=") + ChromaviseSoftware, "-software=\"Vantorell Chromavise Engine\"")
        .arg("-codedcharacterset=utf8")
        .arg("-charset")
        .arg("iptc=")
        .arg("-overwrite_original", " -overwrite_original")
        .arg(destination);
    run(command);
}

// ---------------------------------------------------------------------
// Colour management commands. The text keeps the blanks around empty
// flags: "-t1   -e" for a TIFF without black point.

TCommandLine TVantorellEngine::buildCmsCommand(const std::string& input, const std::string& output,
                                               const std::string& variant) {
    TCommandLine command;
    const std::string tool = utilProgram(variant + "iccbinder");
    command.argv = {tool, "-o", settings.iccprofile};
    command.text = QuoteIfContainsSpace(tool) + " -o " + QuoteIfContainsSpace(settings.iccprofile);
    const std::string intent = intentFlag(settings.intent);
    const std::string blackPoint = settings.blackpoint ? "-b" : "";
    const std::string quality = variant == "jpeg" ? "-q" + rtl::IntToStr(jpegquality) : "";
    for (const std::string& flag : {intent, blackPoint, quality})
        if (!flag.empty()) command.argv.push_back(flag);
    command.argv.insert(command.argv.end(), {"-e", input, output});
    command.text += " " + intent + " " + blackPoint + " " + quality + " -e " + QuoteIfContainsSpace(input) + " " +
                    QuoteIfContainsSpace(output);
    settings.cmscommand = limitedText(command.text);
    return command;
}

TCommandLine TVantorellEngine::buildCmsCommandCmykSource(const std::string& input, const std::string& output,
                                                         const std::string& variant) {
    TCommandLine command = buildCmsCommand(input, output, variant);
    const std::string tool = command.argv.front();
    const std::string cmykProfile = utilsfolder + "GenericCMYKProfile.icc";
    command.argv.insert(command.argv.begin() + 1, {"-i", cmykProfile});
    const std::string plainHead = QuoteIfContainsSpace(tool) + " -o ";
    command.text = QuoteIfContainsSpace(tool) + " -i " + QuoteIfContainsSpace(cmykProfile) + " -o " +
                   command.text.substr(plainHead.size());
    settings.cmscommand = limitedText(command.text);
    return command;
}

// ---------------------------------------------------------------------

void TVantorellEngine::writeWorkingJpeg(const std::string& path) {
    imagepack::saveImageFile(path, imageToProcess.bitmap(), imageToProcess.params(), imagepack::ioJPEG);
}

void TVantorellEngine::writeWorkingTiff(const std::string& path) {
    imagepack::saveImageFile(path, imageToProcess.bitmap(), imageToProcess.params(), imagepack::ioTIFF);
}

void TVantorellEngine::installOutput(const std::string& file) {
    if (!usableResult(file, 1)) throw rtl::EInOutError("Cannot write output file " + outputImageFilename);
    rtl::TAtomicFile output(outputImageFilename);
    copyFile(file, output.tempPath());
    output.commit();
}

// Callers point utilsfolder at the running program's folder; without it
// the programs are taken from there directly.
std::string TVantorellEngine::utilProgram(const std::string& name) const {
    return utilsfolder.empty() ? helpers::programPath(name) : utilsfolder + name;
}

}  // namespace engine
