#pragma once
// Releases for tests of the update component and the updater: key pairs
// made at test time, tar.gz archives with any entries (hostile ones too),
// a release published on a loopback server, stand-in programs started
// and watched, and folder snapshots for "nothing changed" checks.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/webupdate/ControlFile.h"
#include "platform/webupdate/ProcessEnding.h"
#include "platform/webupdate/Signature.h"
#include "support/EnvGuard.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace testsupport {

struct TKeyPair {
    std::string privatePem;
    std::string publicPem;
};

inline TKeyPair makeKeyPair() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw std::runtime_error("cannot make an Ed25519 key");
    auto pem = [&](bool isPrivate) {
        BIO* bio = BIO_new(BIO_s_mem());
        if (isPrivate)
            PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        std::string text(data, std::size_t(length));
        BIO_free(bio);
        return text;
    };
    TKeyPair pair{pem(true), pem(false)};
    EVP_PKEY_free(key);
    return pair;
}

struct TArchiveEntry {
    enum Kind { File, Folder, Symlink, Hardlink, Fifo } kind = File;
    std::string path;
    std::string content;  // a file's bytes
    int mode = 0644;
    std::string target;  // a link's target
};

inline TArchiveEntry fileEntry(std::string path, std::string content, int mode = 0644) {
    return {TArchiveEntry::File, std::move(path), std::move(content), mode, {}};
}
inline TArchiveEntry linkEntry(TArchiveEntry::Kind kind, std::string path, std::string target) {
    return {kind, std::move(path), {}, 0777, std::move(target)};
}

// A tar.gz holding the entries exactly as given (no path is cleaned).
inline std::string tarGz(const std::vector<TArchiveEntry>& entries) {
    TempDir scratch("tar");
    const std::string path = scratch.file("a.tar.gz");
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const TArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
            case TArchiveEntry::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, la_int64_t(item.content.size()));
                break;
            case TArchiveEntry::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case TArchiveEntry::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.target.c_str());
                break;
            case TArchiveEntry::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, item.target.c_str());
                break;
            case TArchiveEntry::Fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        archive_write_header(writer, entry);
        if (item.kind == TArchiveEntry::File) archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return readAll(path);
}

inline constexpr const char* ControlPath = "/update/Glimora/Glimora.INF";

// One release on a loopback server, signed by the test's key unless a
// test spoils it on purpose.
class TUpdateSite {
public:
    TKeyPair keys = makeKeyPair();
    LoopbackHttpServer server;

    std::string controlUrl() const { return server.url(ControlPath); }
    std::string archivePath(const std::string& version) const {
        return "/update/Glimora/glimora-" + version + ".tar.gz";
    }

    // Publishes the release and returns its control file.
    webupdate::TControlFile publish(const std::string& version, const std::string& archive,
                                    const std::string& notes = "New in this release\nFaster saving\n") {
        webupdate::TControlFile control;
        control.newVersion = version;
        control.date = "13/12/2026";
        control.time = "18:00";
        control.whatsNew = {"whatsnew.txt", int64_t(notes.size()), webupdate::sha256Hex(notes)};
        control.files.push_back(
            {"glimora-" + version + ".tar.gz", int64_t(archive.size()), webupdate::sha256Hex(archive)});
        server.serve("/update/Glimora/whatsnew.txt", notes);
        server.serve(archivePath(version), archive);
        publishControl(control);
        return control;
    }
    int controlFileRequests() const {
        int count = 0;
        for (const THttpRequest& request : server.requests()) count += request.path == ControlPath;
        return count;
    }
    void publishControl(const webupdate::TControlFile& control) {
        const std::string text = webupdate::controlFileText(control);
        server.serve(ControlPath, text);
        server.serve(std::string(ControlPath) + ".sig", webupdate::signEd25519(keys.privatePem, text));
    }
};

// The stand-in program (built with the tests) copied to folder/name.
inline std::string installStandIn(const std::string& folder, const std::string& name, const std::string& trailer = "") {
    const std::string path = folder + "/" + name;
    writeFile(path, readAll(GLIMORA_STANDIN) + trailer);  // bytes after an ELF image do not matter
    ::chmod(path.c_str(), 0755);
    return path;
}

