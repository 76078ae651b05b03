#pragma once
// Real colour photos for the tests that sort photos into kinds and for the
// colour-fidelity check of the automatic correction. scripts/fetch-test-photos
// (run by make check) takes them out of Debian's sample data, each checked
// against its recorded checksum; VANTORELL_TEST_PHOTOS in the environment
// names another folder.
//
// scripts/test-photos.list is the one list of these photos: the fetch
// provides what it names, realPhotosPresent checks all of it, and a test
// that asks for a photo the list does not name fails at once, so no test
// can read a photo that is neither fetched nor checked.
// VANTORELL_TEST_PHOTO_LIST names another list, as it does for the fetch.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginetest {

inline std::string realPhotoFolder() {
    if (const char* folder = std::getenv("VANTORELL_TEST_PHOTOS"); folder && *folder) return folder;
    return VANTORELL_TEST_PHOTOS;
}

inline std::string realPhotoList() {
    if (const char* list = std::getenv("VANTORELL_TEST_PHOTO_LIST"); list && *list) return list;
    return VANTORELL_TEST_PHOTO_LIST;
}

// Every photo of the list, in its order: the first word of each line that
// is neither blank nor a comment. Read each time (it is a dozen lines), so
// that it is always the list the fetch reads.
inline std::vector<std::string> listedRealPhotos() {
    std::ifstream in(realPhotoList());
    if (!in) throw std::runtime_error("cannot read the list of test photos " + realPhotoList());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name && name[0] != '#') names.push_back(name);
    }
    return names;
}

// A listed photo's path; throws for a photo the list does not name.
inline std::string realPhoto(const std::string& name) {
    const std::vector<std::string> listed = listedRealPhotos();
    if (std::find(listed.begin(), listed.end(), name) == listed.end())
        throw std::invalid_argument(name + " is not in " + realPhotoList() +
                                    ": list it there (package, path, SHA-256), so that scripts/fetch-test-photos "
                                    "provides it and realPhotosPresent checks it");
    return realPhotoFolder() + "/" + name;
}

// Portraits, animals, food, a street, a sky with a rocket: warm, cool and
// neutral photos, smooth and detailed; the photos every case of the
// colour-fidelity and noise tests runs on, chosen from the list.
inline const std::vector<std::string>& realPhotoNames() {
    static const std::vector<std::string> names = {"astronaut.png", "coffee.png",   "chelsea.png", "motorcycle_left.png",
                                                   "rocket.jpg",    "baboon.jpg",   "fruits.jpg",  "building.jpg"};
    return names;
}

// Every photo of the list is in the folder (the fetch renames a photo into
// place only once its checksum holds, so one there is whole).
inline bool realPhotosPresent() {
    const std::vector<std::string> listed = listedRealPhotos();
    if (listed.empty()) return false;
    for (const std::string& name : listed)
        if (!std::filesystem::is_regular_file(realPhoto(name))) return false;
    return true;
}

}  // namespace enginetest
