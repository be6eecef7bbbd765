#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace orvanta::platform {

// Reads image files into small pictures on a thread of its own, one at a time and in the
// order asked, so that the window never decodes a whole image while it should be painting.
// Each picture is decoded at its display size: a pack of hundreds of large images costs only
// what its thumbnails cost.
class ThumbnailLoader : public QObject {
    Q_OBJECT
  public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    // Drops the requests not started and waits for the one being decoded.
    ~ThumbnailLoader() override;

    // Decodes `file` to fit within `box` (device pixels), keeping its proportions and never
    // enlarging it; `loaded` follows on this object's thread with the same `key`.
    void request(quint64 key, const QString& file, QSize box);
    // Drops every request not started yet; a decode in progress still reports.
    void drop_pending();

  Q_SIGNALS:
    // A null image when the file cannot be read as an image.
    void loaded(quint64 key, const QImage& thumbnail);

  private:
    QThreadPool _pool;
};

// The decode itself, on the caller's thread.
QImage decode_thumbnail(const QString& file, QSize box);

}  // namespace orvanta::platform
