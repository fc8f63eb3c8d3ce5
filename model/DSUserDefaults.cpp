/*
 * Answers preference reads from two layers, stored values first and registered ones behind them,
 * and holds the process-wide standard instance. Stored values sit in m_settings when it is set and
 * otherwise in m_memory, and the choice between the two is made under m_lock. The typed reads all
 * go through objectForKey, and stores and removals go through setObject, which announces the key
 * once the lock is released. A separate lock guards the creation and replacement of the standard
 * instance.
 */
#include "model/DSUserDefaults.h"

#include "model/DSUserDefaultsChanges.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

std::unique_ptr<DSUserDefaults> &standard()
{
    static std::unique_ptr<DSUserDefaults> defaults;
    return defaults;
}

QMutex &standardLock()
{
    static QMutex lock;
    return lock;
}

bool isMap(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantMap;
}

bool isList(const QVariant &v)
{
    // QSettings hands a list made up of strings back as a QStringList, so both types count as an
    // array; toList() converts either.
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

} // namespace

DSUserDefaults::DSUserDefaults() = default;

DSUserDefaults::DSUserDefaults(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

DSUserDefaults::~DSUserDefaults() = default;

DSUserDefaults &DSUserDefaults::standardUserDefaults()
{
    // Held over the test and the creation, so that two threads making the first call still get one
    // instance.
    QMutexLocker lock(&standardLock());
    std::unique_ptr<DSUserDefaults> &defaults = standard();
    if (!defaults) {
        defaults = std::make_unique<DSUserDefaults>();
        // Decided once, at creation: an organisation name set after the first call leaves this
        // instance in memory.
        if (!QCoreApplication::organizationName().isEmpty())
            defaults->m_settings = std::make_unique<QSettings>();
    }
    return *defaults;
}

void DSUserDefaults::setStandardUserDefaults(std::unique_ptr<DSUserDefaults> defaults)
{
    // The old instance is destroyed here, so references obtained earlier from
    // standardUserDefaults() must no longer be used. A null argument makes the next call there
    // build a fresh instance, without the registered values.
    QMutexLocker lock(&standardLock());
    std::unique_ptr<DSUserDefaults> &current = standard();
    if (current && defaults)
        defaults->registerDefaults(current->registeredDefaults());
    current = std::move(defaults);
}

void DSUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker lock(&m_lock);
    m_registered.insert(defaults);
}

QVariantMap DSUserDefaults::registeredDefaults() const
{
    QMutexLocker lock(&m_lock);
    return m_registered;
}

QVariant DSUserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    const QVariant stored = m_settings ? m_settings->value(key) : m_memory.value(key);
    // Validity decides, not truth: a stored false or 0 still hides a registered true.
    return stored.isValid() ? stored : m_registered.value(key);
}

bool DSUserDefaults::hasStoredValue(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

bool DSUserDefaults::boolForKey(const QString &key) const
{
    return objectForKey(key).toBool();
}

qint64 DSUserDefaults::integerForKey(const QString &key) const
{
    return objectForKey(key).toLongLong();
}

double DSUserDefaults::doubleForKey(const QString &key) const
{
    return objectForKey(key).toDouble();
}

QString DSUserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // A number held in memory gives an empty string here, not its digits.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

std::optional<QVariantMap> DSUserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return isMap(v) ? std::optional<QVariantMap>(v.toMap()) : std::nullopt;
}

std::optional<QVariantList> DSUserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return isList(v) ? std::optional<QVariantList>(v.toList()) : std::nullopt;
}

void DSUserDefaults::setObject(const QVariant &value, const QString &key)
{
    {
        QMutexLocker lock(&m_lock);
        if (m_settings) {
            if (value.isValid())
                m_settings->setValue(key, value);
            else
                m_settings->remove(key);
        } else if (value.isValid()) {
            m_memory.insert(key, value);
        } else {
            m_memory.remove(key);
        }
    }
    // Outside the lock: a receiver may read the defaults again.
    Q_EMIT DSUserDefaultsChanges::instance().didChange(key);
}

void DSUserDefaults::synchronize()
{
    QMutexLocker lock(&m_lock);
    if (m_settings)
        m_settings->sync();
}
