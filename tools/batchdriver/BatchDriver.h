#pragma once
// Runs the engine once per photo of a batch list and reports progress as
// lines on standard output, flushed one by one: the main program follows
// them live through a pipe.
#include <string>
#include <string_view>
#include <vector>

#include "helpers/CommandLine.h"

namespace batchdriver {

// Output folder keyword: each output goes into its input's folder.
inline constexpr std::string_view SameAsOriginal = "#SAMEASORIGINAL";
// The settings word for automatic correction, passed on as it stands.
inline constexpr std::string_view AutomaticSettings = "AUTOMATIC";
// The engine, started from the driver's own folder.
inline constexpr std::string_view EngineProgramName = "vantorellEngine";

struct TBatchParameters {
    std::string configFile;       // workflow settings file, passed to every run
    std::string listFile;         // path of the batch list, echoed only
    std::string outputFolder;     // a folder, or SameAsOriginal
    std::string outputPostfix;    // appended to every output base name
    std::string outputExtension;  // with its leading point; may be empty
    std::vector<std::string> files;  // the list's lines, one job each, as shown
    // The photo of each line: a relative line resolved once, against the
    // driver's current folder as the list is read; the run and the output
    // (beside the photo) use this path.
    std::vector<std::string> photos;
};

// Checks the parameter count (4 or more; a 5th is the extension, any
// further ones are ignored), loads the batch list and prints the four echo
// lines. Throws with "Invalid number of parameters.", the load failure, or
// the refusal of a relative path (the settings file, the list, the output
// folder or a list line) while the current folder cannot be read.
TBatchParameters readParameters(const std::vector<std::string>& args);

// Runs every job in list order and prints its lines; returns how many
// photos failed. A photo whose command cannot be run (over the length
// limit, a NUL byte), or whose output would replace a listed photo or an
// output an earlier photo of the run got, is a failed photo. A line whose
// photo and output are those of an earlier line is not run again and fails
// only when that line's photo got no output. Throws when the engine cannot
// be started (the remaining jobs are not run).
int processFileList(const TBatchParameters& parameters);

// Prints "Processing complete.", the batch's closing line.
void printCompletion();

// The file name without its folder and without its last extension:
// "/a/b.c.jpg" -> "b.c"; ".jpg" -> "".
std::string nameWithoutExtension(std::string_view path);

// A list line as the path of its photo: a relative line is put behind the
// current folder (rtl::ExpandFileName, which refuses it when that folder
// cannot be read); ".." and links are left for the kernel to follow. An
// empty line stays empty.
std::string photoPathOf(const std::string& listLine);

// Where the output of one photo (a path as photoPathOf gives it) goes.
std::string outputPathFor(std::string_view photo, const TBatchParameters& parameters);

// The engine command: the plain arguments for the engine, and the text
// that is printed with every argument in double quotes. The photo and the
// settings file go as absolute paths and no argument reads as the engine's
// template switch, whatever the list or the command line held.
helpers::TCommandLine engineCommandLine(const std::string& enginePath, const std::string& input,
                                        const std::string& output, const std::string& configFile);

// "#done k/n".
std::string doneLine(int finished, int total);

}  // namespace batchdriver
