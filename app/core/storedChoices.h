#pragma once
// The user's choices that survive a restart, read from and written to the
// settings store. Reading and writing never fail: a store that cannot be
// used is reported on standard error and the defaults stay.
#include <string>

#include "applicationSettings.h"
#include "outputAdjustmentsValuesU.h"

namespace glimora {

struct TstoredChoices {
    std::string last_open_dir;
    std::string jpegQualityText = "95";  // the quality box's text
    int jpegQuality = 95;                // the quality box's value
    bool jpegOptimized = false;
    bool jpegProgressive = false;
    TiffCompressionChoice tiffCompression = TiffCompressionChoice::LZW;
    bool removeSavedPhotos = true;
    bool loadNextPhoto = false;
    bool maximizeWindow = false;
    std::string defaultTemplate;  // written only, never read back
};

// The reading at the first activation (the caller checks that the file
// exists). A quality that is not a whole number from 10 to 100 leaves 95.
void readStoredChoices(TapplicationSettings& settings, TstoredChoices& choices);
// Whether the window was maximised when the program last closed.
bool readMaximizeWindow(TapplicationSettings& settings);
// The writing at close.
void writeStoredChoices(TapplicationSettings& settings, const TstoredChoices& choices);

}  // namespace glimora
