#include "model/ds_text_index.h"

#include "model/util/ds_row_weight.h"
#include "model/util/ds_sort.h"
#include "model/util/ds_text_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace {

// Counters the chunks of a count may hold together (as for numeric counts).
constexpr int64_t counter_budget = int64_t(1) << 22;
constexpr int64_t count_chunks = 16;

// Whether any of the per-chunk flags is set.
bool any_of_flags(const bool *flags, size_t n)
{
    return std::any_of(flags, flags + n, [](bool b) { return b; });
}

// Whether every non-blank text of the rows is one byte long. Each chunk of
// rows stops at its first longer text, in a column of words one of its first
// rows: only a column of single bytes is read through.
bool texts_of_one_byte(const ds_text_rows_view &rows, int64_t count)
{
    bool longer[ds_row_chunks] = {};
    ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i)
            if (const char *t = rows[i]; !ds_text_blank(t) && t[1] != '\0') {
                longer[c] = true;
                return;
            }
    });
    return !any_of_flags(longer, ds_row_chunks);
}

// Turns the counts at[c * groups + g] of the rows of each of the
// ds_row_chunks chunks in each group into each chunk's first place in the
// group, the groups one after another and a group's chunks in chunk order,
// so that moving each chunk's rows in row order keeps the rows of a group
// in row order. Answers where each group starts, then the end.
std::vector<int64_t> places_in_groups(std::vector<int64_t> &at, uint64_t groups)
{
    std::vector<int64_t> starts(groups + 1);
    int64_t next = 0;
    for (uint64_t g = 0; g < groups; ++g) {
        starts[g] = next;
        for (uint64_t c = 0; c < ds_row_chunks; ++c)
            next += std::exchange(at[c * groups + g], next);
    }
    starts[groups] = next;
    return starts;
}

// The first row holding each byte, in row order: 256 entries, NULL for a
// byte no row holds. Answers whether any row is blank.
bool first_rows_by_byte(const ds_text_rows_view &rows, int64_t count, const char *first[256])
{
    std::vector<const char *> partial(ds_row_chunks * 256, nullptr);
    bool blank[ds_row_chunks] = {};
    ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t from, int64_t end) {
        const char **mine = partial.data() + c * 256;
        bool any_blank = false;
        for (int64_t i = from; i < end; ++i) {
            const char *t = rows[i];
            if (ds_text_blank(t))
                any_blank = true;
            else if (!mine[uint8_t(*t)])
                mine[uint8_t(*t)] = t;
        }
        blank[c] = any_blank;
    });
    std::fill_n(first, 256, nullptr);
    for (uint64_t c = 0; c < ds_row_chunks; ++c)
        for (int b = 0; b < 256; ++b)
            if (!first[b])
                first[b] = partial[c * 256 + size_t(b)];
    return any_of_flags(blank, ds_row_chunks);
}

// Up to this many texts a chunk expects, its table stays in the caches.
constexpr int64_t few_texts = 4096;

// Chunks of rows that collect texts: fewer than the row loops' 24, since
// with many distinct texts every chunk's table holds nearly all of them and
// each table costs its inserts again when merged.
constexpr uint64_t collect_chunks = 8;

// How many texts a chunk's table should have room for: all of its rows when
// a sample of its first rows holds mostly distinct texts; else a share of
// its rows, or no more than a few times the texts the sample found (a
// column of a few categories then clears no megabyte of fresh slots for
// them), the table growing should more come.
int64_t expected_texts(const ds_text_rows_view &rows, int64_t first, int64_t end)
{
    const int64_t n = end - first;
    const int64_t share = std::min<int64_t>(n / 8, 16384);
    constexpr int64_t sample = 1024;
    if (n <= 4 * sample)
        return share;
    ds_text_table seen(sample);
    int64_t texts = 0;
    for (int64_t i = first; i < first + sample; ++i)
        if (const char *t = rows[i]; !ds_text_blank(t)) {
            const uint64_t length = std::strlen(t);
            seen.insert(ds_text_table::keyOf(t, length));
            ++texts;
        }
    if (2 * seen.size() > texts)
        return std::max(share, n);
    return std::min(share, std::max<int64_t>(512, 8 * seen.size()));
}

// Whether the rows hold so many distinct texts that tables of the texts of
// chunks of rows would outgrow the caches: most of a sample of rows spread
// over the column hold texts of their own. Never for rows past the reach of
// 32-bit row numbers.
bool texts_are_many(const ds_text_rows_view &rows, int64_t count)
{
    constexpr int64_t sample = 4096;
    if (count < 16 * sample || count > INT32_MAX)
        return false;
    ds_text_table seen(sample);
    int64_t texts = 0;
    for (int64_t k = 0; k < sample; ++k)
        if (const char *t = rows[k * (count / sample)]; !ds_text_blank(t)) {
            const uint64_t length = std::strlen(t);
            seen.insert(ds_text_table::keyOf(t, length));
            ++texts;
        }
    return 4 * seen.size() > texts;
}

