#pragma once
// Running built programs and the external tools of the program folder from
// whole-program tests, with their standard output captured.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "helpers/CommandLine.h"
#include "helpers/WinExecAndWaitU.h"
#include "support/TempDir.h"

namespace testsupport {

struct TProgramRun {
    int status = -1;     // exit status; -1 when it could not start
    std::string output;  // standard output
};

// Runs argv (program path first) through the suite's launcher with its
// standard output written to stdoutFile, which is removed afterwards.
inline TProgramRun runCapturing(const std::vector<std::string>& argv, const std::string& stdoutFile) {
    const auto result = helpers::runAndWait(helpers::makeCommandLine(argv), stdoutFile);
    TProgramRun run;
    run.status = result.started ? result.exitStatus : -1;
    run.output = readAll(stdoutFile);
    std::remove(stdoutFile.c_str());
    return run;
}

// Runs the program of the program folder with the arguments.
inline TProgramRun runProgram(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{programFolder() + "/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    // Outside TMPDIR: tests point TMPDIR at a folder of their own and look
    // at what the programs leave there.
    char pattern[] = "/tmp/vtest-stdout-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return runCapturing(argv, pattern);
}

// The standard output of a tool run, with a trailing line end removed.
inline std::string toolOutput(const std::string& name, const std::vector<std::string>& args) {
    std::string text = runProgram(name, args).output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// "%w %h" and similar of the first frame, through identify.
inline std::string identifyFormat(const std::string& file, const std::string& format) {
    return toolOutput("identify", {"-format", format, file + "[0]"});
}

// One tag's value as ExifTool prints it with -s3 (the tag name as given,
// e.g. "-EXIF:Software").
inline std::string exifTag(const std::string& file, const std::string& tag) {
    return toolOutput("exiftool", {"-s3", tag, file});
}

}  // namespace testsupport
