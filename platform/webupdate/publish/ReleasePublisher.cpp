/*
 * Packs a program folder into a gzip-compressed pax tar archive and publishes it with its release
 * notes and a signed control file that names both by file name, size and SHA-256. publishRelease
 * checks the version, the folder and the key before it writes anything, then writes the archive,
 * the notes, the signature and last the control file. releaseEntries chooses the archive's
 * contents through belongsInRelease and sorts them; addEntry packs each one with fixed
 * permissions, so the archive does not depend on directory order or on the publisher's umask.
 */
#include "platform/webupdate/publish/ReleasePublisher.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFiles.h"
#include "platform/webupdate/ControlFile.h"
#include "platform/webupdate/Replacement.h"
#include "platform/webupdate/Signature.h"
#include "platform/webupdate/UpdateLog.h"
#include "platform/webupdate/VersionNumber.h"
#include "platform/webupdate/WebUpdate.h"
#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace fs = std::filesystem;

namespace {

constexpr const char* NotesFileName = "whatsnew.txt";

// Lets unique_ptr free the writer on every way out of writeArchive, including its throws.
struct ArchiveWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The release's files, relative to the program folder, in a fixed order.
std::vector<std::string> releaseEntries(const std::string& programFolder) {
    std::vector<std::string> entries;
    // Symbolic links are never followed or packed, and a folder that does not belong has its
    // recursion cut, so nothing beneath it is listed either.
    for (auto it = fs::recursive_directory_iterator(programFolder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), programFolder).generic_string();
        if (it->is_symlink() || !belongsInRelease(relative)) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        // Other kinds of entries, such as FIFOs or sockets, are dropped without a word.
        if (it->is_regular_file() || it->is_directory()) entries.push_back(relative);
    }
    // A folder sorts before its contents because "a" is a prefix of "a/b", so each folder's header
    // comes before its files.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void addEntry(archive* writer, const std::string& programFolder, const std::string& relative) {
    const std::string path = programFolder + "/" + relative;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw EWebUpdateError("Cannot read " + path);
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), relative.c_str());
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    // A folder gets a header with mode 0755 and no data.
    if (S_ISDIR(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) throw EWebUpdateError("Cannot pack " + relative);
        return;
    }
    // The whole file is read into memory before its header is written.
    const std::string bytes = rtl::ReadFileBytes(path);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    // Any execute bit gives 0755 and none gives 0644, so group and other bits of the source do not
    // reach the release.
    archive_entry_set_perm(entry.get(), (info.st_mode & 0111) ? 0755 : 0644);
    archive_entry_set_size(entry.get(), la_int64_t(bytes.size()));
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK ||
        archive_write_data(writer, bytes.data(), bytes.size()) != la_ssize_t(bytes.size()))
        throw EWebUpdateError("Cannot pack " + relative);
}

void writeArchive(const std::string& programFolder, const std::string& archivePath) {
    std::unique_ptr<archive, ArchiveWriteFree> writer(archive_write_new());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    if (archive_write_open_filename(writer.get(), archivePath.c_str()) != ARCHIVE_OK)
        throw EWebUpdateError("Cannot write " + archivePath);
    for (const std::string& relative : releaseEntries(programFolder)) addEntry(writer.get(), programFolder, relative);
    // The final compressed bytes are flushed at close, so a full disk can show up only here.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) throw EWebUpdateError("Cannot write " + archivePath);
}

TServerFile describe(const std::string& path) {
    TServerFile file;
    // Only the bare name is recorded; the client resolves it against the control file's URL, so
    // all files must sit in the same server folder.
    file.url = rtl::ExtractFileName(path);
    file.size = int64_t(fs::file_size(path));
    file.sha256 = sha256FileHex(path);
    return file;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

}  // namespace

bool belongsInRelease(const std::string& relativePath) {
    const std::string name = rtl::ExtractFileName(relativePath);
    // The whole relative path is compared: a top-level "glimora.version" is left out, but
    // "sub/glimora.version" is packed. The client writes its own manifest into the staged tree.
    if (relativePath == TWebUpdate::VersionManifestName || relativePath == "updateGlimora.ini" ||
        relativePath == "updateGlimora.pub" || relativePath == TWebUpdate::DefaultLogFileName)
        return false;
    // Staging folders and backups are matched by the last name only, at any depth.
    return !name.starts_with(TWebUpdate::StagingPrefix) && !name.ends_with(backupName(""));
}

std::vector<std::string> publishRelease(const TReleaseRequest& request) {
    if (!parseVersion(request.version)) throw EWebUpdateError("Not a version number: \"" + request.version + "\"");
    if (!rtl::DirectoryExists(request.programFolder))
        throw EWebUpdateError("No program folder " + request.programFolder);
    const std::string privateKey = rtl::ReadFileBytes(request.privateKeyFile);
    const std::string notes = rtl::ReadFileBytes(request.notesFile);
    // Signing an empty text tests the key, so a bad key leaves the output folder untouched.
    signEd25519(privateKey, "");  // a wrong key fails before anything is written

    const std::string folder = rtl::ExcludeTrailingPathDelimiter(request.outputFolder) + "/" + ServerFolder;
    if (!rtl::ForceDirectories(folder)) throw EWebUpdateError("Cannot make " + folder);

    // Version "5.10" gives "glimora-5.10.tar.gz"; parseVersion has already confined the version to
    // digits and points.
    const std::string archivePath = folder + "/glimora-" + request.version + ".tar.gz";
    const std::string notesPath = folder + "/" + NotesFileName;
    const std::string controlPath = folder + "/" + ControlFileName;
    writeArchive(rtl::ExcludeTrailingPathDelimiter(request.programFolder), archivePath);
    rtl::WriteFileAtomically(notesPath, notes);

    const std::string stamp = formatStamp(localNow(), TStampFormat{});
    TControlFile control;
    control.newVersion = request.version;
    // The stamp is split at its first blank: the date comes before it and the time after it.
    control.date = stamp.substr(0, stamp.find(' '));
    control.time = stamp.substr(stamp.find(' ') + 1);
    control.whatsNew = describe(notesPath);
    control.files.push_back(describe(archivePath));
    const std::string controlText = controlFileText(control);
    // The signature first: a server copy never shows a control file whose
    // signature is still the previous release's.
    rtl::WriteFileAtomically(controlPath + ".sig", signEd25519(privateKey, controlText));
    rtl::WriteFileAtomically(controlPath, controlText);
    return {archivePath, notesPath, controlPath, controlPath + ".sig"};
}

}  // namespace webupdate
