#include "model/DSDataImporter.h"

#include "model/DSImporterInfo.h"
#include "model/DSTable.h"
#include "model/util/ds_memory.h"
#include "model/util/ds_thread_room.h"
#include "platform/store/DSObjectPool.h"

#include <QFileInfo>
#include <QReadWriteLock>
#include <QtDebug>

#include <algorithm>
#include <system_error>
#include <cmath>
#include <exception>
#include <new>
#include <utility>

namespace {

// The files' names as a message gives them: “a.csv”, “b.csv”.
QString namesOf(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names << QStringLiteral("“%1”").arg(url.fileName());
    return names.join(QStringLiteral(", "));
}

// The registered importers in registration order. Registration happens at
// start-up; imports look importers up from their own threads.
struct Registry
{
    QReadWriteLock lock;
    QList<DSImporterInfo> importers;
};

Registry &registry()
{
    static Registry registered;
    return registered;
}

// The importer of a reader that is not part of this build: it keeps its
// files and refuses to import them.
class DSPendingDataImporter final : public DSDataImporter
{
public:
    DSPendingDataImporter(const QString &className, const QList<QUrl> &urls)
        : DSDataImporter(urls), m_className(className)
    {
    }

    QString className() const override { return m_className; }

    bool parseIntoPool(DSObjectPool &, DSError *error) override
    {
        if (error) {
            const QString file = urls().isEmpty() ? QString() : QFileInfo(urls().first().toLocalFile()).fileName();
            *error = ds_make_error(1, QStringLiteral("“%1” cannot be imported: this version of Ostrel has no "
                                                     "reader for its file type.")
                                          .arg(file));
        }
        return false;
    }

private:
    QString m_className;
};

} // namespace

DSDataImporter::DSDataImporter(const QList<QUrl> &urls) : m_urls(urls)
{
}

DSDataImporter::~DSDataImporter() = default;

QString DSDataImporter::importerClassNameForType(const QString &type)
{
    QReadLocker lock(&registry().lock);
    for (const DSImporterInfo &importer : std::as_const(registry().importers)) {
        for (const DSImportedFileType &file : importer.fileTypes)
            if (type == QLatin1String(file.typeIdentifier))
                return importer.className;
        if (importer.otherTypeIdentifiers.contains(type))
            return importer.className;
    }
    return QString();
}

QString DSDataImporter::typeIdentifierForExtension(const QString &extension)
{
    QReadLocker lock(&registry().lock);
    for (const DSImporterInfo &importer : std::as_const(registry().importers))
        if (const DSImportedFileType *file = importer.fileTypeOf(extension))
            return QString::fromLatin1(file->typeIdentifier);
    return QString();
}

std::unique_ptr<DSDataImporter> DSDataImporter::importerForType(const QString &type, const QUrl &url)
{
    const QString className = importerClassNameForType(type);
    if (className.isEmpty())
        return nullptr;
    return importerForClassName(className, {url});
}

std::unique_ptr<DSDataImporter> DSDataImporter::importerForClassName(const QString &className, const QList<QUrl> &urls)
{
    DSImporterInfo::Maker make = nullptr;
    {
        QReadLocker lock(&registry().lock);
        for (const DSImporterInfo &importer : std::as_const(registry().importers))
            if (importer.className == className) {
                make = importer.make;
                break;
            }
    }
    if (make)
        return make(urls);
    return std::make_unique<DSPendingDataImporter>(className, urls);
}

void DSDataImporter::registerImporter(const DSImporterInfo &info)
{
    QWriteLocker lock(&registry().lock);
    QList<DSImporterInfo> &importers = registry().importers;
    for (DSImporterInfo &importer : importers)
        if (importer.className == info.className) {
            importer = info;
            return;
        }
    importers.append(info);
}

void DSDataImporter::asyncParse(std::shared_ptr<const DSManagedObjectModel> model)
{
    m_asyncResult.reset();
    m_asyncError.reset();
    m_asyncNotes.clear();
    setAsyncProgress(0);
    setAsyncAbort(false);
    try {
        auto pool = std::make_shared<DSObjectPool>(std::move(model));
        DSError error;
        if (parseIntoPool(*pool, &error)) {
            if (m_urls.size() == 1)
                noteTableSources(*pool, 0, m_urls.first());
            m_asyncResult = std::move(pool);
        }
        else if (error.code != 0 || !error.localizedDescription.isEmpty())
            m_asyncError = error;
    } catch (const std::bad_alloc &) {
        // What the parse had built is gone with its pool; the document
        // never saw it.
        m_asyncResult.reset();
        m_asyncError = notEnoughMemory();
    } catch (const std::system_error &) {
        // A thread of the parse's own that could not start.
        m_asyncResult.reset();
        m_asyncError = threadCouldNotStart();
    } catch (const std::exception &exception) {
        m_asyncResult.reset();
        qWarning("Exception: %s", exception.what());
    } catch (...) {
        m_asyncResult.reset();
        qWarning("Exception: %s", "unknown");
    }
    setAsyncProgress(1);
}

void DSDataImporter::noteTableSources(DSObjectPool &pool, qsizetype from, const QUrl &url)
{
    const DSObjectList tables = pool.objectsOfEntity(QStringLiteral("DSTable"));
    for (qsizetype i = from; i < tables.size(); ++i) {
        auto *table = ds_object_cast<DSTable>(tables[i]);
        if (!table || table->source().isFile())
            continue;
        DSTableSource source = table->source();
        source.path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        source.part = table->name();
        source.complete(*table);
        table->setSource(std::move(source));
    }
}

void DSDataImporter::asyncCouldNotStart()
{
    m_asyncResult.reset();
    m_asyncNotes.clear();
    m_asyncError = threadCouldNotStart();
    setAsyncProgress(1);
}

DSError DSDataImporter::notEnoughMemory() const
{
    return ds_make_error(1, ds_not_enough_memory(QStringLiteral("import %1").arg(namesOf(urls()))));
}

DSError DSDataImporter::threadCouldNotStart() const
{
    return ds_make_error(1, ds_thread_could_not_start(QStringLiteral("import %1").arg(namesOf(urls()))));
}

void DSDataImporter::setAsyncProgress(double p)
{
    p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
    if (m_asyncProgress.exchange(p, std::memory_order_relaxed) != p && m_progressObserver)
        m_progressObserver(p);
}
