/*
 * Builds, grows and empties a hash table that numbers distinct texts in order of insertion.
 * Collisions are resolved by stepping to the next slot, wrapping at the end, while arrays indexed
 * by id keep each text's pointer, length and hash. Growing moves slots but leaves ids alone, so
 * those handed out stay valid until the table is cleared.
 */
#include "model/util/ds_text_table.h"

#include <algorithm>
#include <cstring>


ds_text_table::ds_text_table(int64_t expected)
{
    // A power of two lets a mask stand in for the modulo. 512 expected texts give 1024 slots, 513
    // give 2048.
    uint64_t slots = 16;
    while (slots < 2 * uint64_t(std::max<int64_t>(expected, 1)))
        slots *= 2;
    m_slots.assign(slots, slot{0, {0, 0}, 0, -1});
    m_mask = slots - 1;
}

ds_text_table::key ds_text_table::keyOf(const char *text, uint64_t length, uint64_t hash)
{
    key k{text, length, hash, {0, 0}};
    if (length > 0)
        k.head[0] = loadWord(text, std::min<uint64_t>(length, 8));
    if (length > 8)
        k.head[1] = loadWord(text + 8, std::min<uint64_t>(length - 8, 8));
    return k;
}

int32_t ds_text_table::insert(const char *text, uint64_t length, uint64_t hash)
{
    return insert(keyOf(text, length, hash));
}

int32_t ds_text_table::insertAt(uint64_t i, const key &k)
{
    // Growing makes the probed index i stale, so the insertion starts over. With 16 slots the
    // ninth text gets here (18 > 16).
    if (2 * (m_texts.size() + 1) > m_slots.size()) {
        grow();
        return insert(k);
    }
    const int32_t id = int32_t(m_texts.size());
    m_texts.push_back(k.text);
    m_lengths.push_back(k.length);
    m_hashes.push_back(k.hash);
    m_slots[i] = slot{k.hash, {k.head[0], k.head[1]}, uint32_t(k.length), id};
    return id;
}

void ds_text_table::reserve(int64_t texts)
{
    if (uint64_t(texts) > m_texts.capacity()) {
        m_texts.reserve(size_t(texts));
        m_lengths.reserve(size_t(texts));
        m_hashes.reserve(size_t(texts));
    }
    uint64_t slots = m_slots.size();
    while (slots < 2 * uint64_t(std::max<int64_t>(texts, 1)))
        slots *= 2;
    if (slots == m_slots.size())
        return;
    std::vector<slot> old(slots, slot{0, {0, 0}, 0, -1});
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const slot &s : old)
        if (s.id >= 0)
            place(s);
}

// Compares no texts, since the slots moved are already distinct; the loop ends because at least
// half the slots are empty.
void ds_text_table::place(const slot &s)
{
    uint64_t i = s.hash & m_mask;
    while (m_slots[i].id >= 0)
        i = (i + 1) & m_mask;
    m_slots[i] = s;
}

void ds_text_table::grow()
{
    std::vector<slot> old(2 * m_slots.size(), slot{0, {0, 0}, 0, -1});
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const slot &s : old)
        if (s.id >= 0)
            place(s);
}

void ds_text_table::clear()
{
    std::fill(m_slots.begin(), m_slots.end(), slot{0, {0, 0}, 0, -1});
    m_texts.clear();
    m_lengths.clear();
    m_hashes.clear();
}
