#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace draftsrc {

// Little-endian fields of the paged releases' byte-level structures (file
// headers, page headers, maps), read only after `Holds` said they fit.
struct DwgPagedBytes {
    std::span<const uint8_t> bytes;

    bool Holds(uint64_t offset, uint64_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    uint16_t U16(std::size_t at) const {
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    uint32_t U32(std::size_t at) const {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    uint64_t U64(std::size_t at) const {
        return U32(at) | static_cast<uint64_t>(U32(at + 4)) << 32;
    }
};

}  // namespace draftsrc
