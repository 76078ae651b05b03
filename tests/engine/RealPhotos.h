#pragma once
// Real colour photos for the tests that sort photos into kinds and for the
// colour-fidelity check of the automatic correction. scripts/fetch-test-photos
// (run by make check) takes them out of Debian's sample data, each checked
// against its recorded checksum; VANTORELL_TEST_PHOTOS in the environment
// names another folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

inline std::string realPhotoFolder() {
    if (const char* folder = std::getenv("VANTORELL_TEST_PHOTOS"); folder && *folder) return folder;
    return VANTORELL_TEST_PHOTOS;
}

// Portraits, animals, food, a street, a sky with a rocket: warm, cool and
// neutral photos, smooth and detailed.
inline const std::vector<std::string>& realPhotoNames() {
    static const std::vector<std::string> names = {"astronaut.png", "coffee.png",   "chelsea.png", "motorcycle_left.png",
                                                   "rocket.jpg",    "baboon.jpg",   "fruits.jpg",  "building.jpg"};
    return names;
}

inline std::string realPhoto(const std::string& name) { return realPhotoFolder() + "/" + name; }

inline bool realPhotosPresent() {
    for (const std::string& name : realPhotoNames())
        if (!std::filesystem::exists(realPhoto(name))) return false;
    return true;
}

}  // namespace enginetest
