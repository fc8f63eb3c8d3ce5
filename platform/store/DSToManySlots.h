#pragma once

#include "platform/store/DSObjectSet.h"

#include <cstddef>
#include <memory>
#include <span>

// The to-many relationships of one object, a set for each to-many slot of
// its entity. Until a set first takes a member the object holds none of
// them, only a null pointer: a column has seven to-many relationships that
// nearly every column leaves empty, and a wide table holds hundreds of
// thousands of columns. Reads of an object without sets answer an empty set.
class DSToManySlots
{
public:
    // slots: the entity's to-many count, fixed for the object's life.
    explicit DSToManySlots(size_t slots = 0) : m_slots(slots) {}

    // The set of a slot (below the count), empty when none was made.
    const DSObjectSet &operator[](size_t slot) const { return m_sets ? m_sets[slot] : empty(); }
    // The set of a slot for a change: the sets are made at the first.
    DSObjectSet &edit(size_t slot)
    {
        if (!m_sets)
            m_sets = std::make_unique<DSObjectSet[]>(m_slots);
        return m_sets[slot];
    }
    // Every slot's set, in slot order; none for an object without sets
    // (they would all be empty).
    std::span<const DSObjectSet> made() const
    {
        return m_sets ? std::span<const DSObjectSet>(m_sets.get(), m_slots) : std::span<const DSObjectSet>();
    }

private:
    static const DSObjectSet &empty()
    {
        static const DSObjectSet none;
        return none;
    }

    std::unique_ptr<DSObjectSet[]> m_sets;
    size_t m_slots;
};
