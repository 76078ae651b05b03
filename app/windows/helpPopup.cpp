/*
 * Builds a frameless popup with one button for each of three pages on the maker's web site, plus
 * an about button. A page button hands that page's address to the opener given at construction and
 * then closes the popup. The about button closes the popup first and then emits aboutRequested.
 * Each button's object name is its page name, or "about", and item looks buttons up by that name.
 */
#include "app/windows/helpPopup.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/helpPages.h"

namespace glimora {

namespace {
// The items' colours at rest and under the mouse.
const char* kStyle = R"(
glimora--ThelpPopup { background: #CCCCCC; border: 1px solid #808080; }
QPushButton { background: #CCCCCC; color: #202020; border: none; text-align: left; padding: 6px 14px; }
QPushButton:hover { background: #EAEAEA; }
)";
}  // namespace

// Qt::Popup makes the frame close itself when the user clicks outside it, as well as when a button
// closes it.
ThelpPopup::ThelpPopup(TurlOpener opener, QWidget* parent) : QFrame(parent, Qt::Popup), opener_(std::move(opener)) {
    setObjectName("helpPopup");
    setStyleSheet(kStyle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    const std::pair<const char*, QString> pages[] = {
        {userGuidePage, tr("User guide")},
        {supportPage, tr("Support web site")},
        {newVersionPage, tr("Check for a new version")},
    };
    for (const auto& [page, caption] : pages) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(page));
        // Before C++20 a structured binding cannot be captured by name, so the lambda copies the
        // page pointer into a capture of its own.
        connect(button, &QPushButton::clicked, this, [this, page = page] {
            opener_(QUrl(QString::fromStdString(makerPageAddress(page))));
            close();
        });
        column->addWidget(button);
    }
    auto* about = new QPushButton(tr("About Glimora"), this);
    about->setObjectName("about");
    connect(about, &QPushButton::clicked, this, [this] {
        // The popup is hidden before the signal goes out, so anything a slot opens does not appear
        // under a popup that is still shown.
        close();
        emit aboutRequested();
    });
    column->addWidget(about);
}

void ThelpPopup::openAt(QPoint globalPosition) {
    // The frame is sized to its buttons before it is moved and shown, so it opens at its full size
    // at the given point.
    adjustSize();
    move(globalPosition);
    show();
}

// Returns nullptr when no button has that object name.
QPushButton* ThelpPopup::item(const char* name) const { return findChild<QPushButton*>(QString::fromLatin1(name)); }

}  // namespace glimora
