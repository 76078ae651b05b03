// The console programs facing files that are not what they should be:
// FIFOs and devices where a file is read, special files and links where
// the output goes, settings in UTF-16 or with binary bytes, a photo given
// as XMP, and a temporary folder whose name ImageMagick would misread.
//
// Every run goes through a watchdog: a program that blocks on a FIFO or
// reads a device without end is killed after a generous deadline and the
// case fails as a hang, instead of hanging the suite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

// Declared here so posix_spawn can hand every child the test's own environment, including the
// TMPDIR that EnvGuard sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one watched run left behind. status stays -1 unless the child exited normally, so a spawn
// failure or a watchdog kill never looks like exit code 0 or 1.
struct TWatchedRun {
    int status = -1;
    bool hung = false;
    std::string output;
    // Drops trailing newlines, then returns the text after the last remaining one. With "a\nb\n\n"
    // this gives "b". With no newline, rfind returns npos, npos + 1 wraps to 0, and the whole text
    // is returned.
    std::string lastLine() const {
        std::string text = output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
};

// Long enough for a slow ImageMagick run, so only a real block on a FIFO or an endless device read
// reaches it.
constexpr auto WatchdogDeadline = std::chrono::seconds(90);

// Runs a program of the program folder with standard output in a file and
// standard input and error on /dev/null; kills it at the deadline.
TWatchedRun runWatched(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder) {
    // argv[0] is a full path, because posix_spawn does no PATH search; the program must sit in the
    // program folder.
    std::vector<std::string> argv{testsupport::programFolder() + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers point into argv's strings, so argv must outlive the posix_spawn call below.
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    // mkstemp rewrites the X's in place, so outputName then holds the real file name that is read
    // and unlinked afterwards.
    char outputName[] = "/tmp/vtest-watched-XXXXXX";
    const int outputFd = ::mkstemp(outputName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input on /dev/null gives a program reading it an immediate end of file instead of a
    // block. Standard output goes into the temporary file, and error output is dropped, so only
    // standard output is checked.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts in the given folder, so relative names in arguments and settings resolve
    // there. This is a glibc extension.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputFd);

    TWatchedRun run;
    if (started == 0) {
        const auto deadline = std::chrono::steady_clock::now() + WatchdogDeadline;
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop polls every 10 ms
        // and checks the deadline between polls.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                // After SIGKILL a blocking waitpid reaps the child. Its status then shows a
                // signal, not an exit, so run.status stays -1.
                run.hung = true;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    // Read only after the child is gone, so the whole output is there; the file is removed in
    // every case.
    run.output = testsupport::readAll(outputName);
    ::unlink(outputName);
    return run;
}

// A byte-order mark FF FE, then each 16-bit unit low byte first: '[' (0x005B) becomes 5B 00.
std::string utf16le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The big-endian twin: mark FE FF, then high byte first, so '[' becomes 00 5B.
std::string utf16be(const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// lstat, so a link that points to a FIFO does not count; the node itself must still be a FIFO.
bool isFifo(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A folder per test with a photo, an output folder and a private
// temporary folder that must be empty after every run.
class HostileFiles : public ::testing::Test {
protected:
    // The canonical path is used so that every name handed to the programs, and later searched for
    // in their output, is the resolved absolute one.
    void SetUp() override {
        folder = fs::canonical(dir.path()).string();
        fs::create_directory(file("out"));
        fs::create_directory(file("tmp"));
        // Held until the fixture is destroyed. runWatched passes environ on, so every child writes
        // its work files into tmp, which the checks expect to be empty.
        tmpdir.emplace("TMPDIR", file("tmp"));
        photo = makePhoto("in.jpg", "gradient:#6f8fd0-#c8d4f0");
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    std::string makePhoto(const std::string& name, const std::string& source) {
        // A 120 x 90 image drawn by ImageMagick from the given source; a failure is recorded but
        // the path is still returned.
        const TWatchedRun made = runWatched("convert", {"-size", "120x90", source, file(name)}, folder);
        EXPECT_EQ(made.status, 0);
        return file(name);
    }

    std::string fifo(const std::string& name) {
        // Mode 0600. A failed mkfifo is recorded, and the test goes on with the path.
        EXPECT_EQ(::mkfifo(file(name).c_str(), 0600), 0);
        return file(name);
    }

    // Engine runs that also check, after each run, that the watchdog did not fire and that no work
    // file is left in tmp.
    TWatchedRun engine(const std::vector<std::string>& args) {
        TWatchedRun run = runWatched("vantorellEngine", args, folder);
        EXPECT_FALSE(run.hung) << "the engine was killed by the watchdog";
        EXPECT_TRUE(fs::is_empty(file("tmp"))) << "work files left behind";
        return run;
    }

    // Names only, compared against expected lists; the directory order is not sorted.
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file("out"))) names.push_back(entry.path().filename());
        return names;
    }

    testsupport::TempDir dir{"hostile-files"};
    std::string folder, photo;
    std::optional<testsupport::EnvGuard> tmpdir;
};

// ---------------------------------------------------------------------
// Only regular files are read, and text files only up to a sane size

struct InputKindCase {
    const char* what;
    const char* program;
    // Only text inputs also get the sparse file over 64 MB, since only they are read whole.
    bool text;  // read whole as text, so bounded in size
    // Builds the program's full argument list around the path of the special file.
    std::function<std::vector<std::string>(const std::string& special)> args;
};

TEST_F(HostileFiles, EveryInputKindAsAFifoOrADeviceFailsAtOnceNamingIt) {
    const std::string out = file("out/r.jpg");
    // The engine's arguments with a settings file holding the lines.
    const auto withSettings = [&](const std::string& lines) {
        return std::vector<std::string>{photo, out, dir.write("workflow.ini", lines)};
    };
    const std::vector<InputKindCase> cases = {
        {"settings file", "vantorellEngine", true,
         [&](const std::string& special) { return std::vector<std::string>{photo, out, special}; }},
        {"photo", "vantorellEngine", false,
         [&](const std::string& special) { return std::vector<std::string>{special, out, "AUTOMATIC"}; }},
        {"watermarkImage", "vantorellEngine", false,
         [&](const std::string& special) {
             return withSettings("[Watermark]\r\naddWatermark=TRUE\r\nwatermarkImage=" + special + "\r\n");
         }},
        {"xmpFileName", "vantorellEngine", true,
         [&](const std::string& special) { return withSettings("[XMP]\r\nxmpFileName=" + special + "\r\n"); }},
        {"curvesfile", "vantorellEngine", true,
         [&](const std::string& special) {
             return withSettings("[tonebender]\r\nusecurves=TRUE\r\ncurvesfile=" + special + "\r\n");
         }},
        {"iccprofile", "vantorellEngine", false,
         [&](const std::string& special) {
             return withSettings("[ColorManagement]\r\niccprofile=" + special + "\r\n");
         }},
        {"batch list", "glimorabatchprocessor", true,
         [&](const std::string& special) {
             return std::vector<std::string>{"AUTOMATIC", special, file("out"), "_vt", ".jpg"};
         }},
    };
    for (const auto& c : cases) {
        // Seven inputs, four of them text: 4 x 3 + 3 x 2 = 18 runs.
        for (const std::string kind : {"FIFO", "/dev/zero", "text over 64 MB"}) {
            if (kind == "text over 64 MB" && !c.text) continue;
            SCOPED_TRACE(std::string(c.what) + " as " + kind);
            // /dev/zero never ends, so an input read without a size or type check would block
            // until the watchdog fires.
            std::string special = "/dev/zero";
            if (kind == "FIFO") special = fifo("special");
            if (kind == "text over 64 MB") {
                // Sparse: large on paper, nothing written.
                special = dir.write("large.txt", "[ColorCorrection]\r\n");
                // 64 MiB + 1 = 67108865 bytes, one byte past the limit. The file starts with a
                // valid section header, so only its size can be the reason it is refused.
                fs::resize_file(special, (std::uintmax_t(64) << 20) + 1);
            }
            const TWatchedRun run = runWatched(c.program, c.args(special), folder);

            EXPECT_FALSE(run.hung) << "killed by the watchdog";
            EXPECT_EQ(run.status, 1) << run.output;
            // The failure message must be the last line and must contain the path it refused.
            EXPECT_NE(run.lastLine().find(special), std::string::npos) << "names it: " << run.output;
            EXPECT_TRUE(outputs().empty()) << "output written";
            EXPECT_TRUE(fs::is_empty(file("tmp"))) << "work files left behind";
            if (kind == "FIFO") {
                // Refusing the FIFO must not remove it or put a regular file in its place.
                EXPECT_TRUE(isFifo(special)) << "the FIFO was replaced";
            }
            // /dev/zero is shared and is never removed. The FIFO and the large file are, so the
            // next case can make them again.
            if (kind != "/dev/zero") fs::remove(special);
        }
    }
}

// ---------------------------------------------------------------------
// Writing never replaces a special file

struct OutputNodeCase {
    const char* what;
    // Returns false when the node cannot be made here; only the device node may do that.
    std::function<bool(const std::string&)> make;   // false: cannot be made here
    std::function<bool(const std::string&)> still;  // the node is as it was
};

TEST_F(HostileFiles, AnOutputOntoADeviceFifoOrFolderFailsAndLeavesItAlone) {
    // lstat plus major 1, minor 3 match the node made below, so a link or a regular file written
    // over it fails the check.
    const auto isCharDevice = [](const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
    };
    const std::vector<OutputNodeCase> cases = {
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, isFifo},
        {"folder",
         [](const std::string& p) { return fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }},
        // A copy of /dev/null's node: harmless if it were written to.
        {"device node",
         [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         isCharDevice},
    };
    for (const auto& c : cases) {
        // The -MakeTemplate run and the photo run write through different code, so each node is
        // tried on both.
        for (const bool templateRoad : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (templateRoad ? ", template" : ", photo"));
            const std::string node = file("out/node.jpg");
            if (!c.make(node)) {
                // Making a device node needs root; the other nodes still count.
                ASSERT_STREQ(c.what, "device node") << "only a device node may be out of reach";
                // The skip is recorded in the test's report properties, not as a failure.
                RecordProperty("deviceNodeCase", "not run: no device node could be made here");
                continue;
            }
            const auto args = templateRoad ? std::vector<std::string>{"-MakeTemplate", node}
                                           : std::vector<std::string>{photo, node, "AUTOMATIC"};

            const TWatchedRun run = engine(args);

            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.lastLine().find(node), std::string::npos) << "names it: " << run.output;
            EXPECT_TRUE(c.still(node)) << "the node was touched";
            // Only the node itself: no temporary or side file may appear in the output folder.
            EXPECT_EQ(outputs(), std::vector<std::string>{"node.jpg"}) << "nothing beside it";
            // Removed each round so the next make succeeds on a fresh path; fs::remove also takes
            // the empty folder.
            fs::remove(node);
        }
    }
}

TEST_F(HostileFiles, AnOutputThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    fs::create_directory(file("elsewhere"));
    struct LinkCase {
        const char* what;
        // A relative target resolves against the link's own folder, out, so "../elsewhere" reaches
        // the folder beside it.
        std::string linkTarget;  // as written in the link
        std::string realFile;    // the file it names
        bool templateRoad;
    };
    const std::vector<LinkCase> cases = {
        {"relative link to an old photo", "../elsewhere/old.jpg", file("elsewhere/old.jpg"), false},
        {"absolute link to a file not there yet", file("elsewhere/new.jpg"), file("elsewhere/new.jpg"), false},
        {"template through a link", "../elsewhere/t.ini", file("elsewhere/t.ini"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = file("out/link.jpg");
        // Rewritten each round, so old.jpg exists even in the case whose link names new.jpg, a
        // file that is not there yet.
        testsupport::writeFile(file("elsewhere/old.jpg"), "old");
        fs::create_symlink(c.linkTarget, link);
        const auto args = c.templateRoad ? std::vector<std::string>{"-MakeTemplate", link}
                                         : std::vector<std::string>{photo, link, "AUTOMATIC"};

        const TWatchedRun run = engine(args);

        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        // The link's text must be unchanged, not merely point to a file that still exists.
        EXPECT_EQ(fs::read_symlink(link).string(), c.linkTarget);
        const std::string written = testsupport::readAll(c.realFile);
        if (c.templateRoad) {
            // rfind with position 0 can only match at the start, so this is a prefix check.
            EXPECT_EQ(written.rfind(";Template for Vantorell Kitbench configuration file\r\n", 0), 0u);
        } else {
            // FF D8 FF is how a JPEG file starts.
            EXPECT_EQ(written.substr(0, 3), "\xFF\xD8\xFF") << "a JPEG in the linked file";
        }
        EXPECT_EQ(outputs(), std::vector<std::string>{"link.jpg"});
        // Any write through a temporary file beside the real one must not leave that file behind.
        for (const auto& entry : fs::directory_iterator(file("elsewhere")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        fs::remove(link);
        // fs::remove deletes the link, not what it names, so the real file is removed on its own.
        fs::remove(c.realFile);
    }
}

// ---------------------------------------------------------------------
// Settings files in UTF-16, or holding binary bytes

TEST_F(HostileFiles, UnicodeSettingsAreReadAndBinaryOnesRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        // On success it is a whole line of the output; on failure it is a part of the last line.
        std::string expected;  // a line of the output (the last one on failure)
    };
    const std::vector<Case> cases = {
        {"UTF-16 little-endian applies its value",
         utf16le(u"[ColorCorrection]\r\nintensity=50\r\n"), 0, "Correction intensity : 50 %"},
        {"UTF-16 big-endian applies its value", utf16be(u"[ColorCorrection]\r\nintensity=50\r\n"), 0,
         "Correction intensity : 50 %"},
        {"UTF-16 with a bad number fails", utf16le(u"[ColorCorrection]\r\nintensity=abc\r\n"), 1, "abc"},
        {"a NUL inside a UTF-16 value stays in the message",
         utf16le(std::u16string(u"[ColorCorrection]\r\nintensity=5") + char16_t(0) + u"x\r\n"), 1, "5\\0x"},
        {"NUL bytes without a byte-order mark", std::string("[ColorCorrection]\r\nintensity=50\0\r\n", 33), 1,
         "Not valid configuration file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ini = dir.write("workflow.ini", c.bytes);
        const std::string out = file("out/r.png");

        const TWatchedRun run = engine({photo, out, ini});

        EXPECT_EQ(run.status, c.status) << run.output;
        if (c.status == 0) {
            // The surrounding newlines make it match a whole line, not a part of a longer one.
            EXPECT_NE(run.output.find("\n" + c.expected + "\n"), std::string::npos) << run.output;
            EXPECT_TRUE(fs::exists(out));
        } else {
            EXPECT_NE(run.lastLine().find(c.expected), std::string::npos) << run.output;
            EXPECT_TRUE(outputs().empty());
        }
        fs::remove(out);
    }
}

// ---------------------------------------------------------------------
// An XMP file must be XMP

TEST_F(HostileFiles, APhotoGivenAsTheXmpFileFailsForEveryOutputFormat) {
    // A real PNG image, not XMP, handed over as the XMP file.
    const std::string notXmp = makePhoto("meta.png", "xc:teal");
    const std::string ini = dir.write("workflow.ini", "[XMP]\r\nxmpFileName=" + notXmp + "\r\n");
    for (const std::string ext : {".jpg", ".tif", ".png", ".psd", ".bmp"}) {
        SCOPED_TRACE(ext);
        const TWatchedRun run = engine({photo, file("out/r" + ext), ini});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.lastLine().find(notXmp), std::string::npos) << "names it: " << run.output;
        // The refusal must come before the stage that processes the photo begins.
        EXPECT_EQ(run.output.find("2. Processing input image"), std::string::npos) << "failed before processing";
        EXPECT_TRUE(outputs().empty());
    }
}

// ---------------------------------------------------------------------
// Work files that ImageMagick cannot misread

TEST_F(HostileFiles, ATemporaryFolderWithAFramePatternGivesTheSameOutput) {
    // A coloured gradient that AUTOMATIC changes, so that the last check can tell a corrected
    // output from a copy.
    const std::string cast = makePhoto("cast.jpg", "gradient:#c8a040-#f0e0a0");
    const auto correct = [&](const std::string& tmp, const std::string& out) {
        fs::create_directories(tmp);
        // Sets TMPDIR for this one run; the guard restores the fixture's value when the lambda
        // returns.
        testsupport::EnvGuard guard("TMPDIR", tmp);
        const TWatchedRun run = runWatched("vantorellEngine", {cast, out, "AUTOMATIC"}, folder);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_empty(tmp));
        return testsupport::readAll(out);
    };
    const std::string plain = correct(file("plain"), file("out/plain.jpg"));
    // ImageMagick can read %d in a file name as a frame number. The folder's name holds it, and
    // the output must not change because of it.
    const std::string pattern = correct(file("tp%d"), file("out/pattern.jpg"));
    ASSERT_FALSE(plain.empty());
    // Compared with == inside EXPECT_TRUE, so a mismatch is reported without printing two whole
    // JPEG files.
    EXPECT_TRUE(plain == pattern) << "the outputs differ";
    EXPECT_FALSE(plain == testsupport::readAll(cast)) << "the photo was corrected";
}

}  // namespace
