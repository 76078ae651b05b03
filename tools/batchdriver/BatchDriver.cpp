#include "tools/batchdriver/BatchDriver.h"

#include "helpers/CommandLine.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "helpers/HelperFunctions.h"
#include "helpers/WinExecAndWaitU.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "tools/batchdriver/BatchListFile.h"
#include "tools/batchdriver/OutputClashes.h"

namespace batchdriver {
namespace {

// Every line goes out at once: the reader turns each done line into
// progress while the batch runs.
void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// What identifies one version of a file: an output renamed into place, or
// rewritten, differs from what lay there before the run.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// A run succeeded when the engine exited with 0 and left an output of its
// own: a file that was already there unchanged is a leftover, not a result.
bool engineRunSucceeded(const helpers::TProcessResult& result, const std::string& output,
                        const std::optional<FileIdentity>& before) {
    if (!result.succeeded()) return false;
    const auto after = regularFileIdentity(output);
    return after.has_value() && !(before.has_value() && *before == *after);
}

bool holdsNulByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The engine takes any argument "-MakeTemplate" or "/MakeTemplate" (any
// case) as its template switch.
// The same file under a name the engine cannot take for its switch.
std::string notASwitch(const std::string& path) {
    if (!helpers::readsAsTemplateSwitch(path)) return path;
    return path[0] == '/' ? "/." + path : "./" + path;
}

// A photo or settings path as the engine gets it: absolute, so that no list
// line or argument starting with "-" can act as a switch. The empty text
// stays empty (the engine reports it), and so does the word "AUTOMATIC".
std::string absolutePath(const std::string& path) { return notASwitch(rtl::ExpandFileName(path)); }

// Throws, naming the path, when it is relative and the current folder
// cannot be read: the path then names no file.
void requireNamedFile(const std::string& path) { static_cast<void>(rtl::ExpandFileName(path)); }

std::string engineSettingsArgument(const std::string& configFile) {
    return configFile == AutomaticSettings ? configFile : absolutePath(configFile);
}

// Reasons that concern one photo's command alone: the batch goes on.
bool commandCannotCarryPhoto(const helpers::TCommandLine& command) {
    if (!command.fitsLimit()) return true;
    for (const std::string& argument : command.argv)
        if (holdsNulByte(argument)) return true;
    return false;
}

// One engine run, waited for; whether it gave its photo an output. An
// engine that cannot be started ends the batch.
bool runEngine(const helpers::TCommandLine& command, const std::string& output) {
    if (commandCannotCarryPhoto(command)) return false;
    const auto before = regularFileIdentity(output);
    const helpers::TProcessResult result = helpers::runAndWait(command);
    if (!result.started)
        throw rtl::Exception("Failed to execute command line: " + command.text);
    return engineRunSucceeded(result, output, before);
}

}  // namespace

TBatchParameters readParameters(const std::vector<std::string>& args) {
    if (args.size() < 4) throw rtl::Exception("Invalid number of parameters.");
    TBatchParameters p;
    p.configFile = args[0];
    p.listFile = args[1];
    p.outputFolder = args[2];
    p.outputPostfix = args[3];
    if (args.size() > 4) p.outputExtension = args[4];
    // Every path of the batch must name a file before any photo runs: a
    // relative one from a current folder that cannot be read names none
    // and ends the batch here, with the message naming it.
    if (p.configFile != AutomaticSettings) requireNamedFile(p.configFile);
    if (p.outputFolder != SameAsOriginal) requireNamedFile(p.outputFolder);
    requireNamedFile(p.listFile);
    p.files = loadBatchList(p.listFile);
    for (const std::string& line : p.files) p.photos.push_back(photoPathOf(line));

    printLine("Configuration file: " + p.configFile);
    printLine("Files to process: " + p.listFile);
    printLine("Output folder: " + p.outputFolder);
    printLine("Output postfix: " + p.outputPostfix);
    return p;
}

std::string nameWithoutExtension(std::string_view path) {
    std::string name = rtl::ExtractFileName(path);
    const auto point = name.rfind('.');
    if (point != std::string::npos) name.erase(point);
    return name;
}

std::string photoPathOf(const std::string& listLine) {
    return rtl::ExpandFileName(listLine);
}

std::string outputPathFor(std::string_view photo, const TBatchParameters& parameters) {
    std::string folder;
    if (parameters.outputFolder == SameAsOriginal) {
        // The photo's folder as written: the kernel takes a ".." in it from
        // where a linked folder leads, as it does for the photo.
        folder = rtl::ExtractFilePath(photo);
    } else {
        folder = parameters.outputFolder;
        if (folder.empty() || folder.back() != '/') folder += '/';
    }
    return folder + nameWithoutExtension(photo) + parameters.outputPostfix +
           parameters.outputExtension;
}

helpers::TCommandLine engineCommandLine(const std::string& enginePath, const std::string& input,
                                        const std::string& output, const std::string& configFile) {
    const std::string engineInput = absolutePath(input);
    const std::string engineOutput = notASwitch(output);
    const std::string engineSettings = engineSettingsArgument(configFile);
    helpers::TCommandLine command;
    command.argv.push_back(enginePath);
    command.text = quoted(enginePath);
    command.arg(engineInput, quoted(engineInput));
    command.arg(engineOutput, quoted(engineOutput));
    command.arg(engineSettings, quoted(engineSettings));
    return command;
}

std::string doneLine(int finished, int total) {
    return "#done " + rtl::IntToStr(finished) + "/" + rtl::IntToStr(total);
}

int processFileList(const TBatchParameters& parameters) {
    const std::string enginePath = helpers::programPath(EngineProgramName);
    const int total = static_cast<int>(parameters.files.size());
    int finished = 0;
    int failed = 0;
    std::vector<std::string> outputs;
    for (const std::string& photo : parameters.photos) outputs.push_back(outputPathFor(photo, parameters));
    TOutputClashes clashes(parameters.files, parameters.photos, outputs);
    std::vector<bool> gotOutput(parameters.files.size(), false);
    for (std::size_t line = 0; line < parameters.files.size(); ++line) {
        const std::string& listed = parameters.files[line];
        const std::string& input = parameters.photos[line];
        const std::string& output = outputs[line];
        printLine("Processing file " + listed + ":");

        bool succeeded = false;
        if (const auto earlier = clashes.earlierLineOf(line)) {
            // The photo was listed before with this output and had its run
            // then: it is not run again, and it has its output if that run
            // gave it one.
            printLine("Repeat of line " + rtl::IntToStr(int64_t(*earlier) + 1) + ", not run again: " +
                      parameters.files[*earlier]);
            succeeded = gotOutput[*earlier];
        } else if (const std::string clash = clashes.clashOf(output); !clash.empty()) {
            // A photo whose output would destroy a listed photo or an
            // earlier photo's result is not run; the rest of the list goes on.
            printLine(clash);
        } else {
            const helpers::TCommandLine command =
                engineCommandLine(enginePath, input, output, parameters.configFile);
            printLine(command.text);
            // A line the engine cannot be given (a NUL byte would cut the
            // path, a command over the launcher's limit is refused) is a
            // failed photo, not the end of the batch.
            succeeded = runEngine(command, output);
            if (succeeded) clashes.recordWritten(output, line);
        }
        gotOutput[line] = succeeded;
        if (!succeeded) {
            ++failed;
            printLine("#failed " + listed);
        }
        printLine(doneLine(++finished, total));
    }
    return failed;
}

void printCompletion() { printLine("Processing complete."); }

}  // namespace batchdriver
