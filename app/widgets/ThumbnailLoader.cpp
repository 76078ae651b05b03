#include "app/widgets/ThumbnailLoader.h"

#include <QMetaObject>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "app/core/testHold.h"
#include "app/widgets/ThumbnailImage.h"

namespace glimora {

namespace {

// Half the cores at most, and never many: each reading may hold a whole
// decoded photo, and the photo being opened needs the cores more.
int readingThreads() { return std::clamp(QThread::idealThreadCount() / 2, 1, 4); }

// The strip yields to the opening and processing of the photo in the views
// (the nice value is per thread on Linux).
void yieldToPhotoWork() {
    static thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const id_t thread = id_t(::gettid());
    const int now = ::getpriority(PRIO_PROCESS, thread);
    ::setpriority(PRIO_PROCESS, thread, std::min(now + 10, 19));
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(QSize size, QObject* parent) : QObject(parent), size_(size) {
    pool_.setMaxThreadCount(readingThreads());
}

ThumbnailLoader::~ThumbnailLoader() {
    closing_ = true;
    pool_.clear();
    pool_.waitForDone();
}

void ThumbnailLoader::request(const std::string& path) {
    const auto ticket = register_.request(path, fileStamp(path));
    if (!ticket) return;
    if (register_.pending() == 1) emit busyChanged(true);
    pool_.start([this, path, ticket = *ticket, size = size_] {
        yieldToPhotoWork();
        waitWhileHeldByTest(HoldThumbnailsVariable, closing_);
        QImage picture;
        try {
            picture = makeThumbnailImage(path, size);
        } catch (...) {
            // An unreadable file keeps the placeholder.
        }
        QMetaObject::invokeMethod(
            this, [this, path, ticket, picture] { decoded(path, ticket, picture); }, Qt::QueuedConnection);
    });
}

QImage ThumbnailLoader::picture(const std::string& path) const { return pictures_.value(QString::fromStdString(path)); }

void ThumbnailLoader::decoded(const std::string& path, uint64_t ticket, const QImage& picture) {
    if (register_.finished(path, ticket)) {
        const QString key = QString::fromStdString(path);
        pictures_.insert(key, picture);
        emit pictureReady(key);
    }
    if (!register_.busy()) emit busyChanged(false);
}

}  // namespace glimora
