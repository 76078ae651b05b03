#pragma once
// The named adjustments of the editor: one row per adjustment key with its
// current value, default, section of the workflow settings file, help text
// and allowed-values text, kept in an in-memory SQLite table for the life of
// the object. Values are text.
#include <memory>
#include <string>
#include <vector>

#include "app/core/SqliteDatabase.h"

namespace glimora {

// One catalogue row as inserted at creation.
struct TadjustmentRow {
    std::string name;
    std::string defaultValue;
    std::string section;
    std::string info;           // help text
    std::string defaultValues;  // allowed-values text
};

// The 64 rows in catalogue order.
const std::vector<TadjustmentRow>& adjustmentsCatalogue();

class TworkFlow {
public:
    // The exact table definition.
    static constexpr const char* CreateTableSql =
        "CREATE TABLE adjustments (id INTEGER PRIMARY KEY, Name TEXT, Value TEXT, DefaultValue TEXT, "
        "Enabled TEXT, Locked TEXT, Selection TEXT,Info TEXT, DefaultValues TEXT, Photo2 TEXT);";

    // Creates the in-memory table and inserts the catalogue; values unset.
    TworkFlow();

    // Sets the value of the row named adjustment (exact, case-sensitive);
    // an unknown name changes nothing.
    void setAdjustmentValue(const std::string& adjustment, const std::string& value);
    // The row's value; the empty text for an unknown name or an unset value.
    std::string adjustmetValue(const std::string& adjustment) const;
    // Every value := its default.
    void loadDefaults();
    // Every value := the workflow settings file's value for the row's
    // section and name, or the default when the file lacks it.
    void loadFromFile(const std::string& filename);

    // For checks of the stored table.
    TSqliteDatabase& database() const { return *adjustmentsDb; }

private:
    void insertAdjustment(const TadjustmentRow& row);
    void fillAdjustmentsCatalogue();

    std::unique_ptr<TSqliteDatabase> adjustmentsDb;
};

}  // namespace glimora
