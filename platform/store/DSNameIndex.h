#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// Values by name, for the few dozen names of a model's entities and
// properties, which every key-value access looks up: ordered by length and
// then by their UTF-16 units, so that a lookup is a binary search that
// mostly compares lengths and hashes nothing (a wide table's import makes
// millions of lookups, where hashing each key dominated). Immutable once
// filled, so any thread may read it.
template <class T>
class DSNameIndex
{
public:
    // The value named `name`; null for none.
    T *value(QStringView name) const
    {
        const auto at = lowerBound(name);
        return at != m_entries.end() && at->first == name ? at->second : nullptr;
    }
    bool contains(QStringView name) const { return value(name) != nullptr; }
    // Adds `value` under `name`, replacing what was there.
    void insert(const QString &name, T *value)
    {
        const auto at = lowerBound(name);
        if (at != m_entries.end() && at->first == name)
            m_entries[size_t(at - m_entries.begin())].second = value;
        else
            m_entries.insert(at, {name, value});
    }
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    using Entry = std::pair<QString, T *>;

    static bool before(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        return std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) < 0;
    }
    typename std::vector<Entry>::const_iterator lowerBound(QStringView name) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                [](const Entry &e, QStringView n) { return before(e.first, n); });
    }

    std::vector<Entry> m_entries;
};