// The distinct texts of a column's rows, found by hashing, one of two ways.
//
// Few texts: each chunk of rows collects its own texts into a table (giving
// each row its chunk's id of its text); then the chunks' texts are merged
// by partitions of their hashes, each partition gathering its texts from
// every chunk's table, in chunk order, into a table of its own.
//
// Many texts (a column of codes): the rows are first grouped by partitions
// of their texts' hashes, in row order, and each partition collects its
// rows' texts into a table of its own (giving each row its partition's id
// of its text). Every text is inserted once, into a table that fits the
// caches: a chunk's table of such a column holds nearly all of its rows'
// texts, far larger than the caches, and each of its texts is inserted again
// when the chunks are merged.
class hashed_texts
{
public:
    // Collects the rows; local[i] (when given) receives row i's id in its
    // chunk or partition, -1 for a blank row, for place(). Throws
    // std::bad_alloc when memory runs out.
    hashed_texts(const ds_text_rows_view &rows, int64_t count, int32_t *local)
    {
        if (texts_are_many(rows, count)) {
            collect_by_partitions(rows, count, local);
            return;
        }
        m_to_all.resize(collect_chunks);
        std::vector<ds_text_table> tables(collect_chunks);
        bool blank[collect_chunks] = {};
        ds_parallel_for(collect_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            tables[c] = collect(rows, first, end, local, &blank[c]);
        });
        m_any_blank = any_of_flags(blank, collect_chunks);
        merge(tables);
    }

    // The distinct texts, each id standing for the text's first row.
    int64_t size() const { return int64_t(m_texts.size()); }
    const std::vector<const char *> &texts() const { return m_texts; }
    // Whether any row is blank.
    bool any_blank() const { return m_any_blank; }

    // Turns the ids the constructor left in positions into entry positions:
    // rank[id] for a text's id, blank for a blank row.
    void place(const std::vector<int32_t> &rank, int32_t blank, int32_t *positions, int64_t count) const
    {
        if (!m_partition.empty()) {
            ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t, int64_t first, int64_t end) {
                for (int64_t i = first; i < end; ++i)
                    positions[i] = positions[i] < 0 ? blank
                                                    : rank[size_t(m_first[m_partition[size_t(i)]] + positions[i])];
            });
            return;
        }
        // Each chunk maps its own ids; the chunks are those the texts were
        // collected in.
        std::vector<std::vector<int32_t>> position_of(m_to_all.size());
        ds_dispatch_apply(m_to_all.size(), [&](uint64_t c) {
            position_of[c].reserve(m_to_all[c].size());
            for (int32_t id : m_to_all[c])
                position_of[c].push_back(rank[size_t(id)]);
        });
        ds_parallel_for(uint64_t(m_to_all.size()), uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            const int32_t *mine = position_of[c].data();
            for (int64_t i = first; i < end; ++i)
                positions[i] = positions[i] < 0 ? blank : mine[positions[i]];
        });
    }

