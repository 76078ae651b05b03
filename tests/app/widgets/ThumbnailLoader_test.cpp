#include "app/widgets/ThumbnailLoader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "WidgetTestSupport.h"

namespace glimora {
namespace {

class ThumbnailLoaderTest : public WidgetTest {
protected:
    testsupport::TempDir dir{"thumbnails"};
    ThumbnailLoader loader{QSize(150, 75)};

    // A photo of one colour, made by ImageMagick.
    std::string photo(const std::string& name, const std::string& size, const std::string& colour) {
        const std::string path = dir.file(name);
        const auto run = testsupport::runProgram("convert", {"-size", size, "xc:" + colour, "-quality", "95", path});
        EXPECT_EQ(run.status, 0) << "convert could not make " << path;
        return path;
    }
    // Runs the event loop until every picture asked for is there.
    bool settle() {
        const QDeadlineTimer guard(60000);
        while (loader.busy() && !guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return !loader.busy();
    }
    QColor centreOf(const std::string& path) {
        const QImage picture = loader.picture(path);
        return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }
    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    }
};

// Asking returns at once: the picture comes later, through the event loop,
// and the loader reports busy from the first request to the last picture.
TEST_F(ThumbnailLoaderTest, PicturesArriveLaterThroughTheEventLoop) {
    const std::string a = photo("a.jpg", "600x400", "#C82828");
    const std::string b = photo("b.png", "400x600", "#2850C8");
    QSignalSpy busy(&loader, &ThumbnailLoader::busyChanged);
    QSignalSpy ready(&loader, &ThumbnailLoader::pictureReady);
    loader.request(a);
    loader.request(b);
    EXPECT_TRUE(loader.busy());
    EXPECT_TRUE(loader.picture(a).isNull()) << "nothing is decoded on the asking thread";
    ASSERT_TRUE(settle());
    EXPECT_EQ(ready.count(), 2);
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    // Fitted into the thumbnail box.
    EXPECT_EQ(loader.picture(a).height(), 75);
    EXPECT_NEAR(loader.picture(a).width(), 112, 1);
    EXPECT_EQ(loader.picture(b).size(), QSize(50, 75));
    EXPECT_TRUE(near(centreOf(a), QColor(0xC8, 0x28, 0x28)));
    EXPECT_TRUE(near(centreOf(b), QColor(0x28, 0x50, 0xC8))) << centreOf(b).name().toStdString();
    EXPECT_LE(loader.threadCount(), 4);
}

TEST_F(ThumbnailLoaderTest, AnUnchangedFileIsReadOnce) {
    const std::string a = photo("a.jpg", "300x200", "#C82828");
    loader.request(a);
    ASSERT_TRUE(settle());
    QSignalSpy ready(&loader, &ThumbnailLoader::pictureReady);
    loader.request(a);
    EXPECT_FALSE(loader.busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);
}

// Overwritten with another picture, the file is read again when asked for;
// the old picture stays until the new one is there.
TEST_F(ThumbnailLoaderTest, AnOverwrittenFileIsReadAgain) {
    const std::string a = photo("a.jpg", "300x200", "#C82828");
    loader.request(a);
    ASSERT_TRUE(settle());
    photo("a.jpg", "300x200", "#28A03C");
    loader.request(a);
    EXPECT_TRUE(loader.busy());
    EXPECT_TRUE(near(centreOf(a), QColor(0xC8, 0x28, 0x28)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(near(centreOf(a), QColor(0x28, 0xA0, 0x3C)));
}

// Same size, other content: only the modification time tells.
TEST_F(ThumbnailLoaderTest, AFileOfTheSameSizeWithAnotherTimeIsReadAgain) {
    const std::string a = photo("a.png", "300x200", "#C82828");
    loader.request(a);
    ASSERT_TRUE(settle());
    const std::string b = photo("b.png", "300x200", "#2850C8");
    ASSERT_EQ(fileStamp(a).size, fileStamp(b).size) << "the two pictures must have one size for this test";
    std::filesystem::rename(b, a);
    const timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    loader.request(a);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(near(centreOf(a), QColor(0x28, 0x50, 0xC8)));
}

TEST_F(ThumbnailLoaderTest, AFileThatCannotBeDecodedGivesNoPicture) {
    const std::string bad = dir.write("bad.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "broken");
    QSignalSpy ready(&loader, &ThumbnailLoader::pictureReady);
    loader.request(bad);
    loader.request(dir.file("missing.jpg"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(ready.count(), 2);
    EXPECT_TRUE(loader.picture(bad).isNull());
}

// Destroying the loader with work queued neither waits for all of it nor
// delivers into a destroyed object.
TEST_F(ThumbnailLoaderTest, GoesAwayWithWorkQueued) {
    const std::string a = photo("a.jpg", "1200x800", "#C82828");
    auto early = std::make_unique<ThumbnailLoader>(QSize(150, 75));
    for (int i = 0; i < 40; ++i) {
        const std::string copy = dir.file("copy" + std::to_string(i) + ".jpg");
        std::filesystem::copy_file(a, copy);
        early->request(copy);
    }
    early.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

}  // namespace
}  // namespace glimora
