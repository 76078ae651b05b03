#pragma once
// Running built programs and the external tools of the program folder from
// whole-program tests, with their standard output captured.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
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

// Runs the program at the path (a copy outside the program folder, say)
// with the arguments.
inline TProgramRun runProgramAt(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    // Outside TMPDIR: tests point TMPDIR at a folder of their own and look
    // at what the programs leave there.
    char pattern[] = "/tmp/vtest-stdout-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return runCapturing(argv, pattern);
}

// Runs the program of the program folder with the arguments.
inline TProgramRun runProgram(const std::string& name, const std::vector<std::string>& args) {
    return runProgramAt(programFolder() + "/" + name, args);
}

inline std::string withoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The standard output of a tool run, with a trailing line end removed.
inline std::string toolOutput(const std::string& name, const std::vector<std::string>& args) {
    return withoutTrailingLineEnds(runProgram(name, args).output);
}

// Runs a tool that makes or inspects a fixture and must succeed: its
// standard output, trailing line end removed. A tool that cannot start or
// reports a failure throws, so no test goes on without its fixture.
inline std::string runTool(const std::string& name, const std::vector<std::string>& args) {
    const TProgramRun run = runProgram(name, args);
    if (run.status != 0)
        throw std::runtime_error(name + " failed (status " + std::to_string(run.status) +
                                 "): " + helpers::makeCommandLine(args).text);
    return withoutTrailingLineEnds(run.output);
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
