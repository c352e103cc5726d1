// A fixed-size set of bits, used for layer, feature and changed-field flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EBitSet {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit EBitSet(std::size_t size = 0, bool value = false) { Resize(size, value); }

    // New bits take `value`; existing bits are kept.
    void Resize(std::size_t size, bool value = false);
    std::size_t GetSize() const { return m_size; }

    // Out-of-range indexes read as clear and are ignored when written.
    bool Test(std::size_t index) const;
    void Set(std::size_t index, bool value = true);
    void Clear(std::size_t index) { Set(index, false); }
    void SetAll();
    void ClearAll();

    std::size_t Count() const;
    // The first set bit at or after `from`, or npos.
    std::size_t FindNext(std::size_t from) const;

    // Bitwise combination over the common size; bits beyond the other set
    // count as clear.
    void And(const EBitSet& other);
    void Or(const EBitSet& other);
    void Invert();

    bool operator==(const EBitSet& other) const = default;

  private:
    void ClearTail();

    std::vector<std::uint64_t> m_words;
    std::size_t m_size = 0;
};
