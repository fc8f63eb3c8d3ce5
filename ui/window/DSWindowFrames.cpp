#include "ui/window/DSWindowFrames.h"

#include "model/DSUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

const QString DSWindowFrames::defaultsKey = QStringLiteral("document_window_frames");

namespace {

// The path a document is noted by: absolute and clean, as File ▸ Open
// Recent notes it.
QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()) : QString();
}

QVariantList storedFrames()
{
    return DSUserDefaults::standardUserDefaults().arrayForKey(DSWindowFrames::defaultsKey).value_or(QVariantList());
}

// A stored entry's geometry; none for an entry of another shape (written
// by hand, or by a later version) or an empty rectangle.
std::optional<QRect> geometryOf(const QVariantMap &entry)
{
    bool ok[4] = {};
    const QRect geometry(entry.value(QStringLiteral("x")).toInt(&ok[0]), entry.value(QStringLiteral("y")).toInt(&ok[1]),
                         entry.value(QStringLiteral("width")).toInt(&ok[2]),
                         entry.value(QStringLiteral("height")).toInt(&ok[3]));
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || geometry.isEmpty())
        return std::nullopt;
    return geometry;
}

} // namespace

std::optional<QRect> DSWindowFrames::frameForURL(const QUrl &url)
{
    const QString path = pathOf(url);
    if (path.isEmpty())
        return std::nullopt;
    for (const QVariant &stored : storedFrames()) {
        const QVariantMap entry = stored.toMap();
        if (entry.value(QStringLiteral("path")).toString() == path)
            return geometryOf(entry);
    }
    return std::nullopt;
}

void DSWindowFrames::noteFrame(const QUrl &url, const QRect &geometry)
{
    const QString path = pathOf(url);
    if (path.isEmpty() || geometry.isEmpty())
        return;
    const QVariantMap entry{{QStringLiteral("path"), path},
                            {QStringLiteral("x"), geometry.x()},
                            {QStringLiteral("y"), geometry.y()},
                            {QStringLiteral("width"), geometry.width()},
                            {QStringLiteral("height"), geometry.height()}};
    const QVariantList stored = storedFrames();
    // The defaults file is written (and every window told) only for a change.
    if (!stored.isEmpty() && stored.first().toMap().value(QStringLiteral("path")).toString() == path
        && geometryOf(stored.first().toMap()) == geometry)
        return;
    QVariantList frames{entry};
    for (const QVariant &other : stored)
        if (frames.size() < maximumCount && other.toMap().value(QStringLiteral("path")).toString() != path)
            frames << other;
    DSUserDefaults::standardUserDefaults().setObject(frames, defaultsKey);
}
