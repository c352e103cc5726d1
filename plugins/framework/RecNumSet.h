// A set of record numbers 1..size, the currency of spatial searches and
// candidate lists.
#pragma once

#include "plugins/framework/BitSet.h"

class RecNumSet {
  public:
    explicit RecNumSet(long size = 0, bool full = false);

    long GetSize() const { return m_size; }
    void Resize(long size);

    // Record numbers outside 1..size are never members.
    bool Contains(long recNum) const;
    void Add(long recNum);
    void Remove(long recNum);
    void Fill();
    void Clear();

    long GetCount() const { return static_cast<long>(m_bits.Count()); }
    bool IsEmpty() const { return GetCount() == 0; }
    bool IsFull() const { return GetCount() == m_size; }

    // Members in ascending order: First() then Next(previous); 0 ends.
    long First() const { return Next(0); }
    long Next(long after) const;

    // Intersection and union; members of `other` beyond this set's size are
    // not taken over by Or.
    void And(const RecNumSet& other);
    void Or(const RecNumSet& other);
    // Keeps the record numbers that are not members.
    void Not();

    bool operator==(const RecNumSet& other) const = default;

  private:
    long m_size = 0;
    EBitSet m_bits;  // bit n is record number n; bit 0 is never set
};
