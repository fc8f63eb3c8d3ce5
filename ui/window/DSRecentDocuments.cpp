#include "ui/window/DSRecentDocuments.h"

#include "model/DSUserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString k_recentDocuments = QStringLiteral("recent_documents");

} // namespace

DSRecentDocuments &DSRecentDocuments::shared()
{
    static DSRecentDocuments *recents = new DSRecentDocuments;
    return *recents;
}

QStringList DSRecentDocuments::storedPaths() const
{
    QStringList paths;
    const QVariantList stored =
        DSUserDefaults::standardUserDefaults().arrayForKey(k_recentDocuments).value_or(QVariantList());
    for (const QVariant &path : stored)
        if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
            paths << path.toString();
    return paths;
}

void DSRecentDocuments::store(const QStringList &paths)
{
    // A list of variants reads back as a list even with one path in it.
    QVariantList stored;
    for (const QString &path : paths)
        stored << path;
    DSUserDefaults::standardUserDefaults().setObject(stored, k_recentDocuments);
    Q_EMIT changed();
}

QList<QUrl> DSRecentDocuments::urls() const
{
    QList<QUrl> there;
    for (const QString &path : storedPaths())
        if (QFileInfo::exists(path))
            there << QUrl::fromLocalFile(path);
    return there;
}

void DSRecentDocuments::noteURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QStringList stored = storedPaths();
    QStringList paths = stored;
    paths.removeAll(path);
    paths.prepend(path);
    paths = paths.mid(0, maximumCount);
    // A file opened again while it heads the list changes nothing: the
    // defaults are not written (a file write and flush on this thread).
    if (paths != stored)
        store(paths);
}

void DSRecentDocuments::clear()
{
    store({});
}
