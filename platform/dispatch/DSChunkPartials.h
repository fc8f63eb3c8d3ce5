#pragma once
// Zeroed partial results for the chunks of a pass that run side by side,
// each chunk's slice on cache lines of its own: slices packed end to end
// share lines (five counts take 40 bytes), and a line that two cores write
// passes between them at every write.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <class T>
class DSChunkPartials
{
public:
    // Slices apart by at least this many bytes: the line a write lands on
    // and the one the processor fetches beside it.
    static constexpr size_t k_spacing = 128;
    static_assert(k_spacing % sizeof(T) == 0, "a slice starts on a whole T");

    // chunks zeroed slices of width entries; false, no slices, when memory
    // runs out.
    bool allocate(uint64_t chunks, int64_t width)
    {
        m_chunks = 0;
        m_width = width > 0 ? size_t(width) : 0;
        m_stride = (m_width * sizeof(T) + k_spacing - 1) / k_spacing * (k_spacing / sizeof(T));
        try {
            m_storage.assign(size_t(chunks) * m_stride + k_spacing / sizeof(T), T(0));
        } catch (const std::bad_alloc &) {
            m_storage.clear();
            return false;
        }
        const size_t misaligned = reinterpret_cast<uintptr_t>(m_storage.data()) % k_spacing;
        m_offset = misaligned ? (k_spacing - misaligned) / sizeof(T) : 0;
        m_chunks = chunks;
        return true;
    }
    bool empty() const { return m_chunks == 0; }
    // Chunk chunk's width entries.
    T *slice(uint64_t chunk) { return m_storage.data() + m_offset + chunk * m_stride; }
    const T *slice(uint64_t chunk) const { return m_storage.data() + m_offset + chunk * m_stride; }
    // Adds every chunk's slice into total (width entries), in chunk order:
    // a sum comes out the same however the chunks were scheduled.
    void addTo(T *total) const
    {
        for (uint64_t chunk = 0; chunk < m_chunks; ++chunk) {
            const T *from = slice(chunk);
            for (size_t j = 0; j < m_width; ++j)
                total[j] += from[j];
        }
    }

private:
    std::vector<T> m_storage;
    uint64_t m_chunks = 0;
    size_t m_width = 0, m_stride = 0, m_offset = 0;
};
