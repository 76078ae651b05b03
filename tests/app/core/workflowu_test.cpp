/*
 * Checks TworkFlow, which keeps the editor's adjustments as rows of an SQLite table named
 * adjustments seeded from adjustmentsCatalogue, and compares that catalogue with the engine's
 * TConfigParser key table. Every test builds its own TworkFlow; rows start with a NULL Value until
 * loadDefaults fills them. setAdjustmentValue and adjustmetValue work by exact row name, and
 * loadFromFile reads an INI settings file in which any key missing takes its default.
 */
#include "app/core/workflowu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/cli/ConfigParser.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

// Reads ten columns as text; the IS NULL columns come back as "1" or "0", so a NULL can be told
// apart from an empty string.
std::vector<std::vector<std::string>> tableRows(TworkFlow& table) {
    auto select = table.database().prepare(
        "SELECT id, Name, Value IS NULL, DefaultValue, Enabled IS NULL, Locked IS NULL, Selection, Info, DefaultValues, "
        "Photo2 IS NULL FROM adjustments ORDER BY id;");
    std::vector<std::vector<std::string>> rows;
    while (select.step()) {
        std::vector<std::string> row;
        for (int c = 0; c < 10; ++c) row.push_back(select.columnText(c));
        rows.push_back(row);
    }
    return rows;
}

TEST(AdjustmentTable, IsCreatedWithTheExactDefinition) {
    TworkFlow table;
    auto select = table.database().prepare("SELECT sql FROM sqlite_master WHERE name='adjustments';");
    ASSERT_TRUE(select.step());
    std::string expected = TworkFlow::CreateTableSql;
    // SQLite stores the statement without its trailing ';', so CreateTableSql must end with
    // exactly one.
    expected.pop_back();  // the store keeps the statement without its ";"
    EXPECT_EQ(select.columnText(0), expected);
}

TEST(AdjustmentTable, HoldsTheCatalogueInOrderWithUnsetValues) {
    TworkFlow table;
    const auto rows = tableRows(table);
    // 64 rows, with ids 1 to 64 following catalogue order.
    ASSERT_EQ(rows.size(), 64u);
    const auto& catalogue = adjustmentsCatalogue();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        EXPECT_EQ(rows[i][1], catalogue[i].name);
        EXPECT_EQ(rows[i][2], "1") << "value set before loadDefaults";
        EXPECT_EQ(rows[i][4] + rows[i][5] + rows[i][9], "111") << "Enabled, Locked, Photo2 are never written";
        // A NULL value reads back as an empty string.
        EXPECT_EQ(table.adjustmetValue(catalogue[i].name), "");
    }
    EXPECT_EQ(rows[0][1], "autoWB");
    EXPECT_EQ(rows[5][1], "intensity");
    EXPECT_EQ(rows[63][1], "tiffcompression");
}

// The rows the editor shares with the workflow settings file must say
// exactly what the file's key table says about them.
TEST(AdjustmentTable, SharedKeysCarryTheSettingsFileTexts) {
    const engine::TConfigParser settingsFile;
    // These rows keep the editor's own info and value texts; their section and default must still
    // match the engine's.
    const std::set<std::string> ownTexts = {"autoWB", "autoExposure", "DoDynamicEnhancement",
                                            "DynamicCorrectionDarkShadow", "DynamicCorrectionBlur", "bwconvert",
                                            "bwred", "bwgreen", "bwblue", "bwcontrast", "addWatermark",
                                            "watermarkImage", "watermarkPos", "watermarkScale", "watermarkOpacity",
                                            "inputfolder", "outputfolder", "deleteinput", "format"};
    int shared = 0;
    for (const auto& row : adjustmentsCatalogue()) {
        // Every key is compared with every row, so a name listed twice in the key table would be
        // counted twice.
        for (const auto& key : settingsFile.adjustments) {
            if (key.name != row.name) continue;
            SCOPED_TRACE(row.name);
            ++shared;
            EXPECT_EQ(key.group, row.section);
            EXPECT_EQ(key.defaultValue, row.defaultValue);
            if (!ownTexts.count(row.name)) {
                EXPECT_EQ(key.whatis, row.info);
                EXPECT_EQ(key.whatvalues, row.defaultValues);
            }
        }
    }
    // 61 of the 64 rows are shared with the settings file.
    EXPECT_EQ(shared, 61);
}

