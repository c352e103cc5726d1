// Layout of the spatial index files and the grid arithmetic that the reader
// and the builder share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "plugins/framework/Shapes.h"

namespace binindex {

inline constexpr char kBinMagic[8] = {'T', 'V', 'B', 'I', 'N', 'I', 'X', 0};
inline constexpr char kEntryMagic[8] = {'T', 'V', 'B', 'I', 'N', 'E', 'N', 0};
inline constexpr std::uint32_t kVersion = 1;
// The bin header is 64 bytes: the magic, six 32-bit fields (version, columns, rows, and the entry,
// record and reference counts) and four doubles for the extent.
inline constexpr std::size_t kBinHeaderSize = 8 + 6 * 4 + 4 * 8;
// The entry header is 16 bytes: magic, version and entry count.
inline constexpr std::size_t kEntryHeaderSize = 8 + 4 + 4;
// Each entry takes 36 bytes: the record number and the four doubles of its bounds.
inline constexpr std::size_t kEntrySize = 4 + 4 * 8;
// This cap limits a grid to at most 1,048,576 bins.
inline constexpr std::uint32_t kMaxGridSide = 1024;
// An entry overlapping more bins than this goes to the overflow bin.
inline constexpr std::uint32_t kMaxBinsPerEntry = 16;

// Writes the low byte first, so the files are little-endian whatever the host byte order.
inline void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutF64(std::string& out, double value) {
    // The double's bit pattern is copied out unchanged and written in the same byte order as
    // PutU32.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// The caller must guarantee four readable bytes at `in`.
inline std::uint32_t GetU32(const unsigned char* in) {
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
           std::uint32_t{in[3]} << 24;
}

inline double GetF64(const unsigned char* in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t{in[i]} << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline bool IsSoundRectangle(const ERectangle& r) {
    return std::isfinite(r.minX) && std::isfinite(r.minY) && std::isfinite(r.maxX) &&
           std::isfinite(r.maxY) && r.minX <= r.maxX && r.minY <= r.maxY;
}

// The column or row of a coordinate, clamped into the grid.
inline std::uint32_t Cell(double value, double min, double max, std::uint32_t count) {
    // An empty or inverted range maps every value to cell 0.
    if (!(max > min))
        return 0;
    // Example: value 25 in 0..100 with 4 cells gives floor(1.0) = 1; value 100 gives 4, which is
    // clamped to 3 below.
    double cell = std::floor((value - min) / (max - min) * count);
    if (std::isnan(cell))
        return 0;
    // Clamping in double before the cast keeps negative or overlarge results within 0..count-1,
    // where the conversion is defined.
    return static_cast<std::uint32_t>(std::clamp(cell, 0.0, static_cast<double>(count - 1)));
}

struct CellRange {
    std::uint32_t col0, col1, row0, row1;
    // Columns 2..4 and rows 1..3 give 3 by 3 = 9 cells. This needs col0 <= col1 and row0 <= row1,
    // which holds for ordered bounds because Cell never decreases as the value grows.
    std::uint64_t Count() const { return std::uint64_t{col1 - col0 + 1} * (row1 - row0 + 1); }
};

inline CellRange CellsOf(const ERectangle& bounds, const ERectangle& extent, std::uint32_t columns,
                         std::uint32_t rows) {
    return {Cell(bounds.minX, extent.minX, extent.maxX, columns),
            Cell(bounds.maxX, extent.minX, extent.maxX, columns),
            Cell(bounds.minY, extent.minY, extent.maxY, rows),
            Cell(bounds.maxY, extent.minY, extent.maxY, rows)};
}

}  // namespace binindex
