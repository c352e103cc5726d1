#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace draftsrc::testing {

// Little-endian writes into a byte vector, growing it as needed.
void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value);
void PutU64(std::vector<uint8_t>& bytes, std::size_t at, uint64_t value);

// `data` as one R2004 LZ77 literal run and the end mark (any size but 1 to 3).
std::vector<uint8_t> Lz77Literals(const std::vector<uint8_t>& data);

// A minimal R2004 drawing written the way the format lays it out: file
// header, one data page per section, the section map and the section page
// map, every checksum right. The hooks change a structure before it is
// compressed, checksummed or encrypted, so that a hostile value reaches the
// code behind the checks.
struct R2004Drawing {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sections;
    std::function<void(std::vector<uint8_t>&)> editFileHeader;  // the 0x6C plain bytes
    std::function<void(std::vector<uint8_t>&)> editSectionMap;  // uncompressed
    std::function<void(std::vector<uint8_t>&)> editPageMap;     // uncompressed
    std::function<void(std::vector<uint8_t>&)> editPageHeader;  // each data page's 0x20 plain bytes
};

// The four sections a drawing is read from, with recognisable contents.
R2004Drawing SmallR2004Drawing();

std::vector<uint8_t> BuildR2004(const R2004Drawing& drawing);

// The paged drawings of the shared test data (R2004 and later), or none
// when the test data is not here.
std::vector<std::filesystem::path> PagedTestDrawings();
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace draftsrc::testing
