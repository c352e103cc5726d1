#include <array>
#include <cstring>
#include <map>

#include "plugins/draftsrc/dwg/DwgR2007Checksum.h"
#include "plugins/draftsrc/dwg/DwgR2007Crc64.h"
#include "plugins/draftsrc/tests/DwgPagedFixture.h"

namespace draftsrc::testing {

namespace {

// Systematic Reed-Solomon coding as the reader expects it: k data bytes,
// then parity making the block, read as sum(block[j] x^j), a multiple of
// the code's generator (roots alpha^1 .. alpha^(255 - k)).
class Encoder {
  public:
    Encoder(std::size_t k, unsigned polynomial) : k_(k) {
        unsigned value = 1;
        for (int i = 0; i < 255; ++i) {
            exp_[i] = exp_[i + 255] = static_cast<uint8_t>(value);
            log_[value] = i;
            value <<= 1;
            if ((value & 0x100) != 0) {
                value ^= polynomial;
            }
        }
        generator_ = {1};
        for (std::size_t i = 1; i <= 255 - k; ++i) {  // times (x + alpha^i)
            std::vector<uint8_t> next(generator_.size() + 1, 0);
            for (std::size_t j = 0; j < generator_.size(); ++j) {
                next[j + 1] ^= generator_[j];
                next[j] ^= Multiply(generator_[j], exp_[i]);
            }
            generator_ = next;
        }
    }

    // Parity q of degree < 255 - k with data(x) + x^k q(x) a multiple of the
    // generator: since x^255 = 1 modulo it, q = data(x) x^(255 - k) mod g.
    std::array<uint8_t, 255> Encode(const uint8_t* data) const {
        const std::size_t parity = 255 - k_;
        std::vector<uint8_t> remainder(255, 0);
        for (std::size_t j = 0; j < k_; ++j) {
            remainder[j + parity] = data[j];
        }
        for (std::size_t top = 254; top >= parity; --top) {  // divide by the monic generator
            const uint8_t factor = remainder[top];
            for (std::size_t j = 0; j <= parity && factor != 0; ++j) {
                remainder[top - parity + j] ^= Multiply(factor, generator_[j]);
            }
        }
        std::array<uint8_t, 255> block{};
        std::copy_n(data, k_, block.begin());
        std::copy_n(remainder.begin(), parity, block.begin() + k_);
        return block;
    }

    // `data` coded in blocks, interleaved.
    std::vector<uint8_t> EncodeAll(std::vector<uint8_t> data) const {
        const std::size_t blocks = (data.size() + k_ - 1) / k_;
        data.resize(blocks * k_, 0);
        std::vector<uint8_t> coded(blocks * 255);
        for (std::size_t b = 0; b < blocks; ++b) {
            const auto block = Encode(data.data() + b * k_);
            for (std::size_t i = 0; i < 255; ++i) {
                coded[i * blocks + b] = block[i];
            }
        }
        return coded;
    }

  private:
    uint8_t Multiply(uint8_t a, uint8_t b) const {
        return a == 0 || b == 0 ? 0 : exp_[log_[a] + log_[b]];
    }

