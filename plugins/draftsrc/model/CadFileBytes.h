#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// A drawing file's bytes, read whole before any parsing.

namespace draftsrc {

struct CadFileBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

// The whole of a regular file in one read, into storage not cleared first; none
// when it cannot be opened as a regular file. A file cut short while it is read
// gives the bytes read so far.
std::optional<CadFileBytes> ReadCadFileBytes(const std::string& path);

}  // namespace draftsrc
