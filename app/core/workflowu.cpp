/*
 * Builds the fixed catalogue of adjustment rows and keeps a copy of it in an in-memory SQLite
 * table for each TworkFlow. buildCatalogue joins kCatalogue's names, sections and defaults with
 * help texts. Those texts come from the entry's own OwnTexts or from the engine's settings-file
 * key table. adjustmentsCatalogue builds the catalogue once. The TworkFlow constructor creates the
 * table and inserts every row in catalogue order, with the values unset until loadDefaults or
 * loadFromFile fills them; setAdjustmentValue and adjustmetValue change and read single rows by
 * name.
 */
#include "app/core/workflowu.h"

#include <stdexcept>

#include "engine/cli/ConfigParser.h"
#include "platform/rtl/IniFiles.h"

namespace glimora {

namespace {

// Rows whose help and allowed-values texts are the editor's own; every
// other row carries the texts of the workflow settings file's key of the
// same name, so the two can never drift apart.
struct OwnTexts {
    const char* info;
    const char* defaultValues;
};

struct CatalogueEntry {
    const char* name;
    const char* section;
    // The default as text; it is stored in DefaultValue and is the fallback when a settings file
    // lacks the key.
    const char* defaultValue;
    const OwnTexts* own;  // nullptr: texts from the settings file's key table
};

constexpr OwnTexts kAutoWB{"Enable or disable Vantorell automatic color correction [color balance, exposure, contrast]",
                           "TRUE / FALSE : Default = TRUE"};
constexpr OwnTexts kDynamics{"Enable or disable Vantorell dynamics enhancement correction", "TRUE / FALSE : Default = TRUE"};
constexpr OwnTexts kDarkShadow{"Dynamics enhancement shadowstyle hard or soft light", "TRUE / FALSE : Default = TRUE"};
constexpr OwnTexts kDynBlur{"Dynamics enhancement masking border blur", "0-99 : Default = 9"};
constexpr OwnTexts kBwConvert{" Convert to Black and White image", "FALSE / TRUE : Default = FALSE"};
constexpr OwnTexts kBwRed{" RED coeff", "0 - 100  : Default = 21"};
constexpr OwnTexts kBwGreen{" GREEN coeff", "0 - 100  : Default = 71"};
constexpr OwnTexts kBwBlue{" BLUE coeff", "0 - 100  : Default = 8"};
constexpr OwnTexts kBwContrast{" contrast coeff", "0 - 100  : Default = 0"};
constexpr OwnTexts kAddWatermark{"Add watermark", "FALSE / TRUE : Default = FALSE"};
constexpr OwnTexts kWatermarkImage{"watermark file", " : Default = "};
constexpr OwnTexts kWatermarkPos{"watermark position", "C : Default = C"};
constexpr OwnTexts kWatermarkScale{"watermark scaling", "FALSE / TRUE : Default = FALSE"};
constexpr OwnTexts kWatermarkOpacity{"watermark opacity", "1 - 100 : Default = 100"};
constexpr OwnTexts kInputFolder{"Input folder for dirwarden.exe or hubkeeper.exe", "Folder path : Default = (not used)"};
constexpr OwnTexts kOutputFolder{"Output folder for dirwarden.exe or hubkeeper.exe", "Folder path : Default = (not used)"};
constexpr OwnTexts kDeleteInput{"Delete input files after processing. [dirwarden.exe or hubkeeper.exe]",
                                "TRUE / FALSE : Default = FALSE"};
constexpr OwnTexts kFormat{"Output format for dirwarden.exe or hubkeeper.exe", "JPG/TIF/PNG/PSD/BMP : Default = JPG"};

// This order becomes the table's id order, which loadFromFile follows. Sections are written
// without brackets. Two rows may point to the same OwnTexts, as autoWB and autoExposure do.
constexpr CatalogueEntry kCatalogue[] = {
    {"autoWB", "ColorCorrection", "TRUE", &kAutoWB},
    {"autoExposure", "ColorCorrection", "TRUE", &kAutoWB},
    {"DoDynamicEnhancement", "DynamicsEnhancement", "TRUE", &kDynamics},
    {"DynamicCorrectionDarkShadow", "DynamicsEnhancement", "TRUE", &kDarkShadow},
    {"DynamicCorrectionBlur", "DynamicsEnhancement", "9", &kDynBlur},
    {"intensity", "ColorCorrection", "100", nullptr},
    {"bwconvert", "BlackWhite", "FALSE", &kBwConvert},
    {"bwred", "BlackWhite", "21", &kBwRed},
    {"bwgreen", "BlackWhite", "71", &kBwGreen},
    {"bwblue", "BlackWhite", "8", &kBwBlue},
    {"bwcontrast", "BlackWhite", "0", &kBwContrast},
    {"addWatermark", "Watermark", "FALSE", &kAddWatermark},
    {"watermarkImage", "Watermark", "", &kWatermarkImage},
    {"watermarkPos", "Watermark", "C", &kWatermarkPos},
    {"watermarkScale", "Watermark", "FALSE", &kWatermarkScale},
    {"watermarkOpacity", "Watermark", "100", &kWatermarkOpacity},
    {"eq1", "ColorCorrection", "0", nullptr},
    {"eq2", "ColorCorrection", "0", nullptr},
    {"eq3", "ColorCorrection", "0", nullptr},
    {"eq4", "ColorCorrection", "0", nullptr},
    {"eq5", "ColorCorrection", "0", nullptr},
    {"eq6", "ColorCorrection", "0", nullptr},
    {"eq7", "ColorCorrection", "0", nullptr},
    {"eq8", "ColorCorrection", "0", nullptr},
    {"eq9", "ColorCorrection", "0", nullptr},
    {"eq10", "ColorCorrection", "0", nullptr},
    {"exposure", "ColorCorrection", "0", nullptr},
    {"contrast", "ColorCorrection", "0", nullptr},
    {"xsize", "Resize", "0", nullptr},
    {"ysize", "Resize", "0", nullptr},
    {"scale", "Resize", "0", nullptr},
    {"maxHeight", "Resize", "0", nullptr},
    {"maxWidth", "Resize", "0", nullptr},
    {"portraitHeight", "Resize", "0", nullptr},
    {"landscapeWidth", "Resize", "0", nullptr},
    {"dpi", "Resolution", "0", nullptr},
    {"angle", "Rotate", "0", nullptr},
    {"autoRotate", "Rotate", "TRUE", nullptr},
    {"strAngle", "Straighten", "0", nullptr},
    {"horizontal", "Flip", "FALSE", nullptr},
    {"vertical", "Flip", "FALSE", nullptr},
    {"cropx", "Crop", "0", nullptr},
    {"cropy", "Crop", "0", nullptr},
    {"sharpness", "Sharpen", "0", nullptr},
    {"softness", "Soften", "0", nullptr},
    {"deNoiseAmount", "DeNoise", "0", nullptr},
    {"usmAmount", "UnSharpMask", "0", nullptr},
    {"usmRadius", "UnSharpMask", "4", nullptr},
    {"usmThreshold", "UnSharpMask", "5", nullptr},
    {"mbEnabled", "MotionBlur", "FALSE", nullptr},
    {"mbAngle", "MotionBlur", "0", nullptr},
    {"mbDistance", "MotionBlur", "8", nullptr},
    {"iccprofile", "ColorManagement", "", nullptr},
    {"renderingIntent", "ColorManagement", "PERCEPTUAL", nullptr},
    {"useBlackPoint", "ColorManagement", "FALSE", nullptr},
    {"xmpFileName", "XMP", "", nullptr},
    {"inputfolder", "Folders", "", &kInputFolder},
    {"outputfolder", "Folders", "", &kOutputFolder},
    {"deleteinput", "Folders", "FALSE", &kDeleteInput},
    {"format", "OutputFormat", "JPG", &kFormat},
    {"jpegquality", "JpegSettings", "95", nullptr},
    {"jpegoptimized", "JpegSettings", "FALSE", nullptr},
    {"jpegprogressive", "JpegSettings", "FALSE", nullptr},
    {"tiffcompression", "TiffSettings", "FALSE", nullptr},
};

std::vector<TadjustmentRow> buildCatalogue() {
    // The parser is built here only for its key table, once per catalogue build.
    const engine::TConfigParser settingsFile;
    std::vector<TadjustmentRow> rows;
    for (const auto& entry : kCatalogue) {
        // info and defaultValues stay empty until one of the two sources fills them.
        TadjustmentRow row{entry.name, entry.defaultValue, entry.section, {}, {}};
        if (entry.own) {
            row.info = entry.own->info;
            row.defaultValues = entry.own->defaultValues;
        } else {
            const engine::Tadjustment* key = nullptr;
            for (const auto& candidate : settingsFile.adjustments)
                if (candidate.name == row.name && candidate.group == row.section) key = &candidate;
            // A row with no key in the table throws from the first call of adjustmentsCatalogue,
            // so no catalogue is built at all.
            if (!key) throw std::logic_error("adjustment without a settings-file key: " + row.name);
            row.info = key->whatis;
            row.defaultValues = key->whatvalues;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

const std::vector<TadjustmentRow>& adjustmentsCatalogue() {
    // Built on the first call; C++ makes this initialisation thread-safe, and when buildCatalogue
    // throws, the next call tries again.
    static const std::vector<TadjustmentRow> rows = buildCatalogue();
    return rows;
}

// A ":memory:" database lives only in this connection and ends with the object.
TworkFlow::TworkFlow() : adjustmentsDb(std::make_unique<TSqliteDatabase>(":memory:", true)) {
    adjustmentsDb->execute(CreateTableSql);
    fillAdjustmentsCatalogue();
}

void TworkFlow::insertAdjustment(const TadjustmentRow& row) {
    // A fresh statement for each row; Selection holds the section. id is given in insertion order,
    // which ORDER BY id relies on later. Value, Enabled, Locked and Photo2 stay NULL.
    adjustmentsDb
        ->prepare("INSERT INTO adjustments(Name, DefaultValue,Selection,Info,DefaultValues) VALUES (?,?,?,?,?);")
        .bind(1, row.name)
        .bind(2, row.defaultValue)
        .bind(3, row.section)
        .bind(4, row.info)
        .bind(5, row.defaultValues)
        .run();
}

void TworkFlow::fillAdjustmentsCatalogue() {
    // All 64 inserts run in one transaction and are committed together.
    adjustmentsDb->execute("BEGIN;");
    for (const auto& row : adjustmentsCatalogue()) insertAdjustment(row);
    adjustmentsDb->execute("COMMIT;");
}

void TworkFlow::setAdjustmentValue(const std::string& adjustment, const std::string& value) {
    // Every row with that name is updated; when no row matches, nothing changes and no error is
    // raised.
    adjustmentsDb->prepare("UPDATE adjustments SET Value=? WHERE Name=?;").bind(1, value).bind(2, adjustment).run();
}

std::string TworkFlow::adjustmetValue(const std::string& adjustment) const {
    auto select = adjustmentsDb->prepare("SELECT Value FROM adjustments WHERE Name=?;");
    select.bind(1, adjustment);
    // Stays empty when no row matches.
    std::string result;
    while (select.step()) result = select.columnText(0);  // the last row delivered wins
    return result;
}

// Copies each row's DefaultValue into its Value in a single statement.
void TworkFlow::loadDefaults() { adjustmentsDb->execute("UPDATE adjustments SET Value=DefaultValue;"); }

void TworkFlow::loadFromFile(const std::string& filename) {
    rtl::TIniFile settingsFile(filename);
    // The columns read are 0 Name, 1 DefaultValue and 2 Selection (the section).
    auto rows = adjustmentsDb->prepare("SELECT Name, DefaultValue, Selection FROM adjustments ORDER BY id;");
    std::vector<std::pair<std::string, std::string>> values;
    // Values are collected first and written only after the SELECT has finished, so no UPDATE runs
    // on the table while the query is still stepping over it.
    while (rows.step())
        values.emplace_back(rows.columnText(0),
                            settingsFile.ReadString(rows.columnText(2), rows.columnText(0), rows.columnText(1)));
    for (const auto& [name, value] : values) setAdjustmentValue(name, value);
}

}  // namespace glimora