private:
    // The table of the texts of rows [first, end), in row order; *blank
    // tells whether one of the rows is blank.
    static ds_text_table collect(const ds_text_rows_view &rows, int64_t first, int64_t end, int32_t *local,
                                 bool *blank)
    {
        // Sized for a good share of the rows' texts at once, so that tables
        // of many texts rarely grow; when the first rows are mostly distinct
        // texts, for all of the chunk's rows (a column of codes would
        // otherwise grow its table again and again).
        const int64_t expected = expected_texts(rows, first, end);
        ds_text_table table(expected);
        // Kept here until the end: the chunks' flags share a cache line.
        bool any_blank = false;
        // A table of few texts stays in the caches: each row is inserted as
        // it comes.
        if (expected <= few_texts) {
            for (int64_t i = first; i < end; ++i) {
                const char *t = rows[i];
                const int32_t id = ds_text_blank(t) ? -1 : table.insert(ds_text_table::keyOf(t, std::strlen(t)));
                any_blank = any_blank || id < 0;
                if (local)
                    local[i] = id;
            }
            *blank = any_blank;
            return table;
        }
        // The table is far larger than the caches when texts are many: rows
        // are hashed a few ahead and their slots fetched while earlier rows
        // are inserted.
        constexpr int64_t ahead = 16;
        ds_text_table::key ring[ahead];
        const auto prepare = [&](int64_t i) {
            const char *t = rows[i];
            if (ds_text_blank(t))
                return ds_text_table::key{nullptr, 0, 0, {0, 0}};
            const ds_text_table::key row = ds_text_table::keyOf(t, std::strlen(t));
            table.prefetch(row.hash);
            return row;
        };
        for (int64_t i = first; i < std::min(end, first + ahead); ++i)
            ring[(i - first) % ahead] = prepare(i);
        for (int64_t i = first; i < end; ++i) {
            ds_text_table::key &slot = ring[(i - first) % ahead];
            const ds_text_table::key row = slot;
            if (i + ahead < end)
                slot = prepare(i + ahead);
            const int32_t id = row.text ? table.insert(row) : -1;
            any_blank = any_blank || id < 0;
            if (local)
                local[i] = id;
        }
        *blank = any_blank;
        return table;
    }

    // Groups the rows by the partition of their texts' hashes (about 4,096
    // rows a partition, at most 1,024 partitions), keeping each row's
    // partition in m_partition, then collects each partition's texts, its
    // rows in row order so that a text keeps the pointer of its first row;
    // the partitions' texts follow one another in m_texts.
    void collect_by_partitions(const ds_text_rows_view &rows, int64_t count, int32_t *local)
    {
        const int bits = std::clamp(int(std::bit_width(uint64_t(count))) - 12, 4, 10);
        const uint64_t parts = uint64_t(1) << bits;
        const auto partition_of = [bits](const char *t) {
            return uint16_t(ds_text_table::hash(t, std::strlen(t)) >> (64 - bits));
        };
        // A blank row's partition is parts, which no partition has.
        m_partition.resize(size_t(count));
        std::vector<int64_t> at(ds_row_chunks * parts, 0);
        bool blank[ds_row_chunks] = {};
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            int64_t *mine = at.data() + c * parts;
            bool any_blank = false;
            for (int64_t i = first; i < end; ++i) {
                const char *t = rows[i];
                const uint16_t p = ds_text_blank(t) ? uint16_t(parts) : partition_of(t);
                m_partition[size_t(i)] = p;
                if (p < parts) {
                    ++mine[p];
                    continue;
                }
                any_blank = true;
                if (local)
                    local[i] = -1;
            }
            blank[c] = any_blank;
        });
        m_any_blank = any_of_flags(blank, ds_row_chunks);
        const std::vector<int64_t> starts = places_in_groups(at, parts);
        std::vector<int32_t> grouped(static_cast<size_t>(starts[parts]));
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            int64_t *mine = at.data() + c * parts;
            for (int64_t i = first; i < end; ++i)
                if (const uint16_t p = m_partition[size_t(i)]; p < parts)
                    grouped[size_t(mine[p]++)] = int32_t(i);
        });
        // The partitions are collected in chunks, each chunk's partitions one
        // after another into one table, emptied between them: its memory,
        // once mapped, serves them all, where a table of each partition
        // would fault in fresh slots every time.
        std::vector<std::vector<const char *>> texts(parts);
        ds_parallel_for(ds_row_chunks, parts, [&](uint64_t, int64_t first, int64_t end) {
            ds_text_table table(4096);
            for (int64_t p = first; p < end; ++p) {
                collect_rows(table, rows, grouped.data() + starts[p], starts[p + 1] - starts[p], local);
                texts[p] = table.texts();
                table.clear();
            }
        });
        m_first.assign(parts + 1, 0);
        for (uint64_t p = 0; p < parts; ++p)
            m_first[p + 1] = m_first[p] + int64_t(texts[p].size());
        m_texts.resize(size_t(m_first[parts]));
        ds_dispatch_apply(parts, [&](uint64_t p) {
            std::copy(texts[p].begin(), texts[p].end(), m_texts.begin() + m_first[p]);
        });
    }

    // Collects the texts of the given rows into the empty table, in their
    // order; local[row] (when given) receives each row's id. A partition of
    // more texts than the table has room for grows it in the caches.
    static void collect_rows(ds_text_table &table, const ds_text_rows_view &rows, const int32_t *chosen, int64_t n,
                             int32_t *local)
    {
        // The rows lie far apart: each row's pointer and then its text are
        // fetched a few rows ahead.
        constexpr int64_t ahead = 8;
        for (int64_t k = 0; k < n; ++k) {
            if (k + 2 * ahead < n)
                rows.prefetch(chosen[k + 2 * ahead]);
            if (k + ahead < n)
                __builtin_prefetch(rows[chosen[k + ahead]]);
            const int32_t i = chosen[k];
            const char *t = rows[i];
            const int32_t id = table.insert(ds_text_table::keyOf(t, std::strlen(t)));
            if (local)
                local[i] = id;
        }
    }

    // Merges the chunks' tables into m_texts and m_to_all. Each chunk's ids
    // are grouped by partition (the top bits of their hashes, about 16,384
    // texts a partition); each partition then takes in its groups of every
    // chunk, in chunk order, so that a text keeps the pointer of its first
    // row, and the partitions' texts follow one another.
    void merge(const std::vector<ds_text_table> &tables)
    {
        int64_t found = 0;
        for (const ds_text_table &table : tables)
            found += table.size();
        const int bits = std::clamp(int(std::bit_width(uint64_t(found))) - 14, 1, 8);
        const uint64_t parts = uint64_t(1) << bits;
        const auto partition_of = [bits](uint64_t hash) { return hash >> (64 - bits); };
        // grouped[c][starts[c][p] .. starts[c][p + 1]): chunk c's ids of
        // partition p, in id order.
        std::vector<std::vector<int32_t>> grouped(collect_chunks);
        std::vector<std::vector<int64_t>> starts(collect_chunks, std::vector<int64_t>(parts + 1, 0));
        ds_dispatch_apply(collect_chunks, [&](uint64_t c) {
            const ds_text_table &table = tables[c];
            std::vector<int64_t> &start = starts[c];
            for (int32_t id = 0; id < table.size(); ++id)
                ++start[partition_of(table.hashOf(id)) + 1];
            for (uint64_t p = 0; p < parts; ++p)
                start[p + 1] += start[p];
            std::vector<int64_t> at(start.begin(), start.end() - 1);
            grouped[c].resize(size_t(table.size()));
            for (int32_t id = 0; id < table.size(); ++id)
                grouped[c][size_t(at[partition_of(table.hashOf(id))]++)] = id;
            m_to_all[c].resize(size_t(table.size()));
        });
        std::vector<ds_text_table> merged(parts);
        ds_dispatch_apply(parts, [&](uint64_t p) {
            // Room for the most any one chunk holds: a text of one chunk is
            // often in the others too.
            int64_t most = 0;
            for (uint64_t c = 0; c < collect_chunks; ++c)
                most = std::max(most, starts[c][p + 1] - starts[c][p]);
            ds_text_table all(most);
            for (uint64_t c = 0; c < collect_chunks; ++c) {
                const ds_text_table &table = tables[c];
                for (int64_t k = starts[c][p]; k < starts[c][p + 1]; ++k) {
                    const int32_t id = grouped[c][size_t(k)];
                    m_to_all[c][size_t(id)] = all.insert(table.text(id), table.length(id), table.hashOf(id));
                }
            }
            merged[p] = std::move(all);
        });
        std::vector<int32_t> first_id(parts + 1, 0);
        for (uint64_t p = 0; p < parts; ++p)
            first_id[p + 1] = first_id[p] + int32_t(merged[p].size());
        m_texts.resize(size_t(first_id[parts]));
        ds_dispatch_apply(parts, [&](uint64_t p) {
            for (int32_t id = 0; id < merged[p].size(); ++id)
                m_texts[size_t(first_id[p] + id)] = merged[p].text(id);
        });
        ds_dispatch_apply(collect_chunks, [&](uint64_t c) {
            for (size_t id = 0; id < m_to_all[c].size(); ++id)
                m_to_all[c][id] += first_id[partition_of(tables[c].hashOf(int32_t(id)))];
        });
    }

    std::vector<std::vector<int32_t>> m_to_all;  // by chunks: chunk c's id -> id in m_texts
    std::vector<uint16_t> m_partition;           // by partitions: each row's partition
    std::vector<int64_t> m_first;                // by partitions: each partition's first id in m_texts
    std::vector<const char *> m_texts;
    bool m_any_blank = false;
};

