// The about box and the help popup.
#include <QPushButton>

#include "support/OffscreenApplication.h"
#include "app/core/fileVersion.h"
#include "app/core/helpPages.h"
#include "app/windows/aboutBoxWindow.h"
#include "app/windows/helpPopup.h"
#include "support/TempDir.h"

namespace glimora {
namespace {

class AboutBoxTest : public OffscreenTest {
protected:
    testsupport::TempDir folder{"about"};
    std::vector<QUrl> opened;
    TurlOpener opener() {
        return [this](const QUrl& url) { opened.push_back(url); };
    }
};

TEST_F(AboutBoxTest, ShowsTheProgramFilesVersionAndTheAcknowledgementsAsPlainText) {
    const std::string program = folder.write("glimora", std::string(700, 'x') + versionBlockFor(" 12.3.4.5 ") + "rest");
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
    const std::string program = folder.write("glimora", "no version here");
    TaboutBoxWindow about(program, folder.path() + "/", opener());
    EXPECT_EQ(about.title().toStdString(), "Glimora v.");
    EXPECT_FALSE(about.acknowledgements().isEmpty());
}

TEST_F(AboutBoxTest, HelpItemsOpenTheMakersPages) {
    ThelpPopup popup(opener());
    int abouts = 0;
    QObject::connect(&popup, &ThelpPopup::aboutRequested, [&] { ++abouts; });
    for (const char* page : {userGuidePage, supportPage, newVersionPage}) {
        popup.openAt(QPoint(0, 0));
        popup.item(page)->click();
        EXPECT_FALSE(popup.isVisible());
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].toString().toStdString(), std::string(makerSiteAddress) + "/guides/glimora/");
    EXPECT_EQ(opened[1].toString().toStdString(), std::string(makerSiteAddress) + "/glimora/support/");
    EXPECT_EQ(opened[2].toString().toStdString(), std::string(makerSiteAddress) + "/glimora/download/");
    popup.item("about")->click();
    EXPECT_EQ(abouts, 1);
}

}  // namespace
}  // namespace glimora
