#pragma once
// A hash table from texts to small ids, made for indexing the rows of a
// text column: ids are given in order of insertion (0, 1, ...), and the
// table keeps, per id, the text pointer first inserted (never a copy: the
// texts must outlive the table), its length and its hash.
//
// Open addressing over a power-of-two number of 32-byte slots, at most half
// full. Each slot holds the text's 64-bit hash, its length and its first 16
// bytes, so that a probe compares most texts without reading them; only
// longer texts are compared through their pointers.
//
// Memory comes from std::vector: running out throws std::bad_alloc, after
// which the table is only fit to be destroyed. Threads: insertions must not overlap other
// calls; lookups may run concurrently once the table is complete.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

class ds_text_table
{
public:
    // A table with room for `expected` texts before it first grows.
    explicit ds_text_table(int64_t expected = 512);

    // A text looked up: its bytes, length, hash and its first 16 bytes,
    // zero padded.
    struct key
    {
        const char *text;
        uint64_t length;
        uint64_t hash;
        uint64_t head[2];
    };

    // The key of length bytes of text, its hash and head read in one pass
    // over its words (inline: it runs once a row).
    static key keyOf(const char *text, uint64_t length)
    {
        constexpr uint64_t mix = 0x9e3779b97f4a7c15ULL;
        key k{text, length, 0, {0, 0}};
        uint64_t h = length * mix;
        if (length > 0)
            h = (h ^ (k.head[0] = loadWord(text, std::min<uint64_t>(length, 8)))) * mix;
        if (length > 8)
            h = (h ^ (k.head[1] = loadWord(text + 8, std::min<uint64_t>(length - 8, 8)))) * mix;
        uint64_t at = 16;
        for (; at + 8 <= length; at += 8)
            h = (h ^ loadWord(text + at, 8)) * mix;
        if (length > 16 && at < length)
            h = (h ^ loadWord(text + at, length - at)) * mix;
        k.hash = mixBits(h);
        return k;
    }

    // The finaliser of MurmurHash3, a bijection of 64-bit words: every
    // input bit reaches every output bit.
    static uint64_t mixBits(uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

    // The hash of length bytes of text.
    static uint64_t hash(const char *text, uint64_t length) { return keyOf(text, length).hash; }

    // n (1 to 8) bytes as a little-endian word; never reads past them.
    // Fewer than 8 in two loads that overlap (4 to 7 bytes) or three single
    // bytes (1 to 3), rather than a loop over the bytes: the overlapping
    // bytes are the same in both, so OR keeps them.
    static uint64_t loadWord(const char *bytes, uint64_t n)
    {
        static_assert(std::endian::native == std::endian::little, "byte k of the word is the k-th lowest");
        if (n == 8) {
            uint64_t word;
            std::memcpy(&word, bytes, 8);
            return word;
        }
        if (n >= 4) {
            uint32_t low, high;
            std::memcpy(&low, bytes, 4);
            std::memcpy(&high, bytes + n - 4, 4);
            return uint64_t(low) | uint64_t(high) << (8 * (n - 4));
        }
        const auto byte = [bytes](uint64_t i) { return uint64_t(uint8_t(bytes[i])); };
        return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
    }

    // Makes room for `texts` texts in all before the table next grows.
    void reserve(int64_t texts);

    // The id of the text, inserting it with the next id when absent.
    int32_t insert(const key &k);
    // As insert(keyOf(text, length)) for a text whose hash is known.
    int32_t insert(const char *text, uint64_t length, uint64_t hash);
    // The id of the text, or -1 when it is absent.
    int32_t find(const key &k) const;

    // Asks the processor to fetch the first slot a text of this hash probes,
    // so that a loop can look a few rows ahead while it inserts.
    void prefetch(uint64_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }

    int64_t size() const { return int64_t(m_texts.size()); }
    const char *text(int32_t id) const { return m_texts[size_t(id)]; }
    uint64_t length(int32_t id) const { return m_lengths[size_t(id)]; }
    uint64_t hashOf(int32_t id) const { return m_hashes[size_t(id)]; }

    // The texts by id.
    const std::vector<const char *> &texts() const { return m_texts; }
    // Empties the table, keeping its memory for the texts to come.
    void clear();

private:
    struct slot
    {
        uint64_t hash;
        uint64_t head[2];  // the first 16 bytes, zero padded
        uint32_t length;   // of longer texts only the low 32 bits; the rest compares them
        int32_t id;        // -1 for an empty slot
    };
    static key keyOf(const char *text, uint64_t length, uint64_t hash);
    bool holds(const slot &s, const key &k) const;
    // Inserts an absent text at its empty slot i, or, when the table would
    // be more than half full, into the table grown.
    int32_t insertAt(uint64_t i, const key &k);
    void place(const slot &s);
    void grow();

    std::vector<slot> m_slots;
    uint64_t m_mask = 0;
    std::vector<const char *> m_texts;
    std::vector<uint64_t> m_lengths;
    std::vector<uint64_t> m_hashes;
};

inline bool ds_text_table::holds(const slot &s, const key &k) const
{
    if (s.hash != k.hash || s.length != uint32_t(k.length) || s.head[0] != k.head[0] || s.head[1] != k.head[1])
        return false;
    const size_t head = sizeof k.head;
    return k.length <= head || (m_lengths[size_t(s.id)] == k.length
                                && std::memcmp(m_texts[size_t(s.id)] + head, k.text + head, size_t(k.length) - head) == 0);
}

inline int32_t ds_text_table::find(const key &k) const
{
    for (uint64_t i = k.hash & m_mask;; i = (i + 1) & m_mask) {
        const slot &s = m_slots[i];
        if (s.id < 0)
            return -1;
        if (holds(s, k))
            return s.id;
    }
}

// Inline: it runs once a row, and most rows find their text in the first
// slot they probe.
inline int32_t ds_text_table::insert(const key &k)
{
    uint64_t i = k.hash & m_mask;
    for (;; i = (i + 1) & m_mask) {
        const slot &s = m_slots[i];
        if (s.id < 0)
            break;
        if (holds(s, k))
            return s.id;
    }
    return insertAt(i, k);
}
