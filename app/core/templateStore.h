#pragma once
// The per-user folder of workflow templates: one workflow settings file a
// template, named by the template. On the first start the folder is made
// and filled with the default templates that ship beside the program.
// Nothing here ever replaces an existing file.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace glimora {

// The default templates, in the order they are copied.
extern const std::array<const char*, 9> defaultTemplateNames;

// Names are cut to this many characters.
inline constexpr size_t TemplateNameLimit = 42;

struct TtemplateName {
    std::string name;    // trimmed and cut
    bool valid = false;  // long enough and free of characters a file name cannot portably hold
};
// Blanks and control characters go at both ends; the rest is cut to 42
// characters; at least 3 must remain, none of them < > : " / \ | ? * or a
// control character.
TtemplateName checkTemplateName(const std::string& typed);

struct TcreateResult {
    bool invalidName = false;
    bool exists = false;
    bool created() const { return !invalidName && !exists; }
};

enum class TcopyResult { Copied, TargetExists, NoSource };

// A template's name as a list shows it, on one line: every control
// character (a line break among them) becomes a blank.
std::string templateListText(const std::string& name);

class TtemplateStore {
public:
    // folder without a trailing "/"; programFolder where the defaults ship.
    TtemplateStore(std::string folder, std::string programFolder);
    // The user's application-data folder + "/Vantorell/WorkflowTemplates".
    static std::string userTemplatesFolder();

    const std::string& folder() const { return folder_; }
    // The template's file (its extension may be any case of ".ini").
    std::string pathOf(const std::string& name) const;

    // Creates the folder and copies the defaults, only when the folder does
    // not exist (an existing empty folder stays empty). The first default
    // that cannot be copied ends the copying without a message. Returns
    // how many were copied.
    int initIfMissing();

    // The two built-in entries and every regular file directly in the
    // folder whose name ends in ".ini" in any case, without that extension,
    // sorted by name ignoring letter case.
    std::vector<std::string> list() const;

    // Writes bytes() as a new template of the typed name; nothing is
    // written when the name is refused. Throws when the file cannot be
    // written.
    TcreateResult create(const std::string& typedName, const std::function<std::string()>& bytes) const;
    // Deletes the template's file; a missing file (a built-in entry) is no
    // error.
    void remove(const std::string& name) const;
    // Copies the template to target; an existing target stays untouched.
    TcopyResult exportTo(const std::string& name, const std::string& target) const;
    // Copies a file into the folder under its own name (a name ending in
    // any case of ".ini" gets ".ini"); an existing template stays
    // untouched. importTarget tells where it goes.
    TcopyResult importFrom(const std::string& source) const;
    std::string importTarget(const std::string& source) const;

private:
    bool copyDefault(const std::string& fileName) const;

    std::string folder_;
    std::string programFolder_;
};

}  // namespace glimora
