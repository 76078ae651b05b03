#pragma once
// Applying a workflow template, or one of the two built-in entries, to the
// adjustment panel and the main window's output options. Reading the file
// gives a plan (what each tool group becomes, or that it stays reset); the
// plan is then applied with the panel's own processing held back, so that
// exactly one processing run follows. A hand-made file may hold numbers no
// control of the panel can show: a number comes in as its box would take it
// (clamped to the box's range); an angle that is no quarter turn leaves the
// photo unturned and a width below one pixel leaves the size alone, while
// the rest of the template applies.
#include <array>
#include <optional>
#include <string>

#include "app/core/colorPresets.h"
#include "app/core/outputAdjustmentsValuesU.h"
#include "app/core/workflowWriter.h"

namespace rtl {
class TIniFile;
}

namespace glimora {

class TadjustmentPanelModel;

// The two entries of every template list that are no files. Compared
// exactly: "automatic color correction" is a template name like any other.
inline constexpr const char* AutomaticEntry = "Automatic color correction";
inline constexpr const char* DisableEntry = "Disable color correction";

enum class TtemplateKind { File, Automatic, Disable };

struct TcolourPlan {
    bool masterOn = false;
    bool autoWB = false;
    bool autoExposure = false;
    bool dynamics = false;
    bool darkShadows = false;
    int blur = 9;
    int intensity = 100;
    int exposure = 0;
    int contrast = 0;
    std::optional<std::string> eqPreset;  // a preset button's name, when the file names one
    TeqBands bands{};
};

struct TcolourManagementPlan {
    // Left as it is when the file's intent is none of the four.
    std::optional<std::string> intent;
    std::optional<BlackPreservation> blackPreservation;
    bool blackPoint = false;  // ticks the box; never clears it
    bool useSrgb = false;
    std::string iccprofile;
    bool iccprofileExists = false;
};

struct TrotatePlan {
    int rotate = 0;  // a quarter turn, -270 to 270
    int straighten = 0;
    bool mirror = false;
    bool flip = false;
};

struct TresizePlan {
    std::optional<int> dpi;  // only a resolution above 0
    int xsize = 100;         // at least 1: a smaller width gives no plan
};

struct TsharpenPlan {
    bool usm = false;
    int usmAmount = 0, usmRadius = 0, usmThreshold = 0;
    int sharpness = 0;
};

struct TdenoisePlan {
    int denoise = 0;
    std::optional<int> noiseRadius;  // from the file's softness
};

struct TblackWhitePlan {
    int red = 21, green = 71, blue = 8, contrast = 0;
};

struct TwatermarkPlan {
    std::string file;
    std::string position = "SW";
    int opacity = 100;
    bool fit = false;
};

// A group without a plan stays as its reset left it; colour management
// without a plan is switched off.
struct TtemplatePlan {
    TtemplateKind kind = TtemplateKind::File;
    std::optional<TcolourPlan> colour;
    std::optional<TcolourManagementPlan> colourManagement;
    std::optional<TrotatePlan> rotate;
    std::optional<TresizePlan> resize;
    std::optional<TsharpenPlan> sharpen;
    std::optional<TdenoisePlan> denoise;
    std::optional<TblackWhitePlan> blackWhite;
    std::optional<TwatermarkPlan> watermark;
};

// A file of the templates folder is a template when its name ends in
// ".ini" in any letter case.
bool isTemplateFileName(const std::string& fileName);
// The file of a template: templatesFolder + "/" + name + ".ini", or the
// file of that name whose extension is another case of ".ini"; the first
// when neither exists.
std::string templateFilePath(const std::string& templatesFolder, const std::string& name);

// The template of a name is its templateFilePath; a missing file reads as
// empty. The built-in entries open no file.
TtemplatePlan readTemplatePlan(const std::string& name, const std::string& templatesFolder,
                               const TfileExists& fileExists);
TtemplatePlan templatePlanFromIni(const rtl::TIniFile& ini, const TfileExists& fileExists);

// The main window's output and colour-management state a template touches.
struct ToutputTemplateState {
    ToutputControls controls;  // output format label, target, black point, black preservation
    ToutputAdjustments outputs;  // useCMS, renderingIntent
    std::string outputICCprofileFile;
    std::string profileLabel;  // the chosen profile's file name
    // The colour-management switch: options enabled, indicator "in use
    // and locked", PNG, PSD and BMP not selectable while on.
    bool colourManagementOn = false;
};

// Applies the plan: the nine groups reset, the plan's groups set and
// locked, then one processing run through the panel. The built-in entries
// leave the output state untouched.
void applyTemplatePlan(const TtemplatePlan& plan, TadjustmentPanelModel& panel, ToutputTemplateState& output);

// Reads the template of the name (or takes the built-in entry) from the
// folder and applies it; the files a template names are looked for on disk.
void loadFromIniFile(const std::string& name, const std::string& templatesFolder, TadjustmentPanelModel& panel,
                     ToutputTemplateState& output);

}  // namespace glimora
