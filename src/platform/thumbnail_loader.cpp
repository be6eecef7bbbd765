#include "platform/thumbnail_loader.h"

#include <QImageReader>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <QMetaObject>

namespace orvanta::platform {

namespace {

// A picture larger than this many pixels is not decoded at all: no real image comes close,
// and a forged header must not make the loader allocate gigabytes.
constexpr qint64 MAX_SOURCE_PIXELS = qint64{16384} * 16384;

// Qt's thread priorities below normal change nothing on Linux, and its idle priority may starve
// the decoder for as long as the machine is busy. A nice value of 10 leaves the decoder about a
// tenth of a contended core: the UI thread and the batch's requests run first, and thumbnails
// still arrive.
void lower_this_thread_priority() {
#if defined(Q_OS_LINUX)
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    }
#endif
}

}  // namespace

QImage decode_thumbnail(const QString& file, QSize box) {
    if (!box.isValid() || box.isEmpty()) {
        return {};
    }
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() ||
        qint64{source.width()} * source.height() > MAX_SOURCE_PIXELS) {
        return {};
    }
    QSize target = source;
    if (source.width() > box.width() || source.height() > box.height()) {
        target = source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    // Formats that can decode straight to a smaller size (JPEG) never build the whole image.
    reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (image.size() != target) {
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The form the painter draws fastest.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent) {
    _pool.setMaxThreadCount(1);
    // The window and the batch come first on a busy machine (see lower_this_thread_priority).
    _pool.setThreadPriority(QThread::LowPriority);
}

ThumbnailLoader::~ThumbnailLoader() {
    _pool.clear();
    _pool.waitForDone();
}

void ThumbnailLoader::request(quint64 key, const QString& file, QSize box) {
    // The destructor waits for a running task, so `this` outlives every task; an answer still
    // queued when the loader goes is dropped with the loader's posted events.
    _pool.start([this, key, file, box] {
        lower_this_thread_priority();
        QImage thumbnail = decode_thumbnail(file, box);
        QMetaObject::invokeMethod(
            this, [this, key, thumbnail = std::move(thumbnail)] { Q_EMIT loaded(key, thumbnail); },
            Qt::QueuedConnection);
    });
}

void ThumbnailLoader::drop_pending() {
    _pool.clear();
}

}  // namespace orvanta::platform
