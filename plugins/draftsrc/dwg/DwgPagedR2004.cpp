#include "plugins/draftsrc/dwg/DwgPagedR2004.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "plugins/draftsrc/dwg/DwgCrc32.h"
#include "plugins/draftsrc/dwg/DwgLz77.h"
#include "plugins/draftsrc/dwg/DwgPagedBytes.h"
#include "plugins/draftsrc/dwg/DwgPagedChecksum.h"
#include "plugins/draftsrc/dwg/DwgPageMap.h"

namespace draftsrc {

namespace {

constexpr std::size_t kFileHeaderAt = 0x80;
constexpr std::size_t kFileHeaderSize = 0x6C;
constexpr std::size_t kFileHeaderCrcAt = 0x68;
constexpr uint64_t kFirstPageAt = 0x100;

constexpr uint32_t kPageMapType = 0x41630E3B;
constexpr uint32_t kSectionMapType = 0x4163003B;
constexpr uint32_t kDataPageType = 0x4163043B;
constexpr std::size_t kSystemPageHeaderSize = 0x14;
constexpr std::size_t kDataPageHeaderSize = 0x20;
constexpr uint32_t kDataPageMask = 0x4164536B;

constexpr std::size_t kPageMapEntrySize = 8;
constexpr std::size_t kPageMapGapExtra = 16;
constexpr std::size_t kSectionMapHeaderSize = 0x14;
constexpr std::size_t kSectionDescriptionSize = 0x60;
constexpr std::size_t kSectionNameSize = 64;
constexpr std::size_t kSectionPageRefSize = 16;

// The bytes the file header's 0x6C bytes are XOR-ed with: a linear
// congruential sequence seeded with 1.
constexpr std::array<uint8_t, kFileHeaderSize> MakeFileHeaderMask() {
    std::array<uint8_t, kFileHeaderSize> mask{};
    uint32_t seed = 1;
    for (auto& byte : mask) {
        seed = seed * 0x343FD + 0x269EC3;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return mask;
}

struct FileHeader {
    uint64_t pageMapAddress = 0;
    uint32_t sectionMapId = 0;
};

using PageMap = DwgPageMap;

struct PageRef {
    uint32_t number = 0;
    uint32_t compressedSize = 0;
    uint64_t start = 0;
};

struct SectionDescription {
    std::string name;
    uint64_t size = 0;
    uint32_t maxPageSize = 0;
    bool compressed = true;
    uint32_t id = 0;
    uint32_t encrypted = 0;
    std::vector<PageRef> pages;
};

// One copy of the encrypted file header.
bool DecryptFileHeader(std::span<const uint8_t> encrypted, FileHeader& header,
                       std::string& reason) {
    static constexpr auto kMask = MakeFileHeaderMask();
    std::array<uint8_t, kFileHeaderSize> plain{};
    for (std::size_t i = 0; i < kFileHeaderSize; ++i) {
        plain[i] = encrypted[i] ^ kMask[i];
    }
    if (std::memcmp(plain.data(), "AcFssFcAJMB", 12) != 0) {
        reason = "the file header's signature does not hold";
        return false;
    }
    const DwgPagedBytes bytes{plain};
    const uint32_t stored = bytes.U32(kFileHeaderCrcAt);
    std::fill_n(plain.begin() + kFileHeaderCrcAt, 4, uint8_t{0});
    if (DwgCrc32(plain) != stored) {
        reason = "the file header's checksum does not hold";
        return false;
    }
    header.pageMapAddress = bytes.U64(0x54) + kFirstPageAt;
    header.sectionMapId = bytes.U32(0x5C);
    return true;
}

// The file header at 0x80, or when it does not hold its copy, which ends the
// file; the reason is the first copy's.
bool ReadFileHeader(std::span<const uint8_t> file, FileHeader& header, std::string& reason) {
    if (file.size() < kFirstPageAt) {
        reason = "the file is shorter than its header";
        return false;
    }
    if (DecryptFileHeader(file.subspan(kFileHeaderAt, kFileHeaderSize), header, reason)) {
        return true;
    }
    std::string copyReason;
    if (file.size() >= kFirstPageAt + kFileHeaderSize &&
        DecryptFileHeader(file.last(kFileHeaderSize), header, copyReason)) {
        reason.clear();
        return true;
    }
    return false;
}

// A system page (page map or section map) at `address`: its header and
// checksum checked, its data decompressed into `data`, which may not exceed
// `maxSize` bytes.
bool ReadSystemPage(std::span<const uint8_t> file, uint64_t address, uint32_t type,
                    std::size_t maxSize, std::vector<uint8_t>& data, std::string& reason) {
    const DwgPagedBytes bytes{file};
    if (!bytes.Holds(address, kSystemPageHeaderSize)) {
        reason = "a map page lies outside the file";
        return false;
    }
    const auto at = static_cast<std::size_t>(address);
    if (bytes.U32(at) != type) {
        reason = type == kPageMapType ? "the section page map's page type does not hold"
                                      : "the section map's page type does not hold";
        return false;
    }
    const uint32_t size = bytes.U32(at + 4);
    const uint32_t compressedSize = bytes.U32(at + 8);
    const uint32_t compression = bytes.U32(at + 12);
    if (!bytes.Holds(at + kSystemPageHeaderSize, compressedSize)) {
        reason = "a map page's data runs past the end of the file";
        return false;
    }
    if (size > maxSize) {
        reason = "a map page declares more data than the file can list";
        return false;
    }
    std::array<uint8_t, kSystemPageHeaderSize> header{};
    std::copy_n(file.begin() + at, kSystemPageHeaderSize, header.begin());
    std::fill_n(header.begin() + 16, 4, uint8_t{0});
    const auto compressed = file.subspan(at + kSystemPageHeaderSize, compressedSize);
    if (DwgPageChecksum(DwgPageChecksum(0, header), compressed) != bytes.U32(at + 16)) {
        reason = "a map page's checksum does not hold";
        return false;
    }
    data.assign(size, 0);
    if (compression != 2) {
        if (compressedSize != size) {
            reason = "an uncompressed map page's sizes disagree";
            return false;
        }
        std::copy(compressed.begin(), compressed.end(), data.begin());
        return true;
    }
    std::string why;
    const auto produced = DwgLz77Decompress(compressed, data, why);
    if (produced < 0 || static_cast<std::size_t>(produced) != size) {
        reason =
            "a map page does not decompress: " + (produced < 0 ? why : "it is short of its size");
        return false;
    }
    return true;
}

bool ReadPageMap(std::span<const uint8_t> file, const FileHeader& header, PageMap& pages,
                 std::string& reason) {
    // Every listed page takes at least one 0x20-byte slot of the file.
    const std::size_t maxSize = (file.size() / 0x20 + 1) * (kPageMapEntrySize + kPageMapGapExtra);
    std::vector<uint8_t> data;
    if (!ReadSystemPage(file, header.pageMapAddress, kPageMapType, maxSize, data, reason)) {
        return false;
    }
    const DwgPagedBytes bytes{data};
    uint64_t address = kFirstPageAt;
    for (std::size_t at = 0; bytes.Holds(at, kPageMapEntrySize);) {
        const auto number = static_cast<int32_t>(bytes.U32(at));
        const uint32_t size = bytes.U32(at + 4);
        at += kPageMapEntrySize;
        if (number < 0) {
            at += kPageMapGapExtra;  // a gap's tree links, not needed to find pages
        } else {
            pages.Add(number, {address, size});
        }
        address += size;
    }
    if (!pages.Index()) {
        reason = "the section page map lists a page twice";
        return false;
    }
    return true;
}

bool ReadSectionMap(std::span<const uint8_t> file, const FileHeader& header, const PageMap& pages,
                    std::vector<SectionDescription>& sections, std::string& reason) {
    const PageMap::Location* page = pages.Find(header.sectionMapId);
    if (page == nullptr) {
        reason = "the section map's page is not in the section page map";
        return false;
    }
    // Every page reference names a page the page map lists; a few sections
    // have no pages.
    const std::size_t maxSize =
        kSectionMapHeaderSize +
        (pages.Size() + 32) * (kSectionDescriptionSize + kSectionPageRefSize);
    std::vector<uint8_t> data;
    if (!ReadSystemPage(file, page->address, kSectionMapType, maxSize, data, reason)) {
        return false;
    }
    const DwgPagedBytes bytes{data};
    if (!bytes.Holds(0, kSectionMapHeaderSize)) {
        reason = "the section map is shorter than its header";
        return false;
    }
    const uint32_t count = bytes.U32(0);
    if (count > (data.size() - kSectionMapHeaderSize) / kSectionDescriptionSize) {
        reason = "the section map lists more sections than it holds";
        return false;
    }
    std::size_t at = kSectionMapHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (!bytes.Holds(at, kSectionDescriptionSize)) {
            reason = "the section map ends inside a section description";
            return false;
        }
        SectionDescription section;
        section.size = bytes.U64(at);
        const uint32_t pageCount = bytes.U32(at + 8);
        section.maxPageSize = bytes.U32(at + 12);
        section.compressed = bytes.U32(at + 20) == 2;
        section.id = bytes.U32(at + 24);
        section.encrypted = bytes.U32(at + 28);
        const auto* name = reinterpret_cast<const char*>(data.data() + at + 32);
        const std::string_view named(name, strnlen(name, kSectionNameSize));
        at += kSectionDescriptionSize;
        if (pageCount > (data.size() - at) / kSectionPageRefSize) {
            reason = "the section map lists more pages than it holds";
            return false;
        }
        // Only the sections a drawing is read from are kept.
        if (std::find(kDwgPagedSectionNames.begin(), kDwgPagedSectionNames.end(), named) ==
            kDwgPagedSectionNames.end()) {
            at += pageCount * kSectionPageRefSize;
            continue;
        }
        section.name = named;
        section.pages.reserve(pageCount);
        for (uint32_t p = 0; p < pageCount; ++p, at += kSectionPageRefSize) {
            section.pages.push_back({bytes.U32(at), bytes.U32(at + 4), bytes.U64(at + 8)});
        }
        sections.push_back(std::move(section));
    }
    return true;
}

// A data page's compressed bytes decompressed into its place as far as
// reads reach.
class CompressedPage final : public DwgSectionPages::PageStream {
  public:
    CompressedPage(const std::string& section, std::span<const uint8_t> compressed,
                   std::span<uint8_t> place, DwgLz77Overflow overflow)
        : section_(section), lz_(compressed, place, overflow) {}

