#pragma once
// Makes a release ready to copy to the update server: the program folder
// packed as a tar.gz, the release notes, the control file with their sizes
// and SHA-256 sums, and the control file's detached Ed25519 signature, all
// in <output>/update/Glimora/.
#include <string>
#include <vector>

namespace webupdate {

struct TReleaseRequest {
    std::string privateKeyFile;  // PEM, Ed25519; never leaves the maintainer
    std::string version;         // dotted integers
    std::string programFolder;   // the built programs
    std::string notesFile;       // UTF-8 plain text
    std::string outputFolder;    // the web server's root
};

// The server folder below the web root, as the updater's control-file
// address expects it.
inline constexpr const char* ServerFolder = "update/Glimora";
inline constexpr const char* ControlFileName = "Glimora.INF";

// Writes the release and returns the paths written. Throws
// EWebUpdateError (rtl exceptions for files) on failure.
std::vector<std::string> publishRelease(const TReleaseRequest& request);

// Whether a program-folder entry belongs in a release: settings and state
// of one installation (its settings file, trusted key, installed version,
// log, leftovers of an update) stay out, and so do links, which point at
// the machine's own programs.
bool belongsInRelease(const std::string& relativePath);

}  // namespace webupdate
