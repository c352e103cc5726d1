#include <algorithm>
#include <cstring>

#include "plugins/draftsrc/dwg/DwgCrc16.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

namespace {

constexpr std::size_t kLocatorCountOffset = 0x15;
constexpr std::size_t kLocatorSize = 9;
constexpr uint8_t kHeaderEndSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                            0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

uint32_t LittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The value the header checksum is XOR-ed with, by the number of locators.
bool ChecksumMask(uint32_t count, uint16_t& mask) {
    static constexpr uint16_t kMasks[] = {0xA598, 0x8101, 0x3CC4, 0x8461};
    if (count < 3 || count > 6) {
        return false;
    }
    mask = kMasks[count - 3];
    return true;
}

}  // namespace

bool ReadDwgLocatorSections(std::span<const uint8_t> file, DwgRelease release,
                            DwgSections& sections, std::string& reason) {
    if (file.size() < kLocatorCountOffset + 4) {
        reason = "the file header is cut short";
        return false;
    }
    const uint32_t count = LittleEndian32(file.data() + kLocatorCountOffset);
    uint16_t mask = 0;
    if (!ChecksumMask(count, mask)) {
        reason = "the file header lists " + std::to_string(count) + " section locators";
        return false;
    }
    const std::size_t recordsEnd = kLocatorCountOffset + 4 + count * kLocatorSize;
    if (file.size() < recordsEnd + 2 + sizeof kHeaderEndSentinel) {
        reason = "the file header is cut short";
        return false;
    }
    const uint16_t stored = static_cast<uint16_t>(file[recordsEnd] | file[recordsEnd + 1] << 8);
    if ((DwgCrc16(0, file.first(recordsEnd)) ^ mask) != stored ||
        std::memcmp(file.data() + recordsEnd + 2, kHeaderEndSentinel, 16) != 0) {
        reason = "the file header checksum does not match";
        return false;
    }
    std::span<const uint8_t> located[3];
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = file.data() + kLocatorCountOffset + 4 + i * kLocatorSize;
        const uint8_t number = record[0];
        const uint64_t seeker = LittleEndian32(record + 1);
        const uint64_t size = LittleEndian32(record + 5);
        if (number > 2) {
            continue;
        }
        if (seeker > file.size() || size > file.size() - seeker) {
            reason = "section " + std::to_string(number) + " lies outside the file";
            return false;
        }
        located[number] = file.subspan(seeker, size);
    }
    if (located[0].empty() || located[1].empty() || located[2].empty()) {
        reason = "the file header does not locate the header, classes and object map";
        return false;
    }
    sections.release = release;
    sections.maintenanceVersion = file[0x0B];
    sections.codePage = static_cast<uint16_t>(file[0x13] | file[0x14] << 8);
    sections.header = located[0];
    sections.classes = located[1];
    sections.handles = located[2];
    sections.objects = file;
    return true;
}

}  // namespace draftsrc
