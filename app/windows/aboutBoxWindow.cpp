/*
 * Builds the modal, fixed-size about dialog: a grey title strip with the version read from the
 * running program file, a read-only acknowledgements box, a risk notice and a product link. The
 * acknowledgements start as a built-in sentence. They are replaced by acknowledgments.txt from the
 * program folder only when that file is read as a regular file within the byte limit. The link
 * label and openProductPage both build the address with makerPageAddress. Opening it goes through
 * the opener given to the constructor, which keeps the desktop out of the way when another opener
 * is passed in.
 */
#include "app/windows/aboutBoxWindow.h"

#include <fcntl.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/fileVersion.h"
#include "app/core/helpPages.h"
#include "platform/rtl/RegularFiles.h"

namespace glimora {

namespace {

// A light box: its texts are dark, whatever the window above it uses.
const char* kStyle = R"(
QDialog#aboutBox { background: #E4E4E4; }
QLabel { color: #1A1A1A; }
QLabel#acknowledgmentsHeading { font-weight: bold; }
QPlainTextEdit { background: #FFFFFF; color: #1A1A1A; }
QWidget#aboutTitleStrip { background: #9A9A9A; }
QLabel#aboutTitle { font-weight: bold; font-size: 15px; color: #101010; }
QPlainTextEdit { border: none; }
)";

constexpr int titleStripHeight = 41;

}  // namespace

TaboutBoxWindow::TaboutBoxWindow(const std::string& programPath, const std::string& programFolderWithSlash,
                                 TurlOpener opener, QWidget* parent)
    : QDialog(parent), opener_(std::move(opener)) {
    setObjectName("aboutBox");
    setWindowTitle(tr("About Glimora"));
    setStyleSheet(kStyle);
    setFixedSize(windowSize);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    // With no side or top margins, the title strip spans the full width; only the bottom keeps 8
    // px.
    column->setContentsMargins(0, 0, 0, 8);

    auto* strip = new QWidget(this);
    strip->setObjectName("aboutTitleStrip");
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(titleStripHeight);
    auto* stripRow = new QVBoxLayout(strip);
    // The title text is "v." followed by whatever getFileVersionText returns for the program path.
    title_ = new QLabel(QStringLiteral("Glimora v.") + QString::fromStdString(getFileVersionText(programPath)), strip);
    title_->setObjectName("aboutTitle");
    stripRow->addWidget(title_);
    column->addWidget(strip);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    auto* heading = new QLabel(tr("Acknowledgments"), this);
    heading->setObjectName("acknowledgmentsHeading");
    body->addWidget(heading);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("acknowledgments");
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setPlainText(tr("Glimora is built with Qt, LittleCMS, libjpeg-turbo, libpng, libtiff, OpenJPEG, Exiv2, "
                           "LibRaw, SQLite, ImageMagick, GraphicsMagick and ExifTool."));
    // Plain text only: nothing in the file is read as markup or links. The
    // program folder may be shared: what is no file of acknowledgements'
    // size there (a FIFO, a huge file) keeps the text above.
    const auto text = rtl::readRegularFileAt(AT_FDCWD, programFolderWithSlash + "acknowledgments.txt",
                                             std::size_t(maximumAcknowledgementsBytes));
    // When the read yields nothing, the built-in sentence stays. setPlainText shows any markup
    // characters literally.
    if (text) memo_->setPlainText(QString::fromStdString(*text));
    body->addWidget(memo_, 1);
    auto* notice = new QLabel(tr("Glimora corrects photos automatically. Use it at your own risk."), this);
    notice->setObjectName("riskNotice");
    body->addWidget(notice);
    const QString address = QString::fromStdString(makerPageAddress(productPage));
    // The address fills both the href and the visible text, so what is shown is what gets opened.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:#1A4FD0\">%1</a>").arg(address), this);
    link->setObjectName("productLink");
    // Rich text is needed for the anchor. External links are not opened by the label itself, so a
    // click only emits linkActivated.
    link->setTextFormat(Qt::RichText);
    // The href carried by the signal is ignored; openProductPage rebuilds the address itself.
    connect(link, &QLabel::linkActivated, this, [this] { openProductPage(); });
    body->addWidget(link);
    column->addLayout(body, 1);
}

QString TaboutBoxWindow::title() const { return title_->text(); }
QString TaboutBoxWindow::acknowledgements() const { return memo_->toPlainText(); }

// By default the opener is desktopUrlOpener, unless the constructor was given another.
void TaboutBoxWindow::openProductPage() { opener_(QUrl(QString::fromStdString(makerPageAddress(productPage)))); }

}  // namespace glimora
