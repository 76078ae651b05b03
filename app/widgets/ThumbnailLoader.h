#pragma once
// Reads the pictures of the to-do list on a few threads of its own, so the
// window keeps painting and answering while a list of large photos fills.
// A picture comes when it is ready. Asking again for a file that changed
// (size or modification time) reads it anew; its old picture stays until
// the new one is there.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <string>

#include "app/core/thumbnailRegister.h"

namespace glimora {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QSize size, QObject* parent = nullptr);
    // Reading not yet started is dropped; a running one ends first.
    ~ThumbnailLoader() override;

    // Reads the file unless its picture, shown or on its way, is of the
    // file as it is now.
    void request(const std::string& path);
    // The newest picture read: null before the first is ready, or when the
    // file cannot be decoded.
    QImage picture(const std::string& path) const;
    bool busy() const { return register_.busy(); }
    int threadCount() const { return pool_.maxThreadCount(); }

signals:
    void pictureReady(const QString& path);
    // Reading began (true), or every picture asked for is there (false).
    void busyChanged(bool busy);

private:
    void decoded(const std::string& path, uint64_t ticket, const QImage& picture);

    QSize size_;
    TthumbnailRegister register_;
    QHash<QString, QImage> pictures_;
    QThreadPool pool_;
    std::atomic<bool> closing_{false};
};

}  // namespace glimora
