#pragma once
// The adjustment panel's record of the user's current choices, and how a
// processing run carries it into the processor: most fields as named text
// values, the crop rectangle, the red-eye selections and the keep-ratio
// switch straight into the engine's settings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/enginesettings.h"

namespace glimora {

class IphotoProcessor;

// Value-initialised: every switch off, every number 0, every text empty,
// as a fresh record must be before the panel sets anything.
struct Tadjustments {
    bool automaticWB = false;
    bool automaticExposure = false;
    bool dynamicsEnhancements = false;
    bool dynamicsEnhancementsDarkShadows = false;
    int32_t dynamicsEnhancementsBlur = 0;
    int32_t exposure = 0;
    int32_t contrast = 0;
    int32_t intensity = 0;
    int32_t eq1 = 0, eq2 = 0, eq3 = 0, eq4 = 0, eq5 = 0, eq6 = 0, eq7 = 0, eq8 = 0, eq9 = 0, eq10 = 0;
    bool flip = false;
    bool mirror = false;
    int32_t rotate = 0;  // quarter turns in degrees, positive to the right
    int32_t straigthen = 0;
    bool resize = false;
    int32_t xSize = 0;
    int32_t ySize = 0;
    int32_t dpi = 0;
    int32_t resizeX = 0;
    int32_t resizeY = 0;
    int32_t xSizeBeforeCrop = 0;
    int32_t ySizeBeforeCrop = 0;
    bool crop = false;
    int32_t cropx1 = 0;
    int32_t cropx2 = 0;
    int32_t cropy1 = 0;
    int32_t cropy2 = 0;
    bool cropReseted = false;
    int32_t automaticSharpen = 0;
    bool usm = false;
    int32_t usmAmount = 0;
    int32_t usmRadius = 0;
    int32_t usmThreshold = 0;
    int32_t denoise = 0;
    int32_t blur = 0;
    bool redEyeFix = false;
    bool convertToBW = false;
    int32_t BWred = 0;
    int32_t BWgreen = 0;
    int32_t BWblue = 0;
    int32_t BWcontrast = 0;
    bool needFreshImage = false;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    int32_t currentDPI = 0;
    int32_t originalWidth = 0;
    int32_t originalHeight = 0;
    int32_t originalDPI = 0;
    bool addwatermark = false;
    std::string watermarkfile;
    std::string watermarkPOS;
    bool watermarkFit = false;
    int32_t watermarkOpacity = 0;
};

// The record as the panel creates it, before any photo: the automatic
// corrections on at full strength, every geometry step off.
Tadjustments creationAdjustments();

using TnamedValues = std::vector<std::pair<std::string, std::string>>;

// The 32 keys every processing run sends first, in their fixed order:
// switches as "TRUE"/"FALSE", numbers in decimal. Angles are sent in the
// panel's own sign convention (the processor negates them).
TnamedValues namedValues(const Tadjustments& record);

// Every value a processing run writes into the adjustment table, in order:
// the 32 named values, then resize, sharpening, unsharp mask and noise.
TnamedValues processingValues(const Tadjustments& record);

// The writes that bypass the adjustment table: keep-ratio when resizing,
// the crop rectangle (right and bottom edges inclusive), the red-eye
// selections. The selections are copied into redEyeCopy, which the
// settings then refer to, so the panel may drop its own list at any time.
// Returns true when the engine must start again from the opened photo.
bool applyDirectWrites(const Tadjustments& record, const engine::TRedeyeSelectionList* panelRedEyes,
                       engine::TRedeyeSelectionList& redEyeCopy, engine::TEngineSettings& settings);

// Everything a processing run hands the processor before it starts: the
// fresh-image request, the processing values, the direct writes and the
// mapping onto the engine's settings. Clears the record's needFreshImage.
void sendAdjustments(Tadjustments& record, const engine::TRedeyeSelectionList* panelRedEyes,
                     engine::TRedeyeSelectionList& redEyeCopy, IphotoProcessor& processor);

}  // namespace glimora
