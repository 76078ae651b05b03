// The check that the real photos are there, against the list the fetch
// reads: it must cover every listed photo, and a test may read no other.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "RealPhotos.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

TEST(RealPhotos, ThePresenceCheckMissesNoPhotoOfTheList) {
    testsupport::TempDir folder;
    testsupport::EnvGuard photos("VANTORELL_TEST_PHOTOS", folder.path());
    const std::vector<std::string> listed = enginetest::listedRealPhotos();
    ASSERT_FALSE(listed.empty()) << enginetest::realPhotoList();
    for (const std::string& name : listed) folder.write(name, "photo");
    EXPECT_TRUE(enginetest::realPhotosPresent());
    for (const std::string& name : listed) {
        std::filesystem::rename(folder.file(name), folder.file(".partial"));
        EXPECT_FALSE(enginetest::realPhotosPresent()) << name << " is missing";
        std::filesystem::rename(folder.file(".partial"), folder.file(name));
    }
    // The photos every case of the colour-fidelity and noise tests reads
    // are among them.
    for (const std::string& name : enginetest::realPhotoNames())
        EXPECT_EQ(enginetest::realPhoto(name), folder.file(name));
}

TEST(RealPhotos, OnlyListedPhotosCanBeReadAndAllMustBeThere) {
    testsupport::TempDir work;
    const std::string list = work.write("photos.list",
                                        "# photo  package  path  SHA-256\n"
                                        "\n"
                                        "sea.jpg    scenery  usr/share/scenery/sea.jpg    0123\n"
                                        "  cat.png  animals  usr/share/animals/cat.png    4567\n");
    std::filesystem::create_directory(work.file("photos"));
    testsupport::EnvGuard photos("VANTORELL_TEST_PHOTOS", work.file("photos"));
    testsupport::EnvGuard listGuard("VANTORELL_TEST_PHOTO_LIST", list);

    EXPECT_EQ(enginetest::realPhoto("sea.jpg"), work.file("photos/sea.jpg"));
    EXPECT_EQ(enginetest::realPhoto("cat.png"), work.file("photos/cat.png"));
    for (const char* unlisted : {"dog.png", "scenery", "#", "sea"})
        EXPECT_THROW(enginetest::realPhoto(unlisted), std::invalid_argument) << unlisted;

    EXPECT_FALSE(enginetest::realPhotosPresent());
    work.write("photos/sea.jpg", "photo");
    EXPECT_FALSE(enginetest::realPhotosPresent());
    // A folder under a photo's name is no photo.
    std::filesystem::create_directory(work.file("photos/cat.png"));
    EXPECT_FALSE(enginetest::realPhotosPresent());
    std::filesystem::remove(work.file("photos/cat.png"));
    work.write("photos/cat.png", "photo");
    EXPECT_TRUE(enginetest::realPhotosPresent());
}

}  // namespace
