/*
 * Works out which existing files ImageMagick could read for an input name. The name itself wins if
 * it exists. Otherwise its folder is searched: the name is taken with and without a trailing
 * "[...]", plain forms are checked directly, and pattern forms have frame templates turned into
 * "*" and braces expanded before one scan of the folder.
 */
#include "tools/hueleveller/ImageMagickInputName.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>

namespace hueleveller {

namespace {

// stat follows links, so a dangling link counts as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// "{a,b}x" as "ax" and "bx", nested braces included; a brace without its
// pair is an ordinary character.
std::vector<std::string> braceAlternatives(const std::string& pattern) {
    // With no brace the pattern is its own single alternative, which also ends the recursion.
    const std::size_t open = pattern.find('{');
    if (open == std::string::npos) return {pattern};
    std::vector<std::size_t> commas;
    int depth = 0;
    std::size_t close = std::string::npos;
    // Stops at the brace closing the first "{"; only commas at depth 1 split, so "{a,{b,c}}" gives
    // "a" and "{b,c}".
    for (std::size_t i = open; i < pattern.size() && close == std::string::npos; ++i) {
        if (pattern[i] == '{') ++depth;
        else if (pattern[i] == '}' && --depth == 0) close = i;
        else if (pattern[i] == ',' && depth == 1) commas.push_back(i);
    }
    // An unmatched first "{" leaves the whole pattern as it is, later braces included.
    if (close == std::string::npos) return {pattern};
    const std::string before = pattern.substr(0, open), after = pattern.substr(close + 1);
    std::vector<std::string> alternatives;
    std::size_t start = open + 1;
    // The closing brace ends the last piece: "x{a,b}y" has open 1, commas 3 and 5, and gives "xay"
    // and "xby".
    commas.push_back(close);
    for (std::size_t end : commas) {
        // The recursive call expands nested braces and braces in the text after.
        for (std::string& expanded : braceAlternatives(before + pattern.substr(start, end - start) + after))
            alternatives.push_back(std::move(expanded));
        start = end + 1;
    }
    return alternatives;
}

// A frame number template ("%d", "%03d", "%o", "%x") as "*": any frame.
std::string framesAsWildcards(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%') {
            std::size_t j = i + 1;
            while (j < name.size() && name[j] >= '0' && name[j] <= '9') ++j;
            // "img%03d.png" becomes "img*.png"; a "%" followed by anything else, such as "%s", is
            // kept.
            if (j < name.size() && (name[j] == 'd' || name[j] == 'o' || name[j] == 'x' || name[j] == 'X')) {
                out += '*';
                i = j;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

bool isPattern(const std::string& name) { return name.find_first_of("*?[]{}%") != std::string::npos; }

// The entries of folder that match one of the patterns.
void addMatches(const std::string& folder, const std::vector<std::string>& patterns, std::vector<std::string>& files) {
    // An empty folder means the path was "/name", so the root is scanned.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "/" : folder.c_str()), ::closedir);
    // An unreadable folder gives no matches rather than an error.
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        for (const std::string& pattern : patterns) {
            // With no flags, "*" also matches a leading dot; the break adds each entry only once.
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
                files.push_back(folder + "/" + name);
                break;
            }
        }
    }
}

}  // namespace

std::vector<std::string> filesImageMagickMayRead(const std::string& absolutePath) {
    // An existing path is returned alone, even when it holds pattern characters.
    if (exists(absolutePath)) return {absolutePath};
    const std::size_t slash = absolutePath.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = absolutePath.substr(0, slash);
    const std::string name = absolutePath.substr(slash + 1);

    // The name with and without a trailing "[...]": whether that is a frame
    // or region choice or part of a pattern, both are taken.
    std::vector<std::string> names{name};
    // "photo.tif[0]" also yields "photo.tif"; a name that is only "[...]" keeps no empty form.
    if (name.size() > 2 && name.back() == ']') {
        const std::size_t open = name.rfind('[');
        if (open != std::string::npos && open > 0) names.push_back(name.substr(0, open));
    }
    std::vector<std::string> files;
    std::vector<std::string> patterns;
    for (const std::string& candidate : names) {
        if (!isPattern(candidate)) {
            if (exists(folder + "/" + candidate)) files.push_back(folder + "/" + candidate);
            continue;
        }
        for (std::string& pattern : braceAlternatives(framesAsWildcards(candidate)))
            patterns.push_back(std::move(pattern));
    }
    // All patterns share one folder scan.
    if (!patterns.empty()) addMatches(folder, patterns, files);
    return files;
}

}  // namespace hueleveller
