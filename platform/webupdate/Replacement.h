#pragma once
// Moves an expanded release into the program folder as one transaction.
//
// Every entry is renamed into place: an existing file first becomes
// "<name>.wupdate-old", so running programs (the updater itself among
// them) keep their open file and the new one takes the name. Until
// commit() the old state can be restored entry by entry; commit() drops
// the backups. A replacement neither committed nor rolled back rolls back
// when it is destroyed.
#include <string>
#include <vector>

namespace webupdate {

class TReplacement {
public:
    TReplacement(std::string stagedFolder, std::string targetFolder);
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    // Moves every staged entry into the target folder; on a failure rolls
    // back what it did and throws EWebUpdateError.
    void apply();
    // Restores the target folder as it was before apply(). Never throws.
    void rollback() noexcept;
    // Keeps the new files and removes the backups. Never throws.
    void commit() noexcept;
    // The number of files (and links) put in place.
    std::size_t replacedCount() const;

private:
    enum class StepKind { MadeFolder, PlacedFile };
    struct Step {
        StepKind kind;
        std::string target;
        bool hadOldFile = false;
    };
    void moveFolder(const std::string& staged, const std::string& target);
    void placeFile(const std::string& staged, const std::string& target);

    std::string staged_, target_;
    std::vector<Step> steps_;
    bool open_ = false;
};

// The name the previous file has while a replacement is open.
std::string backupName(const std::string& target);

}  // namespace webupdate
