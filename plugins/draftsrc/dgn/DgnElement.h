#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One element of a design file as it sits in the element buffer. Every
// accessor takes a byte offset from the element's start and reads 0 for bytes
// beyond the element, so a short element can never pull in its neighbours.

namespace draftsrc {

enum DgnElementType : int {
    kDgnCell = 2,
    kDgnLine = 3,
    kDgnLineString = 4,
    kDgnGroupData = 5,
    kDgnShape = 6,
    kDgnTextNode = 7,
    kDgnControlBlock = 9,
    kDgnLevelSymbology = 10,
    kDgnCurve = 11,
    kDgnComplexChain = 12,
    kDgnComplexShape = 14,
    kDgnEllipse = 15,
    kDgnArc = 16,
    kDgnText = 17,
    kDgnBSplinePole = 21,
    kDgnBSplineSurfaceHeader = 24,
    kDgnBSplineSurfaceBoundary = 25,
    kDgnBSplineKnot = 26,
    kDgnBSplineCurveHeader = 27,
    kDgnBSplineWeight = 28,
    kDgnSharedCellDefinition = 34,
    kDgnMultiline = 36,
    kDgnTag = 37,
    kDgnApplication = 66,
};

// The word standing in for an element header at the end of the design.
constexpr uint16_t kDgnEndOfDesign = 0xFFFF;

// Words 0 to 18: enough for a complex header's total length.
constexpr std::size_t kDgnComplexHeaderBytes = 38;

class DgnElement {
  public:
    DgnElement(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t Size() const { return size_; }

    uint8_t Byte(std::size_t offset) const { return offset < size_ ? bytes_[offset] : 0; }
    uint16_t Word(std::size_t offset) const {
        return static_cast<uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    // Coordinates, angles and lengths: high word first, each word little-endian.
    int32_t Int32(std::size_t offset) const {
        return static_cast<int32_t>(static_cast<uint32_t>(Word(offset)) << 16 | Word(offset + 2));
    }
    // Linkages, multilines and tags: a plain little-endian integer.
    int32_t PlainInt32(std::size_t offset) const {
        return static_cast<int32_t>(static_cast<uint32_t>(Word(offset + 2)) << 16 | Word(offset));
    }
    // A VAX D-floating number.
    double Real(std::size_t offset) const;

    // count characters, cut at the element's end.
    std::string_view Characters(std::size_t offset, std::size_t count) const;
    // A zero-terminated string; without a terminator it runs to the element's end.
    std::string_view TerminatedString(std::size_t offset) const;

    // Header words.
    int Level() const { return Byte(0) & 0x3F; }
    int Type() const { return Byte(1) & 0x7F; }
    bool Deleted() const { return (Byte(1) & 0x80) != 0; }
    uint16_t WordsToFollow() const { return Word(2); }
    uint16_t AttributeIndex() const { return Word(30); }
    uint16_t Properties() const { return Word(32); }
    int Class() const { return Properties() & 0x0F; }
    bool HasAttributeData() const { return (Properties() & 0x0800) != 0; }
    uint16_t Symbology() const { return Word(34); }

  private:
    const unsigned char* bytes_;
    std::size_t size_;
};

}  // namespace draftsrc
