#include "platform/webupdate/Replacement.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/webupdate/WebUpdateError.h"

namespace webupdate {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> entriesOf(const std::string& folder) {
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir) throw EWebUpdateError("Cannot read the folder " + folder);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool lstatOf(const std::string& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

}  // namespace

std::string backupName(const std::string& target) { return target + ".wupdate-old"; }

TReplacement::TReplacement(std::string stagedFolder, std::string targetFolder)
    : staged_(std::move(stagedFolder)), target_(std::move(targetFolder)) {}

TReplacement::~TReplacement() {
    if (open_) rollback();
}

void TReplacement::apply() {
    open_ = true;
    try {
        moveFolder(staged_, target_);
    } catch (...) {
        rollback();
        throw;
    }
}

void TReplacement::moveFolder(const std::string& staged, const std::string& target) {
    for (const std::string& name : entriesOf(staged)) {
        const std::string from = staged + "/" + name;
        const std::string to = target + "/" + name;
        struct stat source {};
        if (!lstatOf(from, source)) throw EWebUpdateError("Cannot read " + from);
        if (!S_ISDIR(source.st_mode)) {
            placeFile(from, to);
            continue;
        }
        struct stat existing {};
        if (!lstatOf(to, existing)) {
            if (::mkdir(to.c_str(), 0755) != 0) throw EWebUpdateError("Cannot make the folder " + to);
            steps_.push_back({StepKind::MadeFolder, to});
        } else if (!S_ISDIR(existing.st_mode)) {
            throw EWebUpdateError("Cannot replace " + to + " by a folder");
        }
        moveFolder(from, to);
    }
}

void TReplacement::placeFile(const std::string& staged, const std::string& target) {
    struct stat existing {};
    const bool hadOldFile = lstatOf(target, existing);
    if (hadOldFile && S_ISDIR(existing.st_mode)) throw EWebUpdateError("Cannot replace the folder " + target);
    if (hadOldFile && std::rename(target.c_str(), backupName(target).c_str()) != 0)
        throw EWebUpdateError("Cannot move " + target + " aside");
    if (std::rename(staged.c_str(), target.c_str()) != 0) {
        if (hadOldFile) std::rename(backupName(target).c_str(), target.c_str());
        throw EWebUpdateError("Cannot put the new " + target + " in place");
    }
    steps_.push_back({StepKind::PlacedFile, target, hadOldFile});
}

std::size_t TReplacement::replacedCount() const {
    return std::size_t(std::count_if(steps_.begin(), steps_.end(),
                                     [](const Step& step) { return step.kind == StepKind::PlacedFile; }));
}

void TReplacement::rollback() noexcept {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        if (step->kind == StepKind::MadeFolder) {
            ::rmdir(step->target.c_str());
        } else if (step->hadOldFile) {
            std::rename(backupName(step->target).c_str(), step->target.c_str());
        } else {
            ::unlink(step->target.c_str());
        }
    }
    steps_.clear();
    open_ = false;
}

void TReplacement::commit() noexcept {
    for (const Step& step : steps_)
        if (step.kind == StepKind::PlacedFile && step.hadOldFile) ::unlink(backupName(step.target).c_str());
    open_ = false;
}

}  // namespace webupdate
