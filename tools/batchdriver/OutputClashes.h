#pragma once
// Keeps a batch from destroying what it works on: no output may replace a
// photo of the batch list, and no two photos of one run may write the same
// file. Also tells which lines repeat an earlier line: the same photo with
// the same output. Files are compared as the kernel finds them (links
// followed, a ".." after a linked folder leading to the parent of the
// link's target), and by device and inode where the file exists, so
// another spelling, a link or a hard link of a photo is that photo.
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace batchdriver {

class TOutputClashes {
public:
    // The list's lines as they are shown, the photo each names as the
    // driver runs it, and each photo's output; every file is identified
    // now, before any output is written.
    TOutputClashes(const std::vector<std::string>& listLines, const std::vector<std::string>& photos,
                   const std::vector<std::string>& outputs);

    // The first earlier line with the same photo and the same output file:
    // line is a repeat of it. A photo listed again under a name that gives
    // it another output (a link of another name) is no repeat.
    std::optional<std::size_t> earlierLineOf(std::size_t line) const;

    // Why writing output would destroy a listed photo or an output of an
    // earlier line of this run; empty when it may be written.
    std::string clashOf(const std::string& output) const;

    // The output that the photo of the list line (by index) has just been
    // given: a later line may not write it again.
    void recordWritten(const std::string& output, std::size_t line);

private:
    struct TFileKey {
        std::string resolvedPath;
        std::optional<std::pair<dev_t, ino_t>> inode;  // when the file exists
    };
    // The files of one kind (listed photos, written outputs), each with the
    // first list line it belongs to; found by path or by inode.
    class TFileIndex {
    public:
        void add(const TFileKey& key, std::size_t line);
        // The first line whose file has the key's path or inode.
        std::optional<std::size_t> find(const TFileKey& key) const;

    private:
        std::unordered_map<std::string, std::size_t> byPath_;
        std::map<std::pair<dev_t, ino_t>, std::size_t> byInode_;
    };
    static std::optional<TFileKey> keyOf(const std::string& path);
    static bool sameFile(const TFileKey& a, const TFileKey& b);

    std::vector<std::string> lines_;
    std::vector<std::optional<std::size_t>> earlierLine_;  // per line
    TFileIndex listed_;
    TFileIndex written_;
};

}  // namespace batchdriver