    bool Deliver(std::size_t upTo, std::string& reason) override {
        std::string why;
        if (!lz_.Produce(upTo, why)) {
            reason = section_ + " does not decompress: " + why;
            return false;
        }
        return true;
    }
    std::size_t Written() const override { return lz_.Written(); }
    bool Ended() const override { return lz_.Ended(); }

  private:
    std::string section_;  // its name, for the reason
    DwgLz77Stream lz_;
};

// One data page of `section`, decrypted and checked, opened to be
// decompressed into `place`, its place in the section. Pages fill the
// section's page size; of the last one only what the section holds is
// decompressed.
std::unique_ptr<DwgSectionPages::PageStream> OpenDataPage(std::span<const uint8_t> file,
                                                          const PageMap& pages,
                                                          const SectionDescription& section,
                                                          const PageRef& ref,
                                                          std::span<uint8_t> place,
                                                          std::string& reason) {
    const PageMap::Location* where = pages.Find(ref.number);
    if (where == nullptr) {
        reason = section.name + " names a page the section page map does not list";
        return nullptr;
    }
    const uint64_t address = where->address;
    const DwgPagedBytes fileBytes{file};
    if (!fileBytes.Holds(address, kDataPageHeaderSize)) {
        reason = section.name + " has a page outside the file";
        return nullptr;
    }
    // The header is XOR-ed, four bytes at a time, with a mask made from the
    // page's own address.
    std::array<uint8_t, kDataPageHeaderSize> header{};
    const auto mask = kDataPageMask ^ static_cast<uint32_t>(address);
    for (std::size_t i = 0; i < kDataPageHeaderSize; ++i) {
        header[i] = file[address + i] ^ static_cast<uint8_t>(mask >> (8 * (i % 4)));
    }
    const DwgPagedBytes bytes{header};
    const uint32_t compressedSize = bytes.U32(0x08);
    const uint64_t start = bytes.U64(0x10);
    if (bytes.U32(0) != kDataPageType || bytes.U32(0x04) != section.id ||
        bytes.U32(0x0C) != where->size) {
        reason = section.name + " has a page whose header does not hold";
        return nullptr;
    }
    if (compressedSize != ref.compressedSize || start != ref.start) {
        reason = section.name + " has a page whose header disagrees with the section map";
        return nullptr;
    }
    if (compressedSize > where->size - kDataPageHeaderSize ||
        !fileBytes.Holds(address + kDataPageHeaderSize, compressedSize)) {
        reason = section.name + " has a page whose data runs past its page";
        return nullptr;
    }
    const auto compressed = file.subspan(address + kDataPageHeaderSize, compressedSize);
    // The data's checksum seeds the header's, taken with its own field zero.
    const uint32_t dataChecksum = DwgPageChecksum(0, compressed);
    const uint32_t headerChecksum = bytes.U32(0x18);
    std::fill_n(header.begin() + 0x18, 4, uint8_t{0});
    if (dataChecksum != bytes.U32(0x1C) ||
        DwgPageChecksum(dataChecksum, header) != headerChecksum) {
        reason = section.name + " has a page whose checksum does not hold";
        return nullptr;
    }
    const bool last = place.size() < section.maxPageSize;
    if (section.compressed) {
        return std::make_unique<CompressedPage>(
            section.name, compressed, place,
            last ? DwgLz77Overflow::kStop : DwgLz77Overflow::kRefuse);
    }
    if (compressedSize > section.maxPageSize) {
        reason = section.name + " has a page larger than its section's pages";
        return nullptr;
    }
    const std::size_t copied = std::min<std::size_t>(compressedSize, place.size());
    std::copy_n(compressed.begin(), copied, place.begin());
    return std::make_unique<DwgSectionPages::CopiedPage>(copied);
}

// Checks the section's description and its pages' places in the section,
// and prepares its pages to be read as they are needed.
bool AssembleSection(std::span<const uint8_t> file, const std::shared_ptr<const PageMap>& pages,
                     SectionDescription section, DwgSectionPages& out,
                     std::string& reason) {
    if (section.encrypted == 1) {
        reason = section.name + " is encrypted";
        return false;
    }
    if (section.maxPageSize == 0 || section.maxPageSize > kDwgMaxPageData) {
        reason = section.name + " declares an impossible page size";
        return false;
    }
    // What the pages can hold: each a different page, each no more than
    // its compressed bytes can give, plus a few pages of zeros left out.
    uint64_t stored = 0;
    std::vector<uint32_t> numbers;
    numbers.reserve(section.pages.size());
    for (const PageRef& ref : section.pages) {
        numbers.push_back(ref.number);
    }
    if (DwgListsTwice(std::move(numbers))) {
        reason = section.name + " lists a page twice";
        return false;
    }
    for (const PageRef& ref : section.pages) {
        if (pages->Find(ref.number) == nullptr) {
            reason = section.name + " names a page the section page map does not list";
            return false;
        }
        const uint64_t compressed = std::min<uint64_t>(ref.compressedSize, file.size());
        stored += std::min<uint64_t>(
            section.maxPageSize, section.compressed ? DwgLz77MaxOutput(compressed) : compressed);
    }
    if (section.size > stored + kDwgMaxOmittedPages * section.maxPageSize) {
        reason = section.name + " declares more data than its pages hold";
        return false;
    }
    std::vector<DwgSectionPages::Page> places;
    for (const PageRef& ref : section.pages) {
        if (ref.start > section.size) {
            reason = section.name + " has a page past the section's size";
            return false;
        }
        places.push_back({ref.start, std::min<uint64_t>(section.maxPageSize, section.size - ref.start)});
    }
    // Omitted pages stay zero.
    auto description = std::make_shared<const SectionDescription>(std::move(section));
    out = DwgSectionPages(static_cast<std::size_t>(section.size), std::move(places),
                          [file, pages, description](std::size_t index, std::span<uint8_t> place,
                                                     std::string& why) {
                              return OpenDataPage(file, *pages, *description,
                                                  description->pages[index], place, why);
                          });
    return true;
}

}  // namespace

bool ReadDwgR2004Sections(std::span<const uint8_t> file, DwgAssembledSections& sections,
                          std::string& reason) {
    FileHeader header;
    auto pages = std::make_shared<PageMap>();
    std::vector<SectionDescription> map;
    if (!ReadFileHeader(file, header, reason) || !ReadPageMap(file, header, *pages, reason) ||
        !ReadSectionMap(file, header, *pages, map, reason)) {
        return false;
    }
    for (std::size_t i = 0; i < kDwgPagedSectionNames.size(); ++i) {
        const auto found =
            std::find_if(map.begin(), map.end(), [&](const SectionDescription& section) {
                return section.name == kDwgPagedSectionNames[i];
            });
        if (found == map.end()) {
            reason = "the section map has no " + std::string(kDwgPagedSectionNames[i]);
            return false;
        }
        if (!AssembleSection(file, pages, std::move(*found), sections[i], reason)) {
            return false;
        }
    }
    return true;
}

}  // namespace draftsrc