    std::size_t k_;
    std::array<uint8_t, 510> exp_{};
    std::array<int, 256> log_{};
    std::vector<uint8_t> generator_;  // lowest power first
};

const Encoder& SystemCode() {
    static const Encoder code(239, 0x169);
    return code;
}

const Encoder& DataCode() {
    static const Encoder code(251, 0x11D);
    return code;
}

std::size_t AlignedTo(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

std::vector<uint8_t> AlignedTo8(std::vector<uint8_t> data) {
    data.resize(AlignedTo(data.size(), 8), 0);
    return data;
}

std::vector<uint8_t> Utf16(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

}  // namespace

R2007Drawing SmallR2007Drawing() {
    R2007Drawing drawing;
    for (auto& [name, bytes] : SmallR2004Drawing().sections) {
        drawing.sections.emplace_back(name, bytes);
    }
    return drawing;
}

std::vector<uint8_t> BuildR2007(const R2007Drawing& drawing) {
    // Page ids: 1 the page map, 2.. the data pages, then the section map.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> pages;  // id, coded bytes
    std::vector<uint8_t> sectionMap;
    uint64_t id = 2;
    for (const auto& [name, data] : drawing.sections) {
        const std::size_t at = sectionMap.size();
        const auto nameBytes = Utf16(name);
        PutU64(sectionMap, at, data.size());
        PutU64(sectionMap, at + 0x08, 0xF800);
        PutU64(sectionMap, at + 0x10, 0);
        static const std::map<std::string, uint64_t> kHashes = {{"AcDb:Header", 0x32B803D9},
                                                                {"AcDb:Classes", 0x3F54045F},
                                                                {"AcDb:Handles", 0x3F6E0450},
                                                                {"AcDb:AcDbObjects", 0x674C05A9}};
        const auto hash = kHashes.find(name);
        PutU64(sectionMap, at + 0x18, hash != kHashes.end() ? hash->second : 0);
        PutU64(sectionMap, at + 0x20, nameBytes.size());
        PutU64(sectionMap, at + 0x28, 0);
        PutU64(sectionMap, at + 0x30, 4);
        PutU64(sectionMap, at + 0x38, 1);
        sectionMap.insert(sectionMap.end(), nameBytes.begin(), nameBytes.end());
        const std::size_t record = sectionMap.size();
        PutU64(sectionMap, record, 0);
        PutU64(sectionMap, record + 0x08, 0xF800);
        PutU64(sectionMap, record + 0x10, id);
        PutU64(sectionMap, record + 0x18, data.size());
        PutU64(sectionMap, record + 0x20, data.size());  // stored as is
        PutU64(sectionMap, record + 0x28, DwgR2007PageChecksum(0, data));
        PutU64(sectionMap, record + 0x30,
               DwgR2007MirroredCrc(data, DwgR2007CrcSeed1(0, data.size())));
        pages.emplace_back(id++, DataCode().EncodeAll(AlignedTo8(data)));
    }
    if (drawing.editSectionMap) {
        drawing.editSectionMap(sectionMap);
    }
    const uint64_t sectionMapId = id;
    pages.emplace_back(sectionMapId, SystemCode().EncodeAll(AlignedTo8(sectionMap)));

    // The page map, first in the file; its own size is that of its coding.
    std::vector<uint8_t> pageMap;
    std::vector<uint8_t> codedPageMap;
    for (int pass = 0; pass < 2; ++pass) {
        pageMap.clear();
        PutU64(pageMap, 0, AlignedTo(codedPageMap.size(), 0x20));
        PutU64(pageMap, 8, 1);
        for (const auto& [pageId, coded] : pages) {
            PutU64(pageMap, pageMap.size(), AlignedTo(coded.size(), 0x20));
            PutU64(pageMap, pageMap.size(), pageId);
        }
        codedPageMap = SystemCode().EncodeAll(AlignedTo8(pageMap));
    }
    if (drawing.editPageMap) {
        drawing.editPageMap(pageMap);
        codedPageMap = SystemCode().EncodeAll(AlignedTo8(pageMap));
    }

    std::vector<uint8_t> header(0x110);
    PutU64(header, 0x00, 0x70);
    PutU64(header, 0x10, DwgR2007MirroredCrc(pageMap, DwgR2007CrcSeed1(0, pageMap.size())));
    PutU64(header, 0x18, 1);
    PutU64(header, 0x38, 0);
    PutU64(header, 0x40, 1);
    PutU64(header, 0x50, pageMap.size());
    PutU64(header, 0x58, pageMap.size());
    PutU64(header, 0x80, DwgR2007MirroredCrc(pageMap, DwgR2007CrcSeed1(0, pageMap.size())));
    PutU64(header, 0xA8, DwgR2007MirroredCrc(sectionMap, DwgR2007CrcSeed1(0, sectionMap.size())));
    PutU64(header, 0xB0, sectionMap.size());
    PutU64(header, 0xC0, sectionMapId);
    PutU64(header, 0xC8, sectionMap.size());
    PutU64(header, 0xD0, DwgR2007MirroredCrc(sectionMap, DwgR2007CrcSeed1(0, sectionMap.size())));
    PutU64(header, 0xD8, 1);
    if (drawing.editFileHeader) {
        drawing.editFileHeader(header);
    }
    PutU64(header, 0x108, 0);
    PutU64(header, 0x108, DwgR2007NormalCrc(header, DwgR2007CrcSeed2(0, header.size())));
    std::vector<uint8_t> prefixed(0x20);
    PutU64(prefixed, 0x10, DwgR2007NormalCrc(header, DwgR2007CrcSeed2(0, header.size())));
    PutU32(prefixed, 0x18,
           static_cast<uint32_t>(-static_cast<int32_t>(header.size())));  // not compressed
    prefixed.insert(prefixed.end(), header.begin(), header.end());
    prefixed.resize(3 * 239, 0);

    std::vector<uint8_t> file(0x80);
    std::memcpy(file.data(), "AC1021", 6);
    file[0x0B] = 0x19;
    file[0x13] = 30;
    const auto codedHeader = SystemCode().EncodeAll(prefixed);
    file.insert(file.end(), codedHeader.begin(), codedHeader.end());
    file.resize(0x480, 0);
    file.insert(file.end(), codedPageMap.begin(), codedPageMap.end());
    file.resize(AlignedTo(file.size(), 0x20), 0);
    for (const auto& [pageId, coded] : pages) {
        file.insert(file.end(), coded.begin(), coded.end());
        file.resize(AlignedTo(file.size(), 0x20), 0);
    }
    return file;
}

}  // namespace draftsrc::testing