// The number of distinct texts of many rows (texts_are_many) none of
// whose texts is longer than 16 bytes, counted without collecting them.
// Such a text is its bytes as two words, zero padded, which no other text
// shares (no text holds a zero byte): the rows' words are grouped by
// partitions of their hashes (a first pass counts them, a second moves
// them), and each partition counts its distinct words in a table that fits
// the caches. The rows' texts are read twice, in row order, and never
// compared: a column of longer texts, whose texts would have to be read
// again at random, is left to hashed_texts.
class distinct_words
{
public:
    // Counts, unless a text is longer than 16 bytes. Throws std::bad_alloc
    // when memory runs out.
    distinct_words(const ds_text_rows_view &rows, int64_t count)
        : m_rows(rows), m_bits(std::clamp(int(std::bit_width(uint64_t(count))) - 12, 4, 10))
    {
        const uint64_t parts = uint64_t(1) << m_bits;
        std::vector<int64_t> at(ds_row_chunks * parts, 0);
        bool blank[ds_row_chunks] = {}, wide[ds_row_chunks] = {}, longer[ds_row_chunks] = {};
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            int64_t *mine = at.data() + c * parts;
            bool any_blank = false, any_wide = false;
            for (int64_t i = first; i < end; ++i) {
                const words w = words_of(i);
                if (w.length > 16) {
                    longer[c] = true;
                    return;
                }
                any_blank = any_blank || w.length == 0;
                any_wide = any_wide || w.length > 8;
                if (w.length > 0)
                    ++mine[partition_of(w)];
            }
            blank[c] = any_blank;
            wide[c] = any_wide;
        });
        if (any_of_flags(longer, ds_row_chunks))
            return;
        m_counted = true;
        m_any_blank = any_of_flags(blank, ds_row_chunks);
        const bool two = any_of_flags(wide, ds_row_chunks);
        const std::vector<int64_t> starts = places_in_groups(at, parts);
        std::vector<uint64_t> firsts(static_cast<size_t>(starts[parts]));
        std::vector<uint64_t> seconds(two ? firsts.size() : 0);
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
            int64_t *mine = at.data() + c * parts;
            for (int64_t i = first; i < end; ++i)
                if (const words w = words_of(i); w.length > 0) {
                    const int64_t to = mine[partition_of(w)]++;
                    firsts[size_t(to)] = w.first;
                    if (two)
                        seconds[size_t(to)] = w.second;
                }
        });
        std::vector<int64_t> found(ds_row_chunks, 0);
        ds_parallel_for(ds_row_chunks, parts, [&](uint64_t c, int64_t first, int64_t end) {
            slot_table table;
            for (int64_t p = first; p < end; ++p)
                found[c] += table.distinct(firsts.data() + starts[p], two ? seconds.data() + starts[p] : nullptr,
                                           starts[p + 1] - starts[p]);
        });
        for (int64_t n : found)
            m_distinct += n;
    }

    // Whether the texts were counted: none is longer than 16 bytes.
    bool counted() const { return m_counted; }
    // The distinct non-blank texts.
    int64_t distinct() const { return m_distinct; }
    // Whether any row is blank.
    bool any_blank() const { return m_any_blank; }

