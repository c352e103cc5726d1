#include "plugins/draftsrc/dwg/DwgR2007Sections.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "plugins/draftsrc/dwg/DwgPageMap.h"
#include "plugins/draftsrc/dwg/DwgPagedBytes.h"
#include "plugins/draftsrc/dwg/DwgR2007Checksum.h"
#include "plugins/draftsrc/dwg/DwgR2007Crc64.h"
#include "plugins/draftsrc/dwg/DwgR2007Lz.h"
#include "plugins/draftsrc/dwg/DwgReedSolomon.h"

namespace draftsrc {

namespace {

constexpr std::size_t kFileHeaderAt = 0x80;
constexpr std::size_t kFileHeaderPageSize = 0x400;
constexpr std::size_t kFileHeaderBlocks = 3;
constexpr std::size_t kFileHeaderPrefix = 0x20;
constexpr std::size_t kFileHeaderDataSize = 0x110;
constexpr std::size_t kFileHeaderCrcAt = 0x108;
// Page map offsets count from the end of the file header page.
constexpr uint64_t kPagesStart = 0x480;
constexpr std::size_t kCrcBlockSize = 8;
constexpr std::size_t kPageMapEntrySize = 16;
constexpr std::size_t kSectionRecordSize = 64;
constexpr std::size_t kPageRecordSize = 56;
// How a section stores its pages: as they are, or Reed-Solomon coded with
// the blocks interleaved.
constexpr uint64_t kEncodingPlain = 1;
constexpr uint64_t kEncodingCoded = 4;

// The hash codes the section map gives each section read here, in the
// order of kDwgPagedSectionNames.
constexpr std::array<uint64_t, kDwgPagedSectionNames.size()> kSectionHashes = {
    0x32B803D9, 0x3F54045F, 0x3F6E0450, 0x674C05A9};

struct SystemPage {
    uint64_t offset = 0;  // from kPagesStart
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t repeats = 0;  // copies of the data the coded page holds
    uint64_t storedCrc = 0;
    uint64_t dataCrc = 0;
};

struct FileHeader {
    SystemPage pageMap;
    SystemPage sectionMap;
    uint64_t sectionMapId = 0;
    uint64_t crcSeed = 0;
};

using PageMap = DwgPageMap;

struct PageRecord {
    uint64_t offset = 0;
    uint64_t id = 0;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    uint32_t checksum = 0;
    uint64_t crc = 0;
};

struct Section {
    std::string name;
    uint64_t size = 0;
    uint64_t maxPageSize = 0;
    uint64_t encrypted = 0;
    uint64_t hash = 0;
    uint64_t encoding = 0;
    std::vector<PageRecord> pages;
};

uint64_t Aligned(uint64_t size) {
    return (size + kCrcBlockSize - 1) / kCrcBlockSize * kCrcBlockSize;
}

// The stored bytes decompressed to exactly fill `out`, or copied when they
// were stored as they are.
bool Expand(std::span<const uint8_t> stored, std::span<uint8_t> out, std::string& reason) {
    if (stored.size() == out.size()) {
        std::copy(stored.begin(), stored.end(), out.begin());
        return true;
    }
    const auto produced = DwgR2007Decompress(stored, out, reason);
    if (produced >= 0 && static_cast<std::size_t>(produced) != out.size()) {
        reason = "compressed data is short of its declared size";
    }
    return produced >= 0 && static_cast<std::size_t>(produced) == out.size();
}

// The checksum of a page's bytes as stored.
bool StoredCrcHolds(std::span<const uint8_t> stored, uint64_t crcSeed, uint64_t crc) {
    return DwgR2007MirroredCrc(stored, DwgR2007CrcSeed1(crcSeed, stored.size())) == crc;
}

bool ReadFileHeader(std::span<const uint8_t> file, FileHeader& header, std::string& reason) {
    if (file.size() < kFileHeaderAt + kFileHeaderPageSize) {
        reason = "the file is shorter than its header";
        return false;
    }
    // The prefix gives the data's length and checksum; a length that does
    // not fit fails the check as a wrong checksum does.
    auto storedData =
        [](std::span<const uint8_t> decoded) -> std::optional<std::span<const uint8_t>> {
        const DwgPagedBytes prefix{decoded};
        // A negative length marks data stored without compression.
        const auto storedLength = static_cast<int32_t>(prefix.U32(0x18));
        const uint64_t length =
            storedLength < 0 ? 0 - static_cast<int64_t>(storedLength) : storedLength;
        if (!prefix.Holds(kFileHeaderPrefix, length) ||
            (storedLength < 0 && length != kFileHeaderDataSize)) {
            return std::nullopt;
        }
        return decoded.subspan(kFileHeaderPrefix, length);
    };
    std::vector<uint8_t> decoded;
    const DwgCodedPage page = DwgReedSolomonDecodeChecked(
        DwgReedSolomon::SystemPages(), file.subspan(kFileHeaderAt, kFileHeaderPageSize),
        kFileHeaderBlocks, decoded, [&](std::span<const uint8_t> candidate) {
            const auto stored = storedData(candidate);
            return stored && DwgR2007NormalCrc(*stored, DwgR2007CrcSeed2(0, stored->size())) ==
                                 DwgPagedBytes{candidate}.U64(0x10);
        });
    if (page == DwgCodedPage::kTooMuchDamage) {
        reason = "the file header's error correction finds too much damage";
        return false;
    }
    const auto storedOrNone = storedData(decoded);
    if (!storedOrNone) {
        reason = "the file header's data length does not hold";
        return false;
    }
    if (page == DwgCodedPage::kChecksumFails) {
        reason = "the file header's checksum does not hold";
        return false;
    }
    const std::span<const uint8_t> stored = *storedOrNone;
    std::vector<uint8_t> data(kFileHeaderDataSize);
    std::string why;
    if (!Expand(stored, data, why)) {
        reason = "the file header does not decompress: " + why;
        return false;
    }
    const DwgPagedBytes bytes{data};
    header.pageMap = {bytes.U64(0x38), bytes.U64(0x50), bytes.U64(0x58),
                      bytes.U64(0x18), bytes.U64(0x10), bytes.U64(0x80)};
    header.sectionMap = {
        0, bytes.U64(0xB0), bytes.U64(0xC8), bytes.U64(0xD8), bytes.U64(0xD0), bytes.U64(0xA8)};
    header.sectionMapId = bytes.U64(0xC0);
    header.crcSeed = bytes.U64(0xF0);
    const uint64_t crc = bytes.U64(kFileHeaderCrcAt);
    std::fill_n(data.begin() + kFileHeaderCrcAt, 8, uint8_t{0});
    if (DwgR2007NormalCrc(data, DwgR2007CrcSeed2(0, data.size())) != crc) {
        reason = "the file header's data checksum does not hold";
        return false;
    }
    return true;
}

// A system page: Reed-Solomon decoded (its blocks interleaved), then
// decompressed. `maxSize` bounds the data it may declare.
bool ReadSystemPage(std::span<const uint8_t> file, const SystemPage& page, uint64_t crcSeed,
                    uint64_t maxSize, const char* what, std::vector<uint8_t>& data,
                    std::string& reason) {
    const DwgPagedBytes bytes{file};
    const uint64_t address = kPagesStart + page.offset;
    const uint64_t aligned = Aligned(page.compressedSize);
    if (page.size > maxSize || page.compressedSize > page.size || page.compressedSize == 0 ||
        address < page.offset || !bytes.Holds(address, 0)) {
        reason = std::string(what) + "'s sizes do not hold";
        return false;
    }
    const uint64_t room = file.size() - address;
    if (page.repeats == 0 || page.repeats > room / aligned) {
        reason = std::string(what) + "'s repeat count does not hold";
        return false;
    }
    const auto& code = DwgReedSolomon::SystemPages();
    const uint64_t blocks = (aligned * page.repeats + code.DataSize() - 1) / code.DataSize();
    if (blocks > room / DwgReedSolomon::kBlockSize) {
        reason = std::string(what) + " runs past the end of the file";
        return false;
    }
    std::vector<uint8_t> decoded;
    const DwgCodedPage coded = DwgReedSolomonDecodeChecked(
        code, file.subspan(address), blocks, decoded, [&](std::span<const uint8_t> candidate) {
            return StoredCrcHolds(candidate.first(page.compressedSize), crcSeed, page.storedCrc);
        });
    if (coded == DwgCodedPage::kTooMuchDamage) {
        reason = std::string(what) + "'s error correction finds too much damage";
        return false;
    }
    if (coded == DwgCodedPage::kChecksumFails) {
        reason = std::string(what) + "'s checksum does not hold";
        return false;
    }
    const auto stored = std::span(decoded).first(page.compressedSize);
    std::string why;
    data.assign(static_cast<std::size_t>(page.size), 0);
    if (!Expand(stored, data, why)) {
        reason = std::string(what) + " does not decompress: " + why;
        return false;
    }
    if (DwgR2007MirroredCrc(data, DwgR2007CrcSeed1(crcSeed, data.size())) != page.dataCrc) {
        reason = std::string(what) + "'s data checksum does not hold";
        return false;
    }
    return true;
}

bool ReadPageMap(std::span<const uint8_t> file, const FileHeader& header, PageMap& pages,
                 std::string& reason) {
    // Every page takes at least one 0x20-byte slot of the file.
    const uint64_t maxSize = (file.size() / 0x20 + 1) * kPageMapEntrySize;
    std::vector<uint8_t> data;
    if (!ReadSystemPage(file, header.pageMap, header.crcSeed, maxSize, "the page map", data,
                        reason)) {
        return false;
    }
    const DwgPagedBytes bytes{data};
    uint64_t offset = 0;
    for (std::size_t at = 0; bytes.Holds(at, kPageMapEntrySize); at += kPageMapEntrySize) {
        const uint64_t size = bytes.U64(at);
        const auto id = static_cast<int64_t>(bytes.U64(at + 8));
        if (size > file.size()) {
            reason = "the page map lists a page larger than the file";
            return false;
        }
        // Negative ids mark free space.
        if (id > 0) {
            pages.Add(id, {kPagesStart + offset, size});
        }
        offset += size;
    }
    if (!pages.Index()) {
        reason = "the page map lists a page twice";
        return false;
    }
    return true;
}

std::string AsciiName(std::span<const uint8_t> utf16) {
    std::string name;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        const unsigned unit = utf16[i] | utf16[i + 1] << 8;
        if (unit == 0) {
            break;
        }
        name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return name;
}

bool ReadSectionMap(std::span<const uint8_t> file, const FileHeader& header, const PageMap& pages,
                    std::vector<Section>& sections, std::string& reason) {
    const PageMap::Location* where = pages.Find(static_cast<int64_t>(header.sectionMapId));
    if (where == nullptr) {
        reason = "the section map's page is not in the page map";
        return false;
    }
    SystemPage page = header.sectionMap;
    page.offset = where->address - kPagesStart;
    // Every page record names a page of the page map; a few sections have none.
    const uint64_t maxSize = (pages.Size() + 64) * (kSectionRecordSize + kPageRecordSize);
    std::vector<uint8_t> data;
    if (!ReadSystemPage(file, page, header.crcSeed, maxSize, "the section map", data, reason)) {
        return false;
    }
    const DwgPagedBytes bytes{data};
    for (std::size_t at = 0; at < data.size();) {
        if (!bytes.Holds(at, kSectionRecordSize)) {
            reason = "the section map ends inside a section";
            return false;
        }
        Section section;
        section.size = bytes.U64(at);
        section.maxPageSize = bytes.U64(at + 0x08);
        section.encrypted = bytes.U64(at + 0x10);
        section.hash = bytes.U64(at + 0x18);
        const uint64_t nameSize = bytes.U64(at + 0x20);
        section.encoding = bytes.U64(at + 0x30);
        const uint64_t pageCount = bytes.U64(at + 0x38);
        at += kSectionRecordSize;
        if (!bytes.Holds(at, nameSize)) {
            reason = "the section map ends inside a section name";
            return false;
        }
        section.name = AsciiName(std::span(data).subspan(at, nameSize));
        at += nameSize;
        if (pageCount > (data.size() - at) / kPageRecordSize) {
            reason = "the section map lists more pages than it holds";
            return false;
        }
        // Only the sections a drawing is read from are kept.
        if (std::find(kDwgPagedSectionNames.begin(), kDwgPagedSectionNames.end(), section.name) ==
            kDwgPagedSectionNames.end()) {
            at += pageCount * kPageRecordSize;
            continue;
        }
        section.pages.reserve(pageCount);
        for (uint64_t i = 0; i < pageCount; ++i, at += kPageRecordSize) {
            section.pages.push_back({bytes.U64(at), bytes.U64(at + 0x10), bytes.U64(at + 0x18),
                                     bytes.U64(at + 0x20), bytes.U32(at + 0x28),
                                     bytes.U64(at + 0x30)});
        }
        sections.push_back(std::move(section));
    }
    return true;
}

// A page's sizes, and its place in a section of `sectionSize` bytes.
bool PagePlaceHolds(const PageRecord& record, uint64_t sectionSize) {
    return record.size <= kDwgMaxPageData && record.compressedSize <= record.size &&
           record.compressedSize != 0 && record.offset <= sectionSize &&
           record.size <= sectionSize - record.offset;
}

// A data page's stored bytes decompressed into its place as far as reads
// reach; its data checksum is checked once the page has been decompressed
// whole (the stored bytes' checksum, checked when it was opened, covers
// every byte of it).
class CompressedPage final : public DwgSectionPages::PageStream {
  public:
    CompressedPage(std::string section, std::vector<uint8_t> decoded,
                   std::span<const uint8_t> stored, std::span<uint8_t> place, uint32_t checksum)
        : section_(std::move(section)),
          decoded_(std::move(decoded)),
          lz_(stored, place),
          place_(place),
          checksum_(checksum) {}

