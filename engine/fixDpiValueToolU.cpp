/*
 * Runs identify on one photo, sends its output to a unique temporary file, reads the first line as
 * the dpi and deletes the file. Start runs Execute on its own thread and sets finished_ when it
 * returns; WaitFor and the destructor join that thread. Read fixedDpiValue and fixedDpiValueOK
 * only after Finished() or WaitFor.
 */
#include "engine/fixDpiValueToolU.h"

#include <exception>
#include <vector>

#include "engine/imagemagickOperations.h"
#include "helpers/HelperFunctions.h"
#include "helpers/ProcessRedirected.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextFiles.h"

namespace engine {

TfixDpiValueTool::~TfixDpiValueTool() { WaitFor(); }

void TfixDpiValueTool::Start() {
    // Cleared before the thread exists, so Finished() cannot report a previous run's end.
    finished_ = false;
    thread_ = std::thread([this] {
        Execute();
        finished_ = true;
    });
}

void TfixDpiValueTool::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

helpers::TCommandLine TfixDpiValueTool::buildCommand(const std::string& identifyPath,
                                                     const std::string& photoPath) {
    return magick::identifyResolution(identifyPath, rtl::ExpandFileName(photoPath));
}

void TfixDpiValueTool::Execute() {
    // Cleared first so no earlier result survives a run that throws.
    fixedDpiValueOK = false;
    try {
        outputTextFile = helpers::GetUniqueTempFileName();
        identifyExe = toolFolder.empty() ? helpers::programPath("identify") : toolFolder + "identify";
        const helpers::TCommandLine command = buildCommand(identifyExe, inputImageFile);
        commandline = command.text;
        helpers::RunProcessRedirected(command, outputTextFile);
        if (rtl::FileExists(outputTextFile)) {
            const std::vector<std::string> tmptxt = rtl::SplitLines(rtl::ReadFileBytes(outputTextFile));
            // 0 is identify's answer for a file without a resolution: the
            // image pack's default then stands.
            if (!tmptxt.empty()) {
                fixedDpiValue = rtl::StrToInt(tmptxt.front());
                // A first line of 0 (no stated resolution) or a negative number leaves the flag
                // false, while fixedDpiValue keeps that number.
                fixedDpiValueOK = fixedDpiValue > 0;
            }
        }
    } catch (const std::exception&) {
        fixedDpiValueOK = false;
    }
    if (!outputTextFile.empty()) rtl::DeleteFile(outputTextFile);
}

}  // namespace engine
