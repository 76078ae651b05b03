// The about box and the help popup.
#include <sys/stat.h>

#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/OffscreenApplication.h"
#include "app/core/fileVersion.h"
#include "app/core/helpPages.h"
#include "app/windows/aboutBoxWindow.h"
#include "app/windows/helpPopup.h"
#include "support/BoundedChild.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

// Fixture: each test gets its own temporary folder "about" and a list that collects every address
// the box or popup asks to open, so links are checked without anything being opened.
class AboutBoxTest : public OffscreenTest {
protected:
    testsupport::TempDir folder{"about"};
    std::vector<QUrl> opened;
    // The lambda captures this and writes into this fixture's list, so it must not be used after
    // the fixture is gone.
    TurlOpener opener() {
        return [this](const QUrl& url) { opened.push_back(url); };
    }
};

TEST_F(AboutBoxTest, ShowsTheProgramFilesVersionAndTheAcknowledgementsAsPlainText) {
    // The version block sits after 700 bytes of filler and its text has spaces around it; the
    // title expected below has them trimmed.
    const std::string program = folder.write("glimora", std::string(700, 'x') + versionBlockFor(" 12.3.4.5 ") + "rest");
    // The markup must come back as written, tags and all, not rendered.
    folder.write("acknowledgments.txt", "Thanks to <b>everyone</b>\nand all.\n");
    TaboutBoxWindow about(program, folder.path() + "/", opener());
    EXPECT_EQ(about.size(), QSize(524, 291));
    EXPECT_EQ(about.title().toStdString(), "Glimora v.12.3.4.5");
    EXPECT_EQ(about.acknowledgements().toStdString(), "Thanks to <b>everyone</b>\nand all.\n");
    EXPECT_TRUE(about.isModal());
    about.openProductPage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), makerPageAddress(productPage));
}

TEST_F(AboutBoxTest, WithoutVersionOrAcknowledgementsKeepsItsOwnTexts) {
    // With no version block the title stops at "v.", and with no acknowledgements file the box
    // keeps its own non-empty text.
    const std::string program = folder.write("glimora", "no version here");
    TaboutBoxWindow about(program, folder.path() + "/", opener());
    EXPECT_EQ(about.title().toStdString(), "Glimora v.");
    EXPECT_FALSE(about.acknowledgements().isEmpty());
}

// Anyone who may write a shared program folder can put something in the
// place of the acknowledgements (or of the program file): the box never
// waits on it and shows only a file small enough to be acknowledgements.
// The box is made in a child process, so one that waits fails the test.
TEST_F(AboutBoxTest, ShowsOnlyARegularFileOfAcknowledgementsSizeAndNeverWaits) {
    const std::string program = folder.write("glimora", versionBlockFor("2.0"));
    // The box's own text, read from a box made while no acknowledgements file exists yet; the
    // refused cases expect exactly this.
    const std::string ownText = TaboutBoxWindow(program, folder.path() + "/", opener()).acknowledgements().toStdString();
    std::string atTheCap;
    // Grows in 64-byte lines until it reaches the cap; the first case expects this text shown
    // whole, the second, one byte more, refused.
    while (atTheCap.size() < std::size_t(TaboutBoxWindow::maximumAcknowledgementsBytes))
        atTheCap += std::string(63, 'a') + '\n';
    const auto fifo = [](const std::string& path) {
        // Anything at the path goes first, since mkfifo fails when the path exists.
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    };
    const auto acknowledgments = [&] { return folder.file("acknowledgments.txt"); };
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string title;
        std::string shown;
    };
    // The two size cases bound the cap from both sides; the FIFO in place of the program file also
    // loses the version, so its title ends at "v.".
    const std::vector<Case> cases = {
        {"a file of the largest size", [&] { folder.write("acknowledgments.txt", atTheCap); }, "Glimora v.2.0",
         atTheCap},
        {"a file one byte larger", [&] { folder.write("acknowledgments.txt", atTheCap + "a"); }, "Glimora v.2.0",
         ownText},
        {"a FIFO", [&] { fifo(acknowledgments()); }, "Glimora v.2.0", ownText},
        {"a folder", [&] { ASSERT_EQ(::mkdir(acknowledgments().c_str(), 0755), 0); }, "Glimora v.2.0", ownText},
        {"a FIFO as the program file", [&] { fifo(program); }, "Glimora v.", ownText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts clean: remove_all because an earlier case may leave a folder there, and
        // the program file is rewritten because a case may leave a FIFO in its place.
        std::filesystem::remove_all(acknowledgments());
        std::filesystem::remove(program);
        folder.write("glimora", versionBlockFor("2.0"));
        c.plant();
        // Opening a FIFO for reading without O_NONBLOCK blocks until a writer comes; in the
        // bounded child such a wait gives no result instead of hanging the run.
        const auto shown = testsupport::runInBoundedChild([&] {
            const TaboutBoxWindow about(program, folder.path() + "/", opener());
            // Title and text joined by a newline, so one string carries both out of the child.
            return about.title().toStdString() + '\n' + about.acknowledgements().toStdString();
        });
        // Compared whole, shown in part: a megabyte of text says nothing more.
        if (!shown) ADD_FAILURE() << "the about box waited";
        else EXPECT_TRUE(*shown == c.title + '\n' + c.shown) << shown->substr(0, 200);
    }
}

TEST_F(AboutBoxTest, HelpItemsOpenTheMakersPages) {
    // Each page item must open its address and close the popup, so the popup is opened again
    // before every click.
    ThelpPopup popup(opener());
    int abouts = 0;
    QObject::connect(&popup, &ThelpPopup::aboutRequested, [&] { ++abouts; });
    // The order here is the order of opened[0] to opened[2] below.
    for (const char* page : {userGuidePage, supportPage, newVersionPage}) {
        popup.openAt(QPoint(0, 0));
        popup.item(page)->click();
        EXPECT_FALSE(popup.isVisible());
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].toString().toStdString(), std::string(makerSiteAddress) + "/guides/glimora/");
    EXPECT_EQ(opened[1].toString().toStdString(), std::string(makerSiteAddress) + "/glimora/support/");
    EXPECT_EQ(opened[2].toString().toStdString(), std::string(makerSiteAddress) + "/glimora/download/");
    // The about item opens no address; it only emits aboutRequested.
    popup.item("about")->click();
    EXPECT_EQ(abouts, 1);
}

}  // namespace
}  // namespace glimora
