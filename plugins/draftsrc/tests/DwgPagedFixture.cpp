#include "plugins/draftsrc/tests/DwgPagedFixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "plugins/draftsrc/dwg/DwgCrc32.h"
#include "plugins/draftsrc/dwg/DwgPagedChecksum.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc::testing {

namespace {

constexpr uint32_t kMaxPageSize = 0x7400;

std::size_t AlignedTo32(std::size_t size) {
    return (size + 0x1F) & ~std::size_t{0x1F};
}

// A system page: its 0x14-byte header, then the compressed data, padded.
std::vector<uint8_t> SystemPage(uint32_t type, const std::vector<uint8_t>& data) {
    const auto compressed = Lz77Literals(data);
    std::vector<uint8_t> page(0x14);
    PutU32(page, 0, type);
    PutU32(page, 4, static_cast<uint32_t>(data.size()));
    PutU32(page, 8, static_cast<uint32_t>(compressed.size()));
    PutU32(page, 12, 2);
    const uint32_t checksum = DwgPageChecksum(DwgPageChecksum(0, page), compressed);
    PutU32(page, 16, checksum);
    page.insert(page.end(), compressed.begin(), compressed.end());
    page.resize(AlignedTo32(page.size()));
    return page;
}

}  // namespace

void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    if (bytes.size() < at + 4) {
        bytes.resize(at + 4);
    }
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutU64(std::vector<uint8_t>& bytes, std::size_t at, uint64_t value) {
    PutU32(bytes, at, static_cast<uint32_t>(value));
    PutU32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

std::vector<uint8_t> Lz77Literals(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    const std::size_t size = data.size();
    if (size >= 4 && size <= 0x12) {
        out.push_back(static_cast<uint8_t>(size - 3));
    } else if (size > 0x12) {
        out.push_back(0);
        std::size_t rest = size - 3 - 0x0F;
        for (; rest > 0xFF; rest -= 0xFF) {
            out.push_back(0);
        }
        out.push_back(static_cast<uint8_t>(rest));
    }
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x11);
    return out;
}

R2004Drawing SmallR2004Drawing() {
    R2004Drawing drawing;
    for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"}) {
        std::vector<uint8_t> bytes(64 + std::strlen(name));
        std::copy_n(name, std::strlen(name), bytes.begin());
        for (std::size_t i = std::strlen(name); i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7);
        }
        drawing.sections.emplace_back(name, std::move(bytes));
    }
    return drawing;
}

