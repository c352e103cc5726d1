#include "plugins/draftsrc/dwg/DwgObjectMap.h"

#include <algorithm>
#include <cstring>

#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgCrc16.h"
#include "plugins/draftsrc/dwg/DwgStreams.h"

namespace draftsrc {

namespace {

constexpr uint8_t kClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                          0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// The map lists handles in rising order; a map that does not is sorted,
// and a handle it gives twice keeps its last place. A map whose handles
// span no more than a few times their number is indexed by handle too.
void Index(DwgObjectMap& map) {
    constexpr uint64_t kMaxSpread = 4;
    std::vector<DwgObjectMap::Entry>& entries = map.entries;
    auto byHandle = [](const DwgObjectMap::Entry& a, const DwgObjectMap::Entry& b) {
        return a.handle < b.handle;
    };
    auto same = [](const DwgObjectMap::Entry& a, const DwgObjectMap::Entry& b) {
        return a.handle == b.handle;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), byHandle) ||
        std::adjacent_find(entries.begin(), entries.end(), same) != entries.end()) {
        std::stable_sort(entries.begin(), entries.end(), byHandle);
        std::size_t kept = 0;
        for (const DwgObjectMap::Entry& entry : entries) {
            if (kept > 0 && entries[kept - 1].handle == entry.handle) {
                entries[kept - 1] = entry;
            } else {
                entries[kept++] = entry;
            }
        }
        entries.resize(kept);
    }
    if (entries.empty() || entries.size() >= DwgObjectMap::kNoEntry ||
        entries.back().handle - entries.front().handle >= kMaxSpread * entries.size()) {
        return;
    }
    map.byHandle.assign(entries.back().handle - entries.front().handle + 1, DwgObjectMap::kNoEntry);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        map.byHandle[entries[i].handle - entries.front().handle] = static_cast<uint32_t>(i);
    }
}

}  // namespace

std::size_t DwgObjectMap::Find(uint64_t handle) const {
    if (!byHandle.empty()) {
        const uint64_t at = handle - entries.front().handle;
        return at < byHandle.size() && byHandle[at] != kNoEntry ? byHandle[at] : npos;
    }
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), handle,
                         [](const Entry& entry, uint64_t wanted) { return entry.handle < wanted; });
    return found != entries.end() && found->handle == handle
               ? static_cast<std::size_t>(found - entries.begin())
               : npos;
}

bool ReadDwgObjectMap(const DwgSections& sections, DwgObjectMap& map, std::string& reason) {
    const std::span<const uint8_t> bytes = sections.handles;
    // Each entry takes at least two bytes.
    map.entries.reserve(bytes.size() / 2);
    std::size_t at = 0;
    for (;;) {
        if (bytes.size() - at < 2) {
            reason = "the object map is cut short";
            return false;
        }
        const std::size_t size = static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
        if (size < 2 || bytes.size() - at < size + 2) {
            reason = "the object map holds a block of a size it cannot have";
            return false;
        }
        const uint16_t stored = static_cast<uint16_t>(bytes[at + size] << 8 | bytes[at + size + 1]);
        if (DwgCrc16(0xC0C1, bytes.subspan(at, size)) != stored) {
            reason = "an object map checksum does not match";
            return false;
        }
        if (size == 2) {
            Index(map);
            return true;
        }
        DwgBitReader reader(bytes.subspan(at + 2, size - 2), sections.release);
        uint64_t handle = 0;
        int64_t offset = 0;
        while (reader.BitsLeft() > 0 && !reader.Failed()) {
            handle += static_cast<uint64_t>(reader.ModularChar(true));
            offset += reader.ModularChar();
            if (reader.Failed()) {
                break;
            }
            if (offset < 0 || static_cast<uint64_t>(offset) >= sections.objects.size()) {
                reason = "the object map points outside the object data";
                return false;
            }
            map.entries.push_back({handle, static_cast<uint64_t>(offset)});
        }
        at += size + 2;
    }
}

bool ReadDwgClasses(const DwgSections& sections, std::unordered_map<int32_t, std::string>& classes,
                    std::string& reason) {
    const std::span<const uint8_t> bytes = sections.classes;
    if (bytes.size() < 20 || std::memcmp(bytes.data(), kClassesSentinel, 16) != 0) {
        reason = "the class section does not start with its sentinel";
        return false;
    }
    DwgSectionStreams streams;
    if (!OpenDwgSectionStreams(bytes.subspan(16), sections, streams)) {
        reason = "the class section is cut short";
        return false;
    }
    DwgBitReader& data = streams.data;
    DwgBitReader& texts = streams.Texts();
    if (static_cast<int>(sections.release) >= static_cast<int>(DwgRelease::R2004)) {
        data.BitShort();  // the highest class number
        data.RawChar();
        data.RawChar();
        data.Bit();
    }
    // A hint: a class takes some 40 bytes as drawings are written.
    classes.reserve(bytes.size() / 32);
    while (data.BitsLeft() > 0 && !data.Failed()) {
        const int32_t number = static_cast<uint16_t>(data.BitShort());
        data.BitShort();   // proxy flags
        texts.SkipText();  // application
        texts.SkipText();  // C++ class
        std::string name = texts.Text();
        data.Bit();       // was a zombie
        data.BitShort();  // entity or object class
        if (static_cast<int>(sections.release) >= static_cast<int>(DwgRelease::R2004)) {
            data.BitLong();   // instance count
            data.BitShort();  // release
            data.BitShort();  // maintenance release
            data.BitLong();
            data.BitLong();
        }
        if (data.Failed() || texts.Failed()) {
            break;
        }
        classes[number] = std::move(name);
    }
    return true;
}

}  // namespace draftsrc