private:
    // A row's text as two words, zero padded (both 0 for a blank row), and
    // its length; the words of a text longer than 16 bytes are not read.
    struct words
    {
        uint64_t first, second, length;
    };

    words words_of(int64_t row) const
    {
        const char *t = m_rows[row];
        if (ds_text_blank(t))
            return {0, 0, 0};
        const uint64_t length = std::strlen(t);
        if (length > 16)
            return {0, 0, length};
        return {ds_text_table::loadWord(t, std::min<uint64_t>(length, 8)),
                length > 8 ? ds_text_table::loadWord(t + 8, length - 8) : 0, length};
    }

    // The hash of a text's words, which picks its partition (top bits) and
    // its slot (low bits).
    static uint64_t hash_of(uint64_t first, uint64_t second)
    {
        return ds_text_table::mixBits(first ^ ds_text_table::mixBits(second + 0x9e3779b97f4a7c15ULL));
    }

    uint64_t partition_of(const words &w) const { return hash_of(w.first, w.second) >> (64 - m_bits); }

    // The slots of one chunk's partitions, one after another: every slot
    // empty between them (a first word 0, which no text has), the filled
    // ones emptied one by one, so that a partition of few texts costs no
    // clearing of all its slots.
    class slot_table
    {
    public:
        // The distinct texts of one partition's n rows, by their words
        // (seconds NULL when no text is longer than eight bytes).
        int64_t distinct(const uint64_t *firsts, const uint64_t *seconds, int64_t n)
        {
            const uint64_t mask = prepare(n, seconds != nullptr);
            for (int64_t k = 0; k < n; ++k) {
                const uint64_t first = firsts[k], second = seconds ? seconds[k] : 0;
                for (uint64_t s = hash_of(first, second) & mask;; s = (s + 1) & mask) {
                    if (m_firsts[s] == 0) {
                        m_firsts[s] = first;
                        if (seconds)
                            m_seconds[s] = second;
                        m_filled.push_back(s);
                        break;
                    }
                    if (m_firsts[s] == first && (!seconds || m_seconds[s] == second))
                        break;
                }
            }
            const int64_t found = int64_t(m_filled.size());
            for (uint64_t s : m_filled)
                m_firsts[s] = 0;
            m_filled.clear();
            return found;
        }

    private:
        // Room for n texts at most half full: the mask of the slots' first
        // power of two.
        uint64_t prepare(int64_t n, bool two)
        {
            const uint64_t slots = std::bit_ceil(uint64_t(std::max<int64_t>(2 * n, 16)));
            if (m_firsts.size() < slots)
                m_firsts.assign(slots, 0);
            if (two && m_seconds.size() < slots)
                m_seconds.resize(slots);
            return slots - 1;
        }

        std::vector<uint64_t> m_firsts, m_seconds;
        std::vector<uint64_t> m_filled;
    };

    const ds_text_rows_view &m_rows;
    const int m_bits;
    bool m_counted = false;
    int64_t m_distinct = 0;
    bool m_any_blank = false;
};

// Byte order, NULL last: the comparator of every text index.
bool text_before(const char *a, const char *b)
{
    return ds_compare_strings(&a, &b) < 0;
}

// A text's first eight bytes as a number whose order is theirs (big-endian,
// zeros past the text's end, where no byte of a text can be zero).
uint64_t prefix_key(const char *text)
{
    uint64_t key = 0;
    int k = 0;
    for (; k < 8 && text[k]; ++k)
        key = key << 8 | uint8_t(text[k]);
    return k == 0 ? 0 : key << (8 * (8 - k));
}

// A text's id with its first eight bytes as a number (prefix_key).
struct keyed
{
    uint64_t prefix;
    int32_t id;
};

// From this many texts on, the order is sorted in buckets side by side.
constexpr int64_t parallel_order = 65536;
constexpr uint64_t order_buckets = 64;

