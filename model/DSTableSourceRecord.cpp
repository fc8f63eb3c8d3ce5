#include "model/DSTableSourceRecord.h"

#include "model/DSColumn.h"
#include "model/DSDataColumn.h"
#include "model/DSTable.h"
#include "platform/store/DSEntityDescription.h"

#include <QCborValue>
#include <QSet>

#include <utility>

const QString DSTableSourceRecord::key = QStringLiteral("import_record");

const DSTableSource &DSTableSourceRecord::source() const
{
    if (!m_table.managedObjectContext() || !isKept())
        return m_source;
    const quint64 generation = m_table.valueGeneration(key);
    if (m_readAt == generation)
        return m_source;
    m_readAt = generation;
    hold(read());
    return m_source;
}

DSTableSource DSTableSourceRecord::read() const
{
    if (m_table.isValueUnreadable(key))
        return DSTableSource::notKnown(QStringLiteral("the store could not read it back"));
    const QVariant stored = m_table.primitiveValueForKey(key);
    if (stored.isNull())
        return DSTableSource::notKnown();
    const QHash<qint64, quint64> serials = serialsByNumber();
    DSTableSource source = DSTableSource::fromStored(stored.toByteArray(), m_table.columns().size(),
                                                     [&](const QCborValue &number) {
        return number.isInteger() ? serials.value(number.toInteger()) : 0;
    });
    if (source.standing == DSTableSource::Standing::Damaged)
        qWarning("The record of how the table “%s” was read is damaged (%s): how it was read is taken as not known",
                 qPrintable(m_table.name()), qPrintable(source.damage));
    return source;
}

void DSTableSourceRecord::set(DSTableSource source)
{
    hold(std::move(source));
    if (!m_table.managedObjectContext() || !isKept())
        return;
    m_table.setPrimitiveValue(storedByNumbers(m_source), key);
    m_readAt = m_table.valueGeneration(key);
}

void DSTableSourceRecord::setMadeHere()
{
    // A table of a pool stores it too: it names no column.
    hold(DSTableSource());
    m_readAt.reset();
    if (isKept())
        m_table.setPrimitiveValue(m_source.stored({}), key);
}

void DSTableSourceRecord::setNotKnown()
{
    if (isKept())
        m_table.setPrimitiveValue(QVariant(), key);
}

void DSTableSourceRecord::storeAdopted()
{
    if (m_source.isFile())
        set(std::move(m_source));
}

void DSTableSourceRecord::forget()
{
    hold(DSTableSource());
    m_readAt.reset();
}

void DSTableSourceRecord::hold(DSTableSource source) const
{
    m_source = std::move(source);
    m_editedBySerial.clear();
    for (const DSSourceColumn &read : m_source.columns)
        if (read.column)
            m_editedBySerial.insert(read.column, read.edited);
}

QVariant DSTableSourceRecord::encodedForGraph() const
{
    if (!isKept())
        return QVariant();
    const QVariant stored = m_table.primitiveValueForKey(key);
    const DSTableSource &record = source();
    if (stored.isNull() || record.standing == DSTableSource::Standing::Damaged)
        return stored;
    return storedKeyedBy(record, [](const DSColumn *column) { return QCborValue(column->uri().toString()); });
}

void DSTableSourceRecord::resolveGraphKeys(const QHash<QString, DSManagedObject *> &objects)
{
    if (!isKept())
        return;
    const QVariant stored = m_table.primitiveValueForKey(key);
    if (stored.isNull())
        return;
    QHash<const DSManagedObject *, quint64> serials;
    for (const DSColumn *column : m_table.columns())
        serials.insert(column, column->serial());
    DSTableSource copied = DSTableSource::fromStored(stored.toByteArray(), m_table.columns().size(),
                                                     [&](const QCborValue &identity) {
        return identity.isString() ? serials.value(objects.value(identity.toString())) : 0;
    });
    if (copied.standing != DSTableSource::Standing::Damaged)
        set(std::move(copied));
}

bool DSTableSourceRecord::saysUnedited(const DSColumn *column) const
{
    if (!m_table.managedObjectContext())
        return false;
    source();
    const auto read = m_editedBySerial.constFind(column->serial());
    return read != m_editedBySerial.constEnd() && !*read;
}

bool DSTableSourceRecord::needsEditsStored() const
{
    if (!m_table.managedObjectContext() || !isKept())
        return false;
    const QSet<quint64> edited = editedSerials();
    for (const DSSourceColumn &read : source().columns)
        if (!read.edited && edited.contains(read.column))
            return true;
    return false;
}

bool DSTableSourceRecord::prepareEdits()
{
    // needsEditsStored() read the record on the main thread just before:
    // nothing is read from the store here, on the save's worker.
    const QSet<quint64> edited = editedSerials();
    DSTableSource record = m_source;
    for (DSSourceColumn &read : record.columns)
        read.edited = read.edited || edited.contains(read.column);
    m_prepared = storedByNumbers(record);
    return true;
}

void DSTableSourceRecord::commitEdits()
{
    m_table.setPrimitiveValue(std::exchange(m_prepared, QByteArray()), key);
}

void DSTableSourceRecord::discardEdits()
{
    m_prepared.clear();
}

bool DSTableSourceRecord::isKept() const
{
    return m_table.entity()->attributeNamed(key);
}

QSet<quint64> DSTableSourceRecord::editedSerials() const
{
    QSet<quint64> edited;
    for (DSColumn *column : m_table.columns())
        if (const DSDataColumn *stored = column->storedData(); stored && stored->valueEdits() > 0)
            edited.insert(column->serial());
    return edited;
}

QByteArray DSTableSourceRecord::storedByNumbers(const DSTableSource &source) const
{
    return storedKeyedBy(source, [](const DSColumn *column) { return QCborValue(column->objectID().number()); });
}

QByteArray DSTableSourceRecord::storedKeyedBy(const DSTableSource &source,
                                              const std::function<QCborValue(const DSColumn *)> &keyOf) const
{
    QHash<quint64, QCborValue> keys;
    for (const DSColumn *column : m_table.columns())
        keys.insert(column->serial(), keyOf(column));
    return source.stored([&](quint64 serial) { return keys.value(serial, QCborValue(nullptr)); });
}

QHash<qint64, quint64> DSTableSourceRecord::serialsByNumber() const
{
    QHash<qint64, quint64> serials;
    for (const DSColumn *column : m_table.columns())
        serials.insert(column->objectID().number(), column->serial());
    return serials;
}
