#pragma once
// The workflow settings file: its fixed key table, the reader the engine
// program uses, the check of the engine command line and the commented
// template of the file.
//
// The file is an INI file; which keys exist, in which section, with which
// default, is fixed by the key table. Other programs (the main program, the
// sibling tools) read and write the same keys, and the template shows the
// table's help and allowed-values texts to users exactly as they stand.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace engine {

// One key of the table.
struct Tadjustment {
    std::string name;          // key name as written in the file
    std::string value;         // the text read for the key by readSettings
    std::string defaultValue;  // used when the file lacks the key
    std::string whatis;        // help text
    std::string whatvalues;    // allowed-values text (shown, never enforced)
    std::string group;         // section name
};

// readvalue was asked for a name the table does not hold, or before any
// readSettings.
class EListError : public rtl::Exception {
public:
    explicit EListError(const std::string& message) : rtl::Exception(message) {}
    const char* className() const noexcept override { return "EListError"; }
};

class TConfigParser {
public:
    // Results of checkParameters; when several tests fail, the last one
    // in this order wins: input, output folder, output extension, config.
    static constexpr int CheckPassed = 0;
    static constexpr int CheckInputNotSupported = 1;
    static constexpr int CheckOutputFolderMissing = 2;
    static constexpr int CheckConfigMissing = 3;
    static constexpr int CheckOutputExtension = 22;

    // The configuration word that stands for "no file, automatic defaults".
    static constexpr std::string_view AutomaticConfig = "AUTOMATIC";

    TConfigParser();

    // Reads every key of the table from the file (defaults for what it
    // lacks, also when it is missing or unreadable). UTF-16 with a
    // byte-order mark is read as such. Throws for what cannot be a
    // settings file: a device, FIFO or socket, a file over
    // rtl::MaxTextFileBytes, or NUL bytes without a UTF-16 byte-order mark
    // ("Not valid configuration file").
    void readSettings(const std::string& filename);

    // The value read for the key, the name matched ignoring case.
    // Throws EListError for an unknown name or before readSettings.
    std::string readvalue(std::string_view name) const;

    // Checks the engine command line: 0 when every test passes, else the
    // code of the last failing test (see the constants above). Changes the
    // process's current folder to the output's folder, so relative names
    // used afterwards resolve there: callers pass absolute paths. Sets
    // outputext. Never throws.
    int checkParameters(const std::string& input, const std::string& output,
                        const std::string& config);

    // Fills templateLines with the commented template of the file.
    void makeTemplate();
    // Writes templateLines as a text file, CR LF after every line, replacing
    // an existing file atomically. Throws rtl::EFCreateError on failure.
    void saveTemplate(const std::string& filename) const;

    // The key table in its fixed order; owned by the parser.
    std::vector<Tadjustment> adjustments;
    // Upper-case key names in table order; filled by readSettings.
    std::vector<std::string> findindex;
    // The template's lines; filled by makeTemplate.
    std::vector<std::string> templateLines;
    // The output's extension in lower case, dot included; set by
    // checkParameters.
    std::string outputext;

private:
    void initAdjustments();
};

}  // namespace engine
