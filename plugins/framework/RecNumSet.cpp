/*
 * Keeps record numbers as bits in an EBitSet one longer than the size, so bit n is record n. Add,
 * Remove and Contains check the range, and Fill and Not clear bit 0 again afterwards.
 */
#include "plugins/framework/RecNumSet.h"

RecNumSet::RecNumSet(long size, bool full) {
    Resize(size);
    if (full)
        Fill();
}

void RecNumSet::Resize(long size) {
    m_size = size > 0 ? size : 0;
    // A size of 5 gives 6 bits, numbered 0 to 5. A negative size is taken as 0, which leaves only
    // the unused bit 0.
    m_bits.Resize(static_cast<std::size_t>(m_size) + 1);
}

bool RecNumSet::Contains(long recNum) const {
    return recNum >= 1 && recNum <= m_size && m_bits.Test(static_cast<std::size_t>(recNum));
}

void RecNumSet::Add(long recNum) {
    if (recNum >= 1 && recNum <= m_size)
        m_bits.Set(static_cast<std::size_t>(recNum));
}

void RecNumSet::Remove(long recNum) {
    if (recNum >= 1 && recNum <= m_size)
        m_bits.Clear(static_cast<std::size_t>(recNum));
}

void RecNumSet::Fill() {
    m_bits.SetAll();
    m_bits.Clear(0);
}

void RecNumSet::Clear() {
    m_bits.ClearAll();
}

long RecNumSet::Next(long after) const {
    if (after < 0)
        after = 0;
    // Searching from after + 1 lets Next(0) find the first member. npos becomes 0, which can never
    // be a member and so ends the walk.
    std::size_t next = m_bits.FindNext(static_cast<std::size_t>(after) + 1);
    return next == EBitSet::npos ? 0 : static_cast<long>(next);
}

void RecNumSet::And(const RecNumSet& other) {
    m_bits.And(other.m_bits);
}

void RecNumSet::Or(const RecNumSet& other) {
    m_bits.Or(other.m_bits);
}

void RecNumSet::Not() {
    m_bits.Invert();
    m_bits.Clear(0);
}