// A running program that is ended and reaped when the guard goes.
class TRunningProgram {
public:
    // errorFile: where the standard error goes ("" for the test's own).
    explicit TRunningProgram(const std::string& path, const std::vector<std::string>& extraEnv = {},
                             const std::vector<std::string>& args = {}, const std::string& errorFile = "") {
        // The extra settings first: the first of two equal names counts.
        std::vector<std::string> env(extraEnv);
        for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments{path};
        arguments.insert(arguments.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int started = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) throw std::runtime_error("cannot start " + path + ": " + std::strerror(started));
    }
    ~TRunningProgram() {
        if (alive()) ::kill(pid_, SIGKILL);
        reap(true);
    }
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool alive() {
        reap(false);
        return !gone_;
    }
    // Waits for the end; the wait status (WIFEXITED and the others read it).
    int waitStatus() {
        reap(true);
        return status_;
    }

private:
    void reap(bool block) {
        if (gone_) return;
        if (::waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) gone_ = true;
    }
    pid_t pid_ = -1;
    int status_ = 0;
    bool gone_ = false;
};

// Waits up to the limit for the condition; true when it came. The default
// is a guard against a hang, long enough for a sanitizer build starting
// up on a busy machine.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

inline bool fileHasLine(const std::string& path, const std::string& line) {
    return ("\n" + readAll(path)).find("\n" + line + "\n") != std::string::npos;
}

// The installation's update lock: made by the first update and kept, like
// the log, no part of any release.
inline constexpr const char* UpdateLockFile = ".wupdate-lock";

// Everything under a folder: per relative path its kind, mode and bytes
// (a link's target), leaving out the names given and the update lock.
inline std::map<std::string, std::string> snapshot(const std::string& folder,
                                                   const std::vector<std::string>& leftOut = {}) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), folder).generic_string();
        if (relative == UpdateLockFile) continue;
        if (std::find(leftOut.begin(), leftOut.end(), relative) != leftOut.end()) continue;
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::string value = std::to_string(info.st_mode) + ":";
        if (it->is_symlink())
            value += fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            value += readAll(it->path().string());
        entries[relative] = value;
    }
    return entries;
}

// A snapshot that also holds each entry's owner and group ("uid:gid "
// before the rest): what other users of a shared installation meet.
inline std::map<std::string, std::string> snapshotWithOwners(const std::string& folder,
                                                             const std::vector<std::string>& leftOut = {}) {
    std::map<std::string, std::string> entries = snapshot(folder, leftOut);
    for (auto& [relative, value] : entries) {
        struct stat info {};
        ::lstat((folder + "/" + relative).c_str(), &info);
        value = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + value;
    }
    return entries;
}

// The names a killed or finished update leaves, which no release has. A
// folder that goes while it is listed (a roll-back running) counts as not
// yet clean.
inline bool hasUpdateLeftovers(const std::string& folder) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name == UpdateLockFile && entry.depth() == 0) continue;
        if (name.starts_with(".wupdate-") || name.ends_with(".wupdate-old") || name.ends_with(".wupdate-new"))
            return true;
    }
    return bool(error);
}

// The entries in which two snapshots differ: changed or only in a, then
// "-" and those only in b.
inline std::string differences(const std::map<std::string, std::string>& a,
                               const std::map<std::string, std::string>& b) {
    std::string text;
    for (const auto& [name, value] : a)
        if (!b.contains(name) || b.at(name) != value) text += " " + name;
    for (const auto& [name, value] : b)
        if (!a.contains(name)) text += " -" + name;
    return text;
}

// An installed version 5.1: root/bin is the program folder and root holds
// nothing else, so anything written outside the program folder shows.
struct TInstallation {
    TempDir root{"install"};
    TempDir logs{"standin-log"};
    std::string bin;
    std::string standInLog = logs.file("standin.log");
    EnvGuard logForRestartedPrograms{"GLIMORA_STANDIN_LOG", standInLog};

    explicit TInstallation(const TKeyPair& keys, const std::string& folderName = "bin") : bin(root.file(folderName)) {
        std::filesystem::create_directories(bin + "/magick");
        installStandIn(bin, "glimora", "old");
        writeFile(bin + "/glimora.version", "5.1\n");
        writeFile(bin + "/readme.txt", "old readme");
        writeFile(bin + "/magick/policy.xml", "old policy");
        writeFile(bin + "/updateGlimora.pub", keys.publicPem);
    }
    std::vector<std::string> rootEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    ~TInstallation() {
        // Programs the component started outlive it: end them here.
        std::istringstream lines(readAll(standInLog));
        std::string word;
        int pid = 0;
        while (lines >> word)
            if (word == "started" && lines >> pid && webupdate::processExecutable(pid).starts_with(bin + "/"))
                ::kill(pid, SIGKILL);
    }
    int startsLogged() const {
        const std::string text = readAll(standInLog);
        int count = 0;
        for (std::size_t at = 0; (at = text.find("started ", at)) != std::string::npos; ++at) ++count;
        return count;
    }
};

}  // namespace testsupport
