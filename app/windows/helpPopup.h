#pragma once
// The help popup: the user guide, the support site and the download page
// on the maker's web site, and the about box.
#include <QFrame>

#include "app/windows/urlOpener.h"

class QPushButton;

namespace glimora {

class ThelpPopup : public QFrame {
    Q_OBJECT
public:
    explicit ThelpPopup(TurlOpener opener = desktopUrlOpener(), QWidget* parent = nullptr);

    void openAt(QPoint globalPosition);
    QPushButton* item(const char* name) const;

signals:
    void aboutRequested();

private:
    TurlOpener opener_;
};

}  // namespace glimora
