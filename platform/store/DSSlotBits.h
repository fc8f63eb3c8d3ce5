#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>

// One flag for each slot of a managed object, for flags that most objects
// never raise (binary data left in the store, a failed read, unsaved
// properties): a single null pointer while none was ever raised, a bit a
// slot after. A document holds an object for every column, formatter and
// partition, so the flags' empty form is what most objects carry.
class DSSlotBits
{
public:
    DSSlotBits() = default;
    DSSlotBits(DSSlotBits &&) noexcept = default;
    DSSlotBits &operator=(DSSlotBits &&) noexcept = default;

    // Whether the slot's flag is raised; false for every slot while none
    // ever was.
    bool test(size_t slot) const { return m_words && (m_words[slot / 64] >> (slot % 64) & 1u); }
    // Whether no flag was ever raised (or all were cleared by clear()).
    bool isEmpty() const { return !m_words; }
    // Raises or lowers the slot's flag; slots is how many the object has
    // (the first raise makes room for them all, slot < slots).
    void set(size_t slot, bool on, size_t slots)
    {
        if (!m_words) {
            if (!on)
                return;
            m_words = std::make_unique<quint64[]>((slots + 63) / 64);
        }
        const quint64 bit = quint64(1) << (slot % 64);
        m_words[slot / 64] = on ? (m_words[slot / 64] | bit) : (m_words[slot / 64] & ~bit);
    }
    // Lowers every flag and gives their room back.
    void clear() { m_words.reset(); }

private:
    std::unique_ptr<quint64[]> m_words;
};
