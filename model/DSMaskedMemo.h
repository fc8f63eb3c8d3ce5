#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The last few results of one computation over a column's rows under a row
// mask, each kept with everything it was computed from: a few numbers (the
// versions of the values and weights it read, its parameters) and the
// mask's bytes themselves. A result is handed out again only for exactly the
// same inputs, so a picture drawn again at another size, or two painters of
// one picture asking the same, do not pass over every row again.
//
// A mask is a bit per row: even at 10,000,000 rows an entry keeps 1.25 MB of
// it. Any thread; results are copied in and out.
template <class Result, std::size_t Capacity = 4>
class DSMaskedMemo
{
    static_assert(Capacity > 0);

public:
    // The result kept for these inputs, or none.
    std::optional<Result> find(const std::vector<quint64> &inputs, const uint8_t *mask, qint64 length) const
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry &each : m_entries)
            if (each.matches(inputs, mask, length))
                return each.result;
        return std::nullopt;
    }

    // Keeps the result, forgetting the least recently kept one when full.
    void keep(std::vector<quint64> inputs, const uint8_t *mask, qint64 length, Result result)
    {
        Entry entry{std::move(inputs), mask != nullptr,
                    mask ? std::vector<uint8_t>(mask, mask + std::max<qint64>(length, 0)) : std::vector<uint8_t>(),
                    std::move(result)};
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_entries.size() == Capacity)
            m_entries.erase(m_entries.begin());
        m_entries.push_back(std::move(entry));
    }

    // The result kept for these inputs, else compute()'s, kept.
    template <class Compute>
    Result findOrKeep(std::vector<quint64> inputs, const uint8_t *mask, qint64 length, Compute &&compute)
    {
        if (std::optional<Result> kept = find(inputs, mask, length))
            return std::move(*kept);
        Result result = compute();
        keep(std::move(inputs), mask, length, result);
        return result;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
    }

private:
    struct Entry
    {
        std::vector<quint64> inputs;
        bool masked = false;
        std::vector<uint8_t> mask;
        Result result;

        bool matches(const std::vector<quint64> &otherInputs, const uint8_t *otherMask, qint64 length) const
        {
            if (inputs != otherInputs || masked != (otherMask != nullptr))
                return false;
            if (!masked)
                return true;
            return qint64(mask.size()) == std::max<qint64>(length, 0)
                   && (mask.empty() || std::memcmp(mask.data(), otherMask, mask.size()) == 0);
        }
    };

    mutable std::mutex m_lock;
    // The least recently kept first.
    std::vector<Entry> m_entries;
};
