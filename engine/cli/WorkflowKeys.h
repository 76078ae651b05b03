#pragma once
// How the engine program turns the keys of a workflow settings file into
// engine settings, printing a line for every adjustment it applies.
//
// Every key is read only where its step reads it, so a malformed number
// in a key that a switched-off step would use costs nothing; a malformed
// number that is read ends the run (rtl::EConvertError).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/cli/ConfigParser.h"
#include "engine/enginesettings.h"

namespace engine {

// What the reading needs of the engine, so that it runs without a photo.
struct TKeyReadingTarget {
    TKeyReadingTarget(TEngineSettings& settingsRecord, bool& freshImageFlag)
        : settings(settingsRecord), needFreshImage(freshImageFlag) {}

    TEngineSettings& settings;
    bool& needFreshImage;
    // The photo as opened.
    int32_t photoWidth = 0;
    int32_t photoHeight = 0;
    int32_t photoDpi = 0;
    // ".jpg", ".tif", ...: the output options apply only to their format.
    std::string outputformat;
    // The workflow settings file itself, handed to the selective-colour tool.
    std::string settingsFile;
    std::function<void(bool on)> setAutoOrientation;
    std::function<void(const std::string& compression)> setTiffCompression;
    std::function<void(int32_t quality, bool optimize, bool progressive)> setJpegQuality;
    std::function<void(const std::string& xmpFile)> setXMPmetadataFromFile;
};

// Reads the keys in their fixed order into target.settings (and the
// engine through target), writing the adjustment lines. Throws
// rtl::Exception for "XMP file not found", "ICC profile file not found"
// and unreadable numbers.
void readWorkflowKeys(const TConfigParser& parser, TKeyReadingTarget& target);

}  // namespace engine
