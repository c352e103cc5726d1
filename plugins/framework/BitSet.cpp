/*
 * Stores a bit set in 64-bit words, with its logical size kept separately. Every operation that
 * could set bits past the size calls ClearTail afterwards. This keeps those spare bits clear, so
 * Count, FindNext and the defaulted equality see only real bits.
 */
#include "plugins/framework/BitSet.h"

#include <bit>

namespace {
constexpr std::size_t kWordBits = 64;
}

void EBitSet::Resize(std::size_t size, bool value) {
    std::size_t oldSize = m_size;
    // The word count rounds up, so 70 bits need 2 words. Words added by growth start at zero, and
    // the spare bits of the old last word are already clear.
    m_words.resize((size + kWordBits - 1) / kWordBits, 0);
    m_size = size;
    if (value) {
        for (std::size_t i = oldSize; i < size; ++i)
            Set(i);
    }
    // After shrinking, the last word may still hold bits past the new size.
    ClearTail();
}

bool EBitSet::Test(std::size_t index) const {
    if (index >= m_size)
        return false;
    return (m_words[index / kWordBits] >> (index % kWordBits)) & 1u;
}

void EBitSet::Set(std::size_t index, bool value) {
    if (index >= m_size)
        return;
    std::uint64_t mask = std::uint64_t{1} << (index % kWordBits);
    if (value)
        m_words[index / kWordBits] |= mask;
    else
        m_words[index / kWordBits] &= ~mask;
}

void EBitSet::SetAll() {
    for (auto& word : m_words)
        word = ~std::uint64_t{0};
    ClearTail();
}

void EBitSet::ClearAll() {
    for (auto& word : m_words)
        word = 0;
}

std::size_t EBitSet::Count() const {
    std::size_t count = 0;
    for (auto word : m_words)
        count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

std::size_t EBitSet::FindNext(std::size_t from) const {
    if (from >= m_size)
        return npos;
    std::size_t wordIndex = from / kWordBits;
    // Masks off the bits below `from` within its word; from = 5 drops bits 0 to 4.
    std::uint64_t word = m_words[wordIndex] & (~std::uint64_t{0} << (from % kWordBits));
    for (;;) {
        if (word)
            return wordIndex * kWordBits + static_cast<std::size_t>(std::countr_zero(word));
        if (++wordIndex >= m_words.size())
            return npos;
        word = m_words[wordIndex];
    }
}

void EBitSet::And(const EBitSet& other) {
    // AND can only clear bits, so no tail clearing is needed; words beyond the other set's words
    // are cleared.
    for (std::size_t i = 0; i < m_words.size(); ++i)
        m_words[i] &= i < other.m_words.size() ? other.m_words[i] : 0;
}

void EBitSet::Or(const EBitSet& other) {
    for (std::size_t i = 0; i < m_words.size() && i < other.m_words.size(); ++i)
        m_words[i] |= other.m_words[i];
    // A larger other set can bring in bits past this set's size within the last shared word.
    ClearTail();
}

void EBitSet::Invert() {
    for (auto& word : m_words)
        word = ~word;
    ClearTail();
}

// Bits past the size stay clear so that Count and FindNext never see them.
void EBitSet::ClearTail() {
    // With m_size = 70, used is 6 and the last word keeps only its low 6 bits; a size that is a
    // multiple of 64 leaves every word full.
    std::size_t used = m_size % kWordBits;
    if (used && !m_words.empty())
        m_words.back() &= (std::uint64_t{1} << used) - 1;
}