// Moves the keys into buckets of ranges of prefixes, the buckets in the
// order of their ranges, and answers where each bucket starts (and, last,
// the end). The ranges' bounds come from a regular sample of the prefixes;
// keys of one prefix share a bucket, so that the buckets sorted one by one
// are all the keys sorted. Prefixes mostly alike make one large bucket.
std::vector<int64_t> group_by_prefix(std::vector<keyed> &keys)
{
    const int64_t n = int64_t(keys.size());
    constexpr int64_t sampled = 16;
    std::vector<uint64_t> sample(order_buckets * sampled);
    for (size_t s = 0; s < sample.size(); ++s)
        sample[s] = keys[size_t(int64_t(s) * n / int64_t(sample.size()))].prefix;
    std::sort(sample.begin(), sample.end());
    // Bucket b holds the prefixes above bounds[b - 1] up to bounds[b].
    std::vector<uint64_t> bounds(order_buckets - 1);
    for (uint64_t b = 0; b + 1 < order_buckets; ++b)
        bounds[b] = sample[(b + 1) * sampled - 1];
    std::vector<uint8_t> bucket(static_cast<size_t>(n));
    std::vector<int64_t> at(ds_row_chunks * order_buckets, 0);
    ds_parallel_for(ds_row_chunks, uint64_t(n), [&](uint64_t c, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i) {
            const auto b = std::lower_bound(bounds.begin(), bounds.end(), keys[size_t(i)].prefix) - bounds.begin();
            bucket[size_t(i)] = uint8_t(b);
            ++at[c * order_buckets + uint64_t(b)];
        }
    });
    const std::vector<int64_t> starts = places_in_groups(at, order_buckets);
    std::vector<keyed> grouped(static_cast<size_t>(n));
    ds_parallel_for(ds_row_chunks, uint64_t(n), [&](uint64_t c, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i)
            grouped[size_t(at[c * order_buckets + bucket[size_t(i)]]++)] = keys[size_t(i)];
    });
    keys.swap(grouped);
    return starts;
}

// The texts' ids in the byte order of their texts. The ids are sorted by
// their texts' first eight bytes, read once each, and only those whose
// first eight bytes are equal compare their texts: a column of a million
// distinct codes then sorts in its keys, not by a million scattered reads
// of two texts at each step. Many texts sort in buckets side by side.
std::vector<int32_t> byte_order(const std::vector<const char *> &texts)
{
    const int64_t distinct = int64_t(texts.size());
    std::vector<keyed> keys(static_cast<size_t>(distinct));
    ds_parallel_for(ds_row_chunks, uint64_t(distinct), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t id = first; id < end; ++id)
            keys[size_t(id)] = keyed{prefix_key(texts[size_t(id)]), int32_t(id)};
    });
    const auto before = [&](const keyed &a, const keyed &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return text_before(texts[size_t(a.id)], texts[size_t(b.id)]);
    };
    if (distinct < parallel_order) {
        std::sort(keys.begin(), keys.end(), before);
    } else {
        const std::vector<int64_t> starts = group_by_prefix(keys);
        ds_dispatch_apply(order_buckets, [&](uint64_t b) {
            std::sort(keys.begin() + starts[b], keys.begin() + starts[b + 1], before);
        });
    }
    std::vector<int32_t> order(static_cast<size_t>(distinct));
    ds_parallel_for(ds_row_chunks, uint64_t(distinct), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t p = first; p < end; ++p)
            order[size_t(p)] = keys[size_t(p)].id;
    });
    return order;
}

// The index of the texts found, in byte order with the blank entry last,
// written into the block reserve answers; when positions is not NULL, the
// ids found left there become entry positions. Returns its length, -1 when
// reserve fails.
int64_t index_of(const hashed_texts &found, bool any_blank, ds_text_index_reserve reserve, int32_t *positions, int64_t count)
{
    const int64_t distinct = found.size();
    const std::vector<int32_t> order = byte_order(found.texts());
    const int64_t length = distinct + (any_blank ? 1 : 0);
    const char **index = reserve(length);
    if (!index)
        return -1;
    std::vector<int32_t> rank(static_cast<size_t>(distinct));
    ds_parallel_for(ds_row_chunks, uint64_t(distinct), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t p = first; p < end; ++p) {
            index[p] = found.texts()[size_t(order[size_t(p)])];
            rank[size_t(order[size_t(p)])] = int32_t(p);
        }
    });
    if (any_blank)
        index[length - 1] = nullptr;
    if (positions)
        found.place(rank, int32_t(length - 1), positions, count);
    return length;
}

// How a row counts: its weight when the include mask admits it, else 0
// (which adds nothing), and whether it is marked missing.
struct row_tally {
    const ds_text_rows_s *rows;
    const uint8_t *mask;
    int64_t mask_length;

    int64_t weight(int64_t row) const
    {
        return ds_row_admitted(mask, mask_length, row) ? ds_row_weight(row, rows->weights, rows->num_weights) : 0;
    }
    bool missing(int64_t row) const
    {
        return rows->missing && rows->missing_length != 0 && (row >> 3) < rows->missing_length
               && (rows->missing[row >> 3] >> (row & 7)) & 1;
    }
    // Whether every row weighs 1 and the mask admits every row.
    bool plain() const { return !mask && !rows->weights; }
    // The rows the missing mask covers: missing(row) for row below them is
    // the row's bit.
    int64_t marked_rows() const
    {
        return rows->missing ? 8 * std::max<int64_t>(rows->missing_length, 0) : 0;
    }
};

// Entries an index may have for its chunks to count on their own stacks.
constexpr int64_t stacked_entries = 512;

