#pragma once
// Keeps a batch from destroying what it works on: no output may replace a
// photo of the batch list, and no two photos of one run may write the same
// file. Files are compared as the file system sees them: links followed,
// and the same device and inode where the file exists, so another
// spelling, a link or a hard link of a photo is that photo.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace batchdriver {

class TOutputClashes {
public:
    // The list's lines as the driver runs them; each is identified now,
    // before any output is written.
    explicit TOutputClashes(const std::vector<std::string>& listLines);

    // Why writing output would destroy a listed photo or an output of an
    // earlier line of this run; empty when it may be written.
    std::string clashOf(const std::string& output) const;

    // The output that the photo of the list line input has just been
    // given: a later line may not write it again.
    void recordWritten(const std::string& output, const std::string& input);

private:
    struct TFileKey {
        std::string resolvedPath;
        std::optional<std::pair<dev_t, ino_t>> inode;  // when the file exists
    };
    // The files of one kind (listed photos, written outputs), each with the
    // list line it belongs to; found by path or by inode.
    class TFileIndex {
    public:
        void add(const TFileKey& key, const std::string& listLine);
        const std::string* find(const TFileKey& key) const;

    private:
        std::unordered_map<std::string, std::string> byPath_;
        std::map<std::pair<dev_t, ino_t>, std::string> byInode_;
    };
    static std::optional<TFileKey> keyOf(const std::string& path);

    TFileIndex listed_;
    TFileIndex written_;
};

}  // namespace batchdriver