    bool Deliver(std::size_t upTo, std::string& reason) override {
        std::string why;
        if (!lz_.Produce(upTo, why)) {
            reason = section_ + " does not decompress: " + why;
            return false;
        }
        if (!lz_.Ended()) {
            return true;
        }
        if (lz_.Written() != place_.size()) {
            reason = section_ + " does not decompress: compressed data is short of its declared size";
            return false;
        }
        if (DwgR2007PageChecksum(0, place_) != checksum_) {
            reason = section_ + " has a page whose data checksum does not hold";
            return false;
        }
        return true;
    }
    std::size_t Written() const override { return lz_.Written(); }
    bool Ended() const override { return lz_.Ended(); }

  private:
    std::string section_;
    std::vector<uint8_t> decoded_;  // the coded page's data bytes, when it was coded
    DwgR2007LzStream lz_;
    std::span<uint8_t> place_;
    uint32_t checksum_;
};

// One data page, its blocks decoded when coded and its stored bytes
// checked, opened to be decompressed into `place`, its place in the
// section.
std::unique_ptr<DwgSectionPages::PageStream> OpenDataPage(std::span<const uint8_t> file,
                                                          const PageMap& pages, uint64_t crcSeed,
                                                          const Section& section,
                                                          const PageRecord& record,
                                                          std::span<uint8_t> place,
                                                          std::string& reason) {
    const PageMap::Location* where = pages.Find(static_cast<int64_t>(record.id));
    if (where == nullptr) {
        reason = section.name + " names a page the page map does not list";
        return nullptr;
    }
    const auto& code = DwgReedSolomon::DataPages();
    const uint64_t blocks =
        (Aligned(record.compressedSize) + code.DataSize() - 1) / code.DataSize();
    const uint64_t footprint = section.encoding == kEncodingCoded
                                   ? blocks * DwgReedSolomon::kBlockSize
                                   : record.compressedSize;
    const PageMap::Location& location = *where;
    if (footprint > location.size || !DwgPagedBytes{file}.Holds(location.address, location.size)) {
        reason = section.name + " has a page that runs past its place in the file";
        return nullptr;
    }
    std::vector<uint8_t> decoded;
    DwgCodedPage coded = DwgCodedPage::kHolds;
    if (section.encoding == kEncodingCoded) {
        coded = DwgReedSolomonDecodeChecked(
            code, file.subspan(location.address, location.size), blocks, decoded,
            [&](std::span<const uint8_t> candidate) {
                return StoredCrcHolds(candidate.first(record.compressedSize), crcSeed, record.crc);
            });
    } else if (!StoredCrcHolds(file.subspan(location.address, record.compressedSize), crcSeed,
                               record.crc)) {
        coded = DwgCodedPage::kChecksumFails;
    }
    if (coded == DwgCodedPage::kTooMuchDamage) {
        reason = section.name + " has a page whose error correction finds too much damage";
        return nullptr;
    }
    if (coded == DwgCodedPage::kChecksumFails) {
        reason = section.name + " has a page whose checksum does not hold";
        return nullptr;
    }
    const auto stored = section.encoding == kEncodingCoded
                            ? std::span<const uint8_t>(decoded).first(record.compressedSize)
                            : file.subspan(location.address, record.compressedSize);
    if (stored.size() != place.size()) {
        return std::make_unique<CompressedPage>(section.name, std::move(decoded), stored, place,
                                                record.checksum);
    }
    std::copy(stored.begin(), stored.end(), place.begin());
    if (DwgR2007PageChecksum(0, place) != record.checksum) {
        reason = section.name + " has a page whose data checksum does not hold";
        return nullptr;
    }
    return std::make_unique<DwgSectionPages::CopiedPage>(place.size());
}

// Checks the section's record and its pages' places in the section, and
// prepares its pages to be read as they are needed.
bool AssembleSection(std::span<const uint8_t> file, const std::shared_ptr<const PageMap>& pages,
                     uint64_t crcSeed, Section section, DwgSectionPages& out,
                     std::string& reason) {
    if (section.encrypted != 0) {
        reason = section.name + " is encrypted";
        return false;
    }
    if (section.encoding != kEncodingCoded && section.encoding != kEncodingPlain) {
        reason = section.name + " has an unknown encoding";
        return false;
    }
    // Pages of zeros are left out of the file; bound what they may add.
    uint64_t stored = 0;
    std::vector<uint64_t> ids;
    ids.reserve(section.pages.size());
    for (const PageRecord& record : section.pages) {
        ids.push_back(record.id);
        stored += std::min<uint64_t>(record.size, kDwgMaxPageData);
    }
    if (DwgListsTwice(std::move(ids))) {
        reason = section.name + " lists a page twice";
        return false;
    }
    if (section.maxPageSize > kDwgMaxPageData ||
        section.size > stored + kDwgMaxOmittedPages * section.maxPageSize) {
        reason = section.name + " declares more data than its pages hold";
        return false;
    }
    std::vector<DwgSectionPages::Page> places;
    for (const PageRecord& record : section.pages) {
        if (pages->Find(static_cast<int64_t>(record.id)) == nullptr) {
            reason = section.name + " names a page the page map does not list";
            return false;
        }
        if (!PagePlaceHolds(record, section.size)) {
            reason = section.name + " has a page whose sizes do not hold";
            return false;
        }
        places.push_back({record.offset, record.size});
    }
    // Omitted pages stay zero.
    auto record = std::make_shared<const Section>(std::move(section));
    out = DwgSectionPages(static_cast<std::size_t>(section.size), std::move(places),
                          [file, pages, crcSeed, record](std::size_t index,
                                                         std::span<uint8_t> place,
                                                         std::string& why) {
                              return OpenDataPage(file, *pages, crcSeed, *record,
                                                  record->pages[index], place, why);
                          });
    return true;
}

}  // namespace

bool ReadDwgR2007Sections(std::span<const uint8_t> file, DwgAssembledSections& sections,
                          std::string& reason) {
    FileHeader header;
    auto pages = std::make_shared<PageMap>();
    std::vector<Section> map;
    if (!ReadFileHeader(file, header, reason) || !ReadPageMap(file, header, *pages, reason) ||
        !ReadSectionMap(file, header, *pages, map, reason)) {
        return false;
    }
    for (std::size_t i = 0; i < kDwgPagedSectionNames.size(); ++i) {
        const auto found = std::find_if(map.begin(), map.end(), [&](const Section& section) {
            return section.name == kDwgPagedSectionNames[i];
        });
        if (found == map.end()) {
            reason = "the section map has no " + std::string(kDwgPagedSectionNames[i]);
            return false;
        }
        if (found->hash != kSectionHashes[i]) {
            reason = found->name + "'s hash code does not hold";
            return false;
        }
        if (!AssembleSection(file, pages, header.crcSeed, std::move(*found), sections[i], reason)) {
            return false;
        }
    }
    return true;
}

}  // namespace draftsrc