// Counts in chunks of rows, each into arrays of its own, merged pairwise.
bool count_in_row_chunks(const char *const *index, int64_t length, const ds_text_rows_s *rows, row_tally tally,
                         ds_txt_counts_s *out)
{
    const int64_t chunks = ds_text_count_chunks(length);
    // Each chunk zeroes its own arrays: an index of a million texts has
    // tens of megabytes of them, whose fresh pages are then cleared side by
    // side rather than one after another here.
    std::unique_ptr<int64_t[]> counts;
    std::unique_ptr<uint8_t[]> missing;
    try {
        counts = std::make_unique_for_overwrite<int64_t[]>(size_t(chunks * length));
        missing = std::make_unique_for_overwrite<uint8_t[]>(size_t(chunks * length));
    } catch (const std::bad_alloc &) {
        return false;
    }
    ds_parallel_for(uint64_t(chunks), uint64_t(std::max<int64_t>(rows->count, 0)),
                    [&](uint64_t c, int64_t first, int64_t end) {
                        // A short index is counted on the chunk's own stack
                        // and copied once: the arrays of chunks side by side
                        // share cache lines, which rows would otherwise
                        // write by turns from every thread.
                        int64_t stack_counts[stacked_entries];
                        uint8_t stack_missing[stacked_entries];
                        const bool stacked = length <= stacked_entries;
                        int64_t *my_counts = stacked ? stack_counts : counts.get() + c * size_t(length);
                        uint8_t *my_missing = stacked ? stack_missing : missing.get() + c * size_t(length);
                        std::fill_n(my_counts, length, 0);
                        std::fill_n(my_missing, length, 0);
                        if (tally.plain()) {
                            // Each row counts 1: no test of a mask or a weight.
                            const int64_t marked = tally.marked_rows();
                            const uint8_t *marks = rows->missing;
                            for (int64_t row = first; row < end; ++row) {
                                const int32_t p = rows->positions[row];
                                if (p < 0 || p >= length)
                                    continue;
                                ++my_counts[p];
                                if (row < marked && (marks[row >> 3] >> (row & 7)) & 1)
                                    my_missing[p] = 1;
                            }
                        } else {
                            for (int64_t row = first; row < end; ++row) {
                                const int32_t p = rows->positions[row];
                                if (p < 0 || p >= length)
                                    continue;
                                if (tally.missing(row))
                                    my_missing[p] = 1;
                                my_counts[p] += tally.weight(row);
                            }
                        }
                        if (stacked) {
                            std::copy_n(stack_counts, length, counts.get() + c * size_t(length));
                            std::copy_n(stack_missing, length, missing.get() + c * size_t(length));
                        }
                    });
    // Pairwise: chunk j takes in chunk j + half, halving until one is left;
    // each step's pairs are disjoint.
    for (int64_t half = chunks / 2 + chunks % 2, live = chunks; live > 1; live = half, half = half / 2 + half % 2) {
        ds_dispatch_apply(uint64_t(live - half), [&](uint64_t j) {
            int64_t *into = counts.get() + j * size_t(length);
            const int64_t *from = counts.get() + (j + uint64_t(half)) * size_t(length);
            uint8_t *into_missing = missing.get() + j * size_t(length);
            const uint8_t *from_missing = missing.get() + (j + uint64_t(half)) * size_t(length);
            for (int64_t p = 0; p < length; ++p) {
                into[p] += from[p];
                into_missing[p] |= from_missing[p];
            }
        });
    }
    // Side by side too: out is as long as the index, its pages fresh.
    ds_parallel_for(ds_row_chunks, uint64_t(length), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t p = first; p < end; ++p)
            out[p] = {index[p], counts[size_t(p)], missing[size_t(p)] ? 1 : 0};
    });
    return true;
}

// The ranges of entries a long index is counted in, one task each: every
// task reads every row's position, so more ranges cost more reading.
constexpr int64_t count_ranges = 8;

// Eight bytes of 0 or 1 as the low bits of a number, byte k as bit k: the
// product moves each byte's bit to its place in the top byte, no two
// products overlapping. The loop filling the bytes runs in vector
// instructions, where a shift of each row's bit into place would not.
uint64_t gather_bits(const uint8_t *bytes)
{
    static_assert(std::endian::native == std::endian::little, "byte k is the k-th lowest of the eight");
    uint64_t eight;
    std::memcpy(&eight, bytes, 8);
    return (eight * 0x0102040810204080ULL) >> 56;
}

