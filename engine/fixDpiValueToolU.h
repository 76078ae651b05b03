#pragma once
// The resolution probe: asks ImageMagick's identify for a photo's
// horizontal resolution on a thread of its own, so the question overlaps
// the image pack's loading of the same photo. The engine trusts this value
// over the pack's: identify knows more files' resolution tags.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "helpers/CommandLine.h"

namespace engine {

class TfixDpiValueTool {
public:
    TfixDpiValueTool() = default;
    // Joins a running probe: a thread is never left behind.
    ~TfixDpiValueTool();
    TfixDpiValueTool(const TfixDpiValueTool&) = delete;
    TfixDpiValueTool& operator=(const TfixDpiValueTool&) = delete;

    // Starts Execute on a new thread. Set inputImageFile first.
    void Start();
    // Blocks until the probe has ended; returns at once when it never ran.
    void WaitFor();
    bool Finished() const { return finished_.load(); }

    // The probe itself; runs on the calling thread when called directly.
    // Never throws: a failed probe leaves fixedDpiValueOK false.
    void Execute();

    // The command the probe runs for a photo, identify taken from the
    // given path. Reads only the header of the first frame and prints the
    // horizontal resolution in dots per inch as a whole number.
    static helpers::TCommandLine buildCommand(const std::string& identifyPath,
                                              const std::string& photoPath);

    int32_t fixedDpiValue = 0;
    bool fixedDpiValueReady = false;
    std::string inputImageFile;
    bool fixedDpiValueOK = false;
    // Folder of identify, with a trailing "/"; empty: the running
    // program's folder.
    std::string toolFolder;

private:
    std::string commandline;
    std::string outputTextFile;
    std::string identifyExe;

    std::thread thread_;
    std::atomic<bool> finished_{false};
};

}  // namespace engine