std::vector<uint8_t> BuildR2004(const R2004Drawing& drawing) {
    std::vector<uint8_t> file(0x100);
    std::memcpy(file.data(), "AC1018", 6);
    file[0x0B] = 0x19;
    file[0x13] = 30;
    PutU32(file, 0x28, 0x80);

    // Data pages 1..n, one per section, from 0x100 on.
    std::vector<std::pair<uint32_t, uint32_t>> pageMap;  // number, size
    std::vector<uint8_t> sectionMap(0x14);
    const auto count = static_cast<uint32_t>(drawing.sections.size());
    PutU32(sectionMap, 0, count);
    PutU32(sectionMap, 4, 2);
    PutU32(sectionMap, 8, kMaxPageSize);
    PutU32(sectionMap, 16, count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto& [name, data] = drawing.sections[i];
        const uint32_t number = i + 1;
        const uint32_t id = count - i;
        const auto compressed = Lz77Literals(data);
        const auto address = static_cast<uint32_t>(file.size());
        const auto pageSize = static_cast<uint32_t>(AlignedTo32(0x20 + compressed.size()));
        std::vector<uint8_t> header(0x20);
        PutU32(header, 0, 0x4163043B);
        PutU32(header, 4, id);
        PutU32(header, 8, static_cast<uint32_t>(compressed.size()));
        PutU32(header, 12, pageSize);
        PutU64(header, 16, 0);
        if (drawing.editPageHeader) {
            drawing.editPageHeader(header);
        }
        const uint32_t dataChecksum = DwgPageChecksum(0, compressed);
        PutU32(header, 0x18, 0);
        PutU32(header, 0x1C, dataChecksum);
        PutU32(header, 0x18, DwgPageChecksum(dataChecksum, header));
        const uint32_t mask = 0x4164536B ^ address;
        for (std::size_t b = 0; b < header.size(); ++b) {
            header[b] ^= static_cast<uint8_t>(mask >> (8 * (b % 4)));
        }
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), compressed.begin(), compressed.end());
        file.resize(address + pageSize);
        pageMap.emplace_back(number, pageSize);

        const std::size_t at = sectionMap.size();
        PutU64(sectionMap, at, data.size());
        PutU32(sectionMap, at + 8, 1);
        PutU32(sectionMap, at + 12, kMaxPageSize);
        PutU32(sectionMap, at + 16, 1);
        PutU32(sectionMap, at + 20, 2);
        PutU32(sectionMap, at + 24, id);
        PutU32(sectionMap, at + 28, 0);
        sectionMap.resize(at + 0x60);
        std::copy(name.begin(), name.end(),
                  sectionMap.begin() + static_cast<std::ptrdiff_t>(at + 32));
        PutU32(sectionMap, at + 0x60, number);
        PutU32(sectionMap, at + 0x64, static_cast<uint32_t>(compressed.size()));
        PutU64(sectionMap, at + 0x68, 0);
    }
    if (drawing.editSectionMap) {
        drawing.editSectionMap(sectionMap);
    }
    const uint32_t sectionMapNumber = count + 2;  // a gap of one, as the format does
    const auto sectionMapPage = SystemPage(0x4163003B, sectionMap);
    file.insert(file.end(), sectionMapPage.begin(), sectionMapPage.end());
    pageMap.emplace_back(sectionMapNumber, static_cast<uint32_t>(sectionMapPage.size()));

    // The page map lists itself too; its own size follows from its entry count.
    const uint32_t pageMapNumber = sectionMapNumber + 1;
    const std::size_t pageMapAddress = file.size();
    std::vector<uint8_t> entries;
    pageMap.emplace_back(pageMapNumber, 0);
    std::size_t pageMapSize = 0;
    for (int pass = 0; pass < 2; ++pass) {
        pageMap.back().second = static_cast<uint32_t>(pageMapSize);
        entries.clear();
        for (const auto& [number, size] : pageMap) {
            PutU32(entries, entries.size(), number);
            PutU32(entries, entries.size(), size);
        }
        pageMapSize = AlignedTo32(0x14 + Lz77Literals(entries).size());
    }
    if (drawing.editPageMap) {
        drawing.editPageMap(entries);
    }
    const auto pageMapPage = SystemPage(0x41630E3B, entries);
    file.insert(file.end(), pageMapPage.begin(), pageMapPage.end());

    std::vector<uint8_t> plain(0x6C);
    std::memcpy(plain.data(), "AcFssFcAJMB", 12);
    PutU32(plain, 0x10, 0x6C);
    PutU32(plain, 0x14, 0x04);
    PutU32(plain, 0x50, pageMapNumber);
    PutU64(plain, 0x54, pageMapAddress - 0x100);
    PutU32(plain, 0x5C, sectionMapNumber);
    if (drawing.editFileHeader) {
        drawing.editFileHeader(plain);
    }
    PutU32(plain, 0x68, 0);
    PutU32(plain, 0x68, DwgCrc32(plain));
    uint32_t seed = 1;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        file[0x80 + i] = plain[i] ^ static_cast<uint8_t>(seed >> 16);
    }
    return file;
}

std::vector<std::filesystem::path> PagedTestDrawings() {
    const char* root = std::getenv("TRACTVIEW_TESTDATA");
    if (root == nullptr) {
        return {};
    }
    std::vector<std::filesystem::path> drawings;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(root) / "cad" / "dwg", error)) {
        if (entry.path().extension() != ".dwg") {
            continue;
        }
        const auto bytes = ReadWholeFile(entry.path());
        const auto release = DwgReleaseFromMagic(bytes);
        if (release && *release >= DwgRelease::R2004 && bytes.size() > 0x100) {
            drawings.push_back(entry.path());
        }
    }
    std::sort(drawings.begin(), drawings.end());
    return drawings;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace draftsrc::testing
