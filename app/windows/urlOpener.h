#pragma once
// How web pages are opened: the desktop's URL handler, replaceable in tests.
#include <QDesktopServices>
#include <QUrl>

#include <functional>

namespace glimora {

using TurlOpener = std::function<void(const QUrl&)>;

// The desktop's handler; its result is not looked at.
inline TurlOpener desktopUrlOpener() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

}  // namespace glimora
