#pragma once
// The about box: the program's name and the version embedded in its
// program file, the acknowledgements that ship beside the program (shown
// as plain text), and a link to the product's web page.
#include <QDialog>

#include <string>

#include "app/windows/urlOpener.h"

class QLabel;
class QPlainTextEdit;

namespace glimora {

class TaboutBoxWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize windowSize{524, 291};
    // Larger acknowledgements are not shown: the box keeps its own text.
    static constexpr qint64 maximumAcknowledgementsBytes = 1 << 20;

    // programPath: the running program file; programFolderWithSlash: its folder.
    TaboutBoxWindow(const std::string& programPath, const std::string& programFolderWithSlash,
                    TurlOpener opener = desktopUrlOpener(), QWidget* parent = nullptr);

    QString title() const;
    QString acknowledgements() const;
    void openProductPage();

private:
    TurlOpener opener_;
    QLabel* title_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace glimora
