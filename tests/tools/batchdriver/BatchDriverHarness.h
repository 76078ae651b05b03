#pragma once
// A temporary program folder holding a copy of the built batch driver and
// a stand-in engine script, and ways to run the driver there.
//
// The stand-in engine appends to engine.log, per run, a line "run N" (N the
// argument count) and then every argument on its own line, and writes
// chatter to its standard output and error. Then, by its input's file name:
//   holds "hold"   -> waits until the file "go" exists in its folder (or
//                     the folder is gone)
//   holds "later"  -> likewise until the file "go-later" exists
//   empty          -> exits 1 without output (as the real engine would)
//   holds "broken" -> exits 2 without output
//   holds "silent" -> exits 0 without output
//   otherwise      -> writes the output file and exits 0, unless the
//                     environment has STANDIN_WRITE=no (exit 0, no output)
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace batchdriver_test {

struct DriverRun {
    std::string out;
    std::string err;
    int exitStatus = -1;  // 128 + n when killed by signal n
};

// One engine run as the stand-in logged it.
struct EngineRun {
    std::vector<std::string> args;
};

class BatchFolder {
public:
    // withEngine false: no stand-in engine beside the driver.
    explicit BatchFolder(bool withEngine = true);
    BatchFolder(const BatchFolder&) = delete;
    BatchFolder& operator=(const BatchFolder&) = delete;

    // The folder, as the driver sees its own folder (links resolved).
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string enginePath() const { return file("vantorellEngine"); }

    void writeFile(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;
    // Writes the list with CR LF after every line.
    std::string writeList(const std::vector<std::string>& lines,
                          const std::string& name = "list") const;

    // Runs the driver to its end with the folder as current folder.
    DriverRun run(const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnv = {}) const;

    std::vector<EngineRun> engineRuns() const;

private:
    testsupport::TempDir dir_{"batchdriver-test"};
    std::string path_;
};

// The folder of the built programs, links resolved: where the built driver
// finds the real engine.
std::string builtProgramFolder();

// Runs the built driver where it was built, beside the real engine and the
// external programs, with the given current folder; extra "NAME=value"
// entries replace those of this process's environment.
DriverRun runBuiltDriver(const std::vector<std::string>& args, const std::string& currentFolder,
                         const std::vector<std::string>& extraEnv = {});

// A driver running in the background with its standard output on a pipe.
class LiveDriver {
public:
    LiveDriver(const BatchFolder& folder, const std::vector<std::string>& args);
    ~LiveDriver();
    LiveDriver(const LiveDriver&) = delete;
    LiveDriver& operator=(const LiveDriver&) = delete;

    pid_t pid() const { return pid_; }
    // The next whole line, without its break; false at the end of output or
    // when nothing came within the generous deadline (a hang, not a timing).
    bool readLine(std::string& line, int deadlineSeconds = 60);
    // Waits for the driver to end and returns its exit status.
    int wait();

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    bool reaped_ = false;
};

// Waits (up to a generous deadline) until the file exists.
bool waitForFile(const std::string& path, int deadlineSeconds = 60);

// Waits (up to a generous deadline) until the stand-in engine has logged
// that many runs: its log exists as soon as it is opened, before the line
// is written.
bool waitForEngineRuns(const BatchFolder& folder, std::size_t runs, int deadlineSeconds = 60);

// "\"" + text + "\"".
std::string q(const std::string& text);

}  // namespace batchdriver_test