TEST(AdjustmentTable, OwnTextsKeepTheirBlanks) {
    const auto& catalogue = adjustmentsCatalogue();
    // Leading blanks and doubled spaces are kept exactly as they stand.
    EXPECT_EQ(catalogue[7].info, " RED coeff");
    EXPECT_EQ(catalogue[7].defaultValues, "0 - 100  : Default = 21");
    EXPECT_EQ(catalogue[12].defaultValues, " : Default = ");
    EXPECT_EQ(catalogue[59].defaultValues, "JPG/TIF/PNG/PSD/BMP : Default = JPG");
}

TEST(AdjustmentTable, DefaultsRestoreEveryRow) {
    TworkFlow table;
    table.loadDefaults();
    EXPECT_EQ(table.adjustmetValue("intensity"), "100");
    EXPECT_EQ(table.adjustmetValue("watermarkImage"), "");
    // Every row becomes "x", then intensity becomes "": the empty string is stored, and only
    // loadDefaults brings every row back to its default.
    for (const auto& row : adjustmentsCatalogue()) table.setAdjustmentValue(row.name, "x");
    table.setAdjustmentValue("intensity", "");
    EXPECT_EQ(table.adjustmetValue("intensity"), "") << "an empty value is a value, not the default";
    table.loadDefaults();
    for (const auto& row : adjustmentsCatalogue()) EXPECT_EQ(table.adjustmetValue(row.name), row.defaultValue) << row.name;
}

// Values come from file names and template files: none of them may change
// which rows a statement touches.
TEST(AdjustmentTable, HostileValuesRoundTrip) {
    TworkFlow table;
    table.loadDefaults();
    // SQL fragments, column names, an empty string and UTF-8 text must each come back unchanged
    // and leave watermarkPos at its default "C".
    const std::vector<std::string> values = {"/tmp/a\"b; DROP TABLE adjustments;--.png", "Info", "Name", "id",
                                             "'); DELETE FROM adjustments; --", "", "ümlaut \xE2\x82\xAC"};
    for (const auto& value : values) {
        table.setAdjustmentValue("watermarkImage", value);
        EXPECT_EQ(table.adjustmetValue("watermarkImage"), value);
        EXPECT_EQ(table.adjustmetValue("watermarkPos"), "C") << "another row changed by " << value;
    }
    // No statement deleted or added a row.
    EXPECT_EQ(tableRows(table).size(), 64u);
}

TEST(AdjustmentTable, NamesMatchExactlyAndUnknownNamesChangeNothing) {
    TworkFlow table;
    table.loadDefaults();
    // A column name, a case variant and a trailing quote match no row, so nothing changes and the
    // unknown names read as empty.
    table.setAdjustmentValue("Name", "X");
    table.setAdjustmentValue("AUTOWB", "X");
    table.setAdjustmentValue("autoWB\"", "X");
    for (const auto& row : adjustmentsCatalogue()) EXPECT_EQ(table.adjustmetValue(row.name), row.defaultValue);
    EXPECT_EQ(table.adjustmetValue("AUTOWB"), "");
    EXPECT_EQ(table.adjustmetValue("noSuchKey"), "");
}

TEST(AdjustmentTable, ReadsAWorkflowSettingsFile) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/settings.ini";
    // A CRLF INI file with three sections that set intensity, watermarkPos and angle.
    std::ofstream(file) << "[ColorCorrection]\r\nintensity=40\r\n[Watermark]\r\nwatermarkPos=NW\r\n[Rotate]\r\nangle=90\r\n";
    TworkFlow table;
    table.loadFromFile(file);
    EXPECT_EQ(table.adjustmetValue("intensity"), "40");
    EXPECT_EQ(table.adjustmetValue("watermarkPos"), "NW");
    EXPECT_EQ(table.adjustmetValue("angle"), "90");
    // autoWB is not in the file, so it reads as its default TRUE.
    EXPECT_EQ(table.adjustmetValue("autoWB"), "TRUE") << "a key the file lacks takes its default";
}

}  // namespace
}  // namespace glimora
