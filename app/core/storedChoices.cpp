#include "storedChoices.h"

#include <exception>
#include <iostream>

#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

constexpr int lowestQuality = 10;
constexpr int highestQuality = 100;

// The store's failures name its file.
void logStoreFailure(const char* step, const std::exception& error) {
    std::cerr << "glimora: " << step << " the settings failed: " << error.what() << std::endl;
}

bool isQuality(int32_t value) { return value >= lowestQuality && value <= highestQuality; }

// The quality box takes the first reading as its text and the second as
// its value; a reading that is not a whole number in the box's range
// leaves the box at its default. The text is the box's own rendering of
// the value ("095" shows as "95").
void applyQuality(const std::string& boxText, const std::string& boxValue, TstoredChoices& choices) {
    const int32_t quality = rtl::StrToIntDef(boxValue, -1);
    if (!isQuality(rtl::StrToIntDef(boxText, -1)) || !isQuality(quality)) return;
    choices.jpegQualityText = rtl::IntToStr(quality);
    choices.jpegQuality = quality;
}

void applyTiffCompression(const std::string& text, TstoredChoices& choices) {
    if (text == "LZW")
        choices.tiffCompression = TiffCompressionChoice::LZW;
    else if (text == "RLE")
        choices.tiffCompression = TiffCompressionChoice::RLE;
    else if (text == "FALSE")
        choices.tiffCompression = TiffCompressionChoice::None;
}

}  // namespace

void readStoredChoices(TapplicationSettings& settings, TstoredChoices& choices) {
    // Into a copy first: a store that fails half way changes nothing.
    TstoredChoices read = choices;
    try {
        read.last_open_dir = settings.settingValue("last_open_dir", "");
        const std::string qualityText = settings.settingValue("jpegQuality", "95");
        const std::string qualityValue = settings.settingValue("jpegQuality", "95");
        applyQuality(qualityText, qualityValue, read);
        read.jpegOptimized = settings.settingValue("jpegOptimized", "FALSE") == "TRUE";
        read.jpegProgressive = settings.settingValue("jpegProgressive", "FALSE") == "TRUE";
        applyTiffCompression(settings.settingValue("tiffCompression", "LZW"), read);
        read.removeSavedPhotos = settings.settingValue("savedPhotos", "REMOVE") == "REMOVE";
        read.loadNextPhoto = settings.settingValue("nextPhoto", "NOTLOAD") == "LOAD";
    } catch (const std::exception& error) {
        logStoreFailure("reading", error);
        return;
    }
    choices = read;
}

bool readMaximizeWindow(TapplicationSettings& settings) {
    try {
        return settings.settingValue("maximize_window", "FALSE") == "TRUE";
    } catch (const std::exception& error) {
        logStoreFailure("reading", error);
        return false;
    }
}

void writeStoredChoices(TapplicationSettings& settings, const TstoredChoices& choices) {
    try {
        settings.setValue("jpegQuality", choices.jpegQualityText);
        settings.setValue("DefaultTemplate", choices.defaultTemplate);
        settings.setValue("last_open_dir", choices.last_open_dir);
        settings.setValue("maximize_window", rtl::BoolToStr(choices.maximizeWindow));
        settings.setValue("jpegOptimized", rtl::BoolToStr(choices.jpegOptimized));
        settings.setValue("jpegProgressive", rtl::BoolToStr(choices.jpegProgressive));
        settings.setValue("tiffCompression", tiffCompressionKeyText(choices.tiffCompression));
        settings.setValue("savedPhotos", choices.removeSavedPhotos ? "REMOVE" : "KEEP");
        settings.setValue("nextPhoto", choices.loadNextPhoto ? "LOAD" : "NOTLOAD");
    } catch (const std::exception& error) {
        logStoreFailure("writing", error);
    }
}

}  // namespace glimora