// Counts straight into out, each task owning a range of entries: every task
// reads all the rows' positions but counts only those in its range, so no
// counters are allocated, merged or shared. Rows are read 64 at a time,
// their positions in range first gathered into a bit set without a branch:
// a row in range comes once in count_ranges rows, which a branch per row
// would mispredict.
void count_in_entry_ranges(const char *const *index, int64_t length, const ds_text_rows_s *rows, row_tally tally,
                           ds_txt_counts_s *out)
{
    const int64_t count = std::max<int64_t>(rows->count, 0);
    const int32_t *positions = rows->positions;
    ds_parallel_for(uint64_t(count_ranges), uint64_t(length), [&](uint64_t, int64_t first, int64_t end) {
        if (first >= end)
            return;
        for (int64_t p = first; p < end; ++p)
            out[p] = {index[p], 0, 0};
        // A negative position is a large unsigned one, out of every range.
        const uint32_t from = uint32_t(first), span = uint32_t(end - first);
        const auto in_range = [&](int64_t row) { return uint32_t(positions[row]) - from < span; };
        const auto take = [&](int64_t row) {
            ds_txt_counts_s &entry = out[positions[row]];
            entry.count += tally.weight(row);
            if (tally.missing(row))
                entry.missing = 1;
        };
        int64_t row = 0;
        for (; row + 64 <= count; row += 64) {
            uint8_t in[64];
            for (int k = 0; k < 64; ++k)
                in[k] = in_range(row + k);
            uint64_t hits = 0;
            for (int k = 0; k < 64; k += 8)
                hits |= gather_bits(in + k) << k;
            for (; hits; hits &= hits - 1)
                take(row + std::countr_zero(hits));
        }
        for (; row < count; ++row)
            if (in_range(row))
                take(row);
    });
}

} // namespace

int64_t ds_text_index_build(const ds_text_rows_view &rows, int64_t count, ds_text_index_reserve reserve,
                            int32_t *positions)
{
    if (count <= 0)
        return 0;
    if (texts_of_one_byte(rows, count)) {
        const char *first[256];
        const bool any_blank = first_rows_by_byte(rows, count, first);
        std::vector<const char *> texts;
        for (const char *t : first)
            if (t)
                texts.push_back(t);
        // Bytes ascending are the one-byte texts in byte order.
        const int64_t length = int64_t(texts.size()) + (any_blank ? 1 : 0);
        const char **index = reserve(length);
        if (!index)
            return -1;
        std::copy(texts.begin(), texts.end(), index);
        if (any_blank)
            index[length - 1] = nullptr;
        if (positions && !ds_text_index_positions(index, length, rows, count, positions))
            return -1;
        return length;
    }
    try {
        const hashed_texts found(rows, count, positions);
        return index_of(found, found.any_blank(), reserve, positions, count);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int64_t ds_text_unique_count(const ds_text_rows_view &rows, int64_t count)
{
    if (count <= 0)
        return 0;
    try {
        if (texts_are_many(rows, count)) {
            const distinct_words found(rows, count);
            if (found.counted())
                return found.distinct() + (found.any_blank() ? 1 : 0);
        }
        const hashed_texts found(rows, count, nullptr);
        return found.size() + (found.any_blank() ? 1 : 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

bool ds_text_index_positions(const char *const *index, int64_t length, const ds_text_rows_view &rows,
                             int64_t count, int32_t *positions)
{
    if (count <= 0)
        return true;
    const int32_t blank = int32_t(length - 1);
    const bool one_byte = std::all_of(index, index + length, [](const char *t) { return !t || !t[0] || !t[1]; });
    if (one_byte) {
        int32_t by_byte[256];
        std::fill_n(by_byte, 256, blank);
        for (int64_t p = 0; p < length; ++p)
            if (!ds_text_blank(index[p]))
                by_byte[uint8_t(*index[p])] = int32_t(p);
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t, int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i)
                positions[i] = ds_text_blank(rows[i]) ? blank : by_byte[uint8_t(*rows[i])];
        });
        return true;
    }
    try {
        // Ids in the table are index positions: the entries go in in order.
        ds_text_table table(length);
        for (int64_t p = 0; p < length; ++p)
            if (!ds_text_blank(index[p])) {
                const uint64_t n = std::strlen(index[p]);
                table.insert(ds_text_table::keyOf(index[p], n));
            }
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t, int64_t first, int64_t end) {
            for (int64_t i = first; i < end; ++i) {
                const char *t = rows[i];
                if (ds_text_blank(t)) {
                    positions[i] = blank;
                    continue;
                }
                const uint64_t n = std::strlen(t);
                positions[i] = table.find(ds_text_table::keyOf(t, n));
            }
        });
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int64_t ds_text_count_chunks(int64_t length)
{
    return std::clamp<int64_t>(counter_budget / std::max<int64_t>(length, 1), 1, count_chunks);
}

bool ds_text_counts_by_ranges(int64_t length, int64_t count)
{
    // A counter and a flag per entry and chunk against a position per row.
    return ds_text_count_chunks(length) * length * 9 > std::max<int64_t>(count, 0) * 4;
}

bool ds_text_index_counts(const char *const *index, int64_t length, const ds_text_rows_s *rows,
                          const uint8_t *mask, int64_t mask_length, ds_txt_counts_s *out)
{
    if (length <= 0)
        return true;
    const row_tally tally{rows, mask, mask_length};
    if (ds_text_counts_by_ranges(length, rows->count)) {
        count_in_entry_ranges(index, length, rows, tally, out);
        return true;
    }
    return count_in_row_chunks(index, length, rows, tally, out);
}

uint64_t ds_text_index_max_length(const char *const *index, int64_t length)
{
    uint64_t longest = 0;
    for (int64_t p = 0; p < length; ++p)
        if (index[p])
            longest = std::max<uint64_t>(longest, std::strlen(index[p]));
    return longest;
}
