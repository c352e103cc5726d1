#include "plugins/draftsrc/dgn/DgnReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "plugins/draftsrc/dgn/DgnBSpline.h"
#include "plugins/draftsrc/dgn/DgnDesign.h"
#include "plugins/draftsrc/dgn/DgnElement.h"
#include "plugins/draftsrc/dgn/DgnElementConverter.h"
#include "plugins/draftsrc/dgn/DgnLinkageReader.h"
#include "plugins/draftsrc/dgn/DgnTags.h"
#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadFileBytes.h"
#include "plugins/draftsrc/model/CadPathSets.h"

namespace draftsrc {

namespace {

// Elements longer than the element buffer (1028 words) are skipped whole.
constexpr std::size_t kElementBufferBytes = 2 * 1028;
// Cells and complexes nested deeper than this are passed over.
constexpr int kMaxNesting = 32;
constexpr int kLevelCount = 64;
constexpr std::size_t kColourTableBytes = 768;
constexpr int kLevelNameLevel = 6;
constexpr int kTagSetLevel = 24;
constexpr int kColourTableLevel = 1;
constexpr std::size_t kLevelNameEntryBytes = 104;
// Points one B-spline may be traced into.
constexpr std::size_t kMaxBSplinePoints = std::size_t{1} << 16;

constexpr const char* kLinetypeNames[] = {
    "Solid",      "Dotted",       "Medium-Dashed",   "LongDashed",
    "Dot-dashed", "Short-dashed", "Dash Double-dot", "Long dash-short dash",
};

constexpr const char* kTextStyleNames[] = {
    "Standard",         "Working",       "Fancy",         "Engineering",
    "Compressed",       "Iges1001",      "Iges1002",      "Iges1003",
    "Italics",          "Greek",         "Iso_fontleft",  "Iso_fontright",
    "Intl_engineering", "Architectural", "Block_outline", "Low_res_filled",
    "Uppercase",        "Font060",
};

uint16_t WordAt(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// One read of one design: its position, the design's settings and what tags
// and level names need until the end. Nothing is shared between reads.
class DgnFileReader {
  public:
    DgnFileReader(const unsigned char* data, std::size_t size, CadDrawing& drawing,
                  const CadReadOptions& options)
        : data_(data),
          size_(size),
          drawing_(drawing),
          converter_(design_, drawing.arena),
          curvePoints_(size) {
        drawing.readWhole = options.whole;
    }

    void Read();

  private:
    // Reads the next element and converts it; record is its record or null.
    // False once the design ends: its end marker, a short read, or damage
    // that stops the read.
    bool Next(CadEntity*& record, CadPoint3& anchor);
    // The element of length bytes at the position, read past; none when the
    // file ends inside it (the read ends) or when it is longer than the
    // element buffer (it is skipped).
    std::optional<DgnElement> Fetch(std::size_t length);
    // Passes over an element that is not converted.
    void SkipTo(std::size_t offset);

    CadEntity* ConvertGraphic(const DgnElement& element, CadPoint3& anchor);
    bool ReadCell(std::size_t start, std::size_t length, CadEntity*& record, CadPoint3& anchor);
    CadEntity* ReadComplex(const DgnElement& element, CadPoint3& anchor);
    bool ReadBSpline(std::size_t length, CadEntity*& record, CadPoint3& anchor);
    CadEntity* PlaceTag(const DgnElement& element);
    void Complete(CadGraphic& record, const DgnElement& element, const DgnElementLinks& links);
    DgnElementLinks LinksOf(const DgnElement& element);

    void ReadControlBlock(const DgnElement& element);
    void ReadApplication(const DgnElement& element);
    void ReadLevelNames(const DgnElement& element);
    void ReadLevelSymbology(const DgnElement& element);
    void ReadColourTable(const DgnElement& element);

    void BuildTables();
    void Append(CadEntity* record, const CadPoint3& anchor);
    void Finish();

    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ended_ = false;

    CadDrawing& drawing_;
    DgnDesign design_;
    DgnElementConverter converter_;
    bool controlBlockPending_ = true;
    int cellDepth_ = 0;
    int nesting_ = 0;
    CadPoint3 reference_;           // of the last converted element
    uint32_t lastAssociation_ = 0;  // 0 for none
    std::array<bool, kLevelCount> levelNamed_{};
    // Points that tracing B-splines may still add.
    CadCurveBudget curvePoints_;

    DgnTagSets tagSets_;
    struct PendingTag {
        CadAttribute* record;
        uint32_t setId;
        uint16_t number;
    };
    std::vector<PendingTag> pendingTags_;

    // The top-level list, and its first record of each association
    // identifier with the point tags attached to it are placed from.
    CadEntity* last_ = nullptr;
    struct Target {
        CadEntity* record;
        CadPoint3 anchor;
    };
    std::unordered_map<uint32_t, Target> targets_;
};

void DgnFileReader::Read() {
    BuildTables();
    CadEntity* record = nullptr;
    CadPoint3 anchor;
    while (Next(record, anchor)) {
        if (record != nullptr) {
            Append(record, anchor);
        }
    }
    Finish();
}

void DgnFileReader::BuildTables() {
    for (const char* name : kLinetypeNames) {
        drawing_.linetypes.push_back({name, 0});
    }
    for (const char* name : kTextStyleNames) {
        drawing_.textStyles.push_back({name, 0});
    }
    drawing_.layers.assign(kLevelCount, CadLayer{"", 0, 7, 0});
}

bool DgnFileReader::Next(CadEntity*& record, CadPoint3& anchor) {
    record = nullptr;
    if (ended_ || position_ > size_ || size_ - position_ < 4) {
        ended_ = true;
        return false;
    }
    const unsigned char* header = data_ + position_;
    if (WordAt(header) == kDgnEndOfDesign) {
        ended_ = true;
        return false;
    }
    const std::size_t start = position_;
    const std::size_t length = 4 + 2 * std::size_t{WordAt(header + 2)};
    const DgnElement peek(header, 4);
    if (peek.Deleted()) {
        SkipTo(start + length);
        return true;
    }
    switch (peek.Type()) {
        case kDgnCell:
            return ReadCell(start, length, record, anchor);
        case kDgnBSplineCurveHeader:
        case kDgnBSplineSurfaceHeader:
            if (drawing_.readWhole) {
                return ReadBSpline(length, record, anchor);
            }
            SkipTo(start + length);
            return true;
        case kDgnSharedCellDefinition: {
            // Passed over with its components.
            if (size_ - start < kDgnComplexHeaderBytes) {
                ended_ = true;
                return false;
            }
            SkipTo(start + kDgnComplexHeaderBytes + 2 * std::size_t{WordAt(header + 36)});
            return true;
        }
        case kDgnControlBlock:
        case kDgnApplication: {
            const bool wanted = peek.Type() == kDgnControlBlock ? controlBlockPending_
                                                                : peek.Level() == kLevelNameLevel ||
                                                                      peek.Level() == kTagSetLevel;
            if (!wanted) {
                SkipTo(start + length);
                return true;
            }
            const std::optional<DgnElement> element = Fetch(length);
            if (element && peek.Type() == kDgnControlBlock) {
                ReadControlBlock(*element);
            } else if (element) {
                ReadApplication(*element);
            }
            return !ended_;
        }
        case kDgnLine:
        case kDgnLineString:
        case kDgnGroupData:
        case kDgnShape:
        case kDgnLevelSymbology:
        case kDgnCurve:
        case kDgnComplexChain:
        case kDgnComplexShape:
        case kDgnEllipse:
        case kDgnArc:
        case kDgnText:
        case kDgnMultiline:
        case kDgnTag: {
            const std::optional<DgnElement> element = Fetch(length);
            if (element) {
                record = ConvertGraphic(*element, anchor);
            }
            return !ended_ || record != nullptr;
        }
        default:
            // Any components of a complex element of these types follow as
            // elements of their own.
            SkipTo(start + length);
            return true;
    }
}

std::optional<DgnElement> DgnFileReader::Fetch(std::size_t length) {
    if (length > kElementBufferBytes) {
        SkipTo(position_ + length);
        return std::nullopt;
    }
    if (size_ - position_ < length) {
        ended_ = true;
        return std::nullopt;
    }
    const DgnElement element(data_ + position_, length);
    position_ += length;
    return element;
}

void DgnFileReader::SkipTo(std::size_t offset) {
    position_ = offset;
    lastAssociation_ = 0;
}

CadEntity* DgnFileReader::ConvertGraphic(const DgnElement& element, CadPoint3& anchor) {
    switch (element.Type()) {
        case kDgnGroupData:
            if (element.Level() == kColourTableLevel) {
                ReadColourTable(element);
            }
            return nullptr;
        case kDgnLevelSymbology:
            ReadLevelSymbology(element);
            return nullptr;
        default:
            break;
    }
    // Construction, dimension and the other classes above 1 are no drawing.
    if (element.Class() > 1) {
        return nullptr;
    }
    if (element.Type() == kDgnTag) {
        return PlaceTag(element);
    }
    if (element.Type() == kDgnComplexChain || element.Type() == kDgnComplexShape) {
        return ReadComplex(element, anchor);
    }
    const DgnElementLinks links = LinksOf(element);
    CadGraphic* record = converter_.Convert(element, reference_);
    Complete(*record, element, links);
    anchor = reference_;
    return record;
}

DgnElementLinks DgnFileReader::LinksOf(const DgnElement& element) {
    // Components of cells carry no linkages of their own.
    if (cellDepth_ > 0 || !DgnTypeCarriesLinkages(element.Type())) {
        return {};
    }
    DgnElementLinks links = ReadDgnLinkages(element);
    if (links.hasAssociation) {
        lastAssociation_ = links.association;
    }
    return links;
}

void DgnFileReader::Complete(CadGraphic& record, const DgnElement& element,
                             const DgnElementLinks& links) {
    const uint16_t symbology = element.Symbology();
    record.colour = static_cast<int16_t>(symbology >> 8);
    record.layer = static_cast<int16_t>(element.Level());
    record.linetype = static_cast<int16_t>(symbology & 0x07);
    record.thickness = 0;
    record.handle = links.hasAssociation ? links.association : 0;
    record.extra = StoreDgnLinkages(drawing_.arena, links.linkages);
}

bool DgnFileReader::ReadCell(std::size_t start, std::size_t length, CadEntity*& record,
                             CadPoint3& anchor) {
    if (size_ - start < kDgnComplexHeaderBytes) {
        ended_ = true;
        return false;
    }
    const DgnElement head(data_ + start, kDgnComplexHeaderBytes);
    const std::size_t total = head.Word(36);
    // The total length counts the header's own words after it, then the components.
    if (length <= kDgnComplexHeaderBytes || total <= (length - kDgnComplexHeaderBytes) / 2) {
        SkipTo(start + length);  // a cell without components
        return true;
    }
    const std::size_t end = start + kDgnComplexHeaderBytes + 2 * total;
    if (end > size_) {
        ended_ = true;  // the cell claims more than the file holds
        return false;
    }
    const std::optional<DgnElement> element = Fetch(length);
    if (!element) {
        return !ended_;
    }
    if (nesting_ >= kMaxNesting) {
        SkipTo(end);
        return true;
    }
    if (element->Class() > 1) {
        return true;  // its components follow as elements of their own
    }
    const DgnElementLinks links = LinksOf(*element);
    CadPoint3 origin;
    CadCell* cell = converter_.CellHeader(*element, origin);
    Complete(*cell, *element, links);

    ++cellDepth_;
    ++nesting_;
    CadEntity** tail = &cell->firstComponent;
    CadEntity* component = nullptr;
    CadPoint3 componentAnchor;
    while (position_ < end && Next(component, componentAnchor)) {
        if (component != nullptr) {
            *tail = component;
            tail = &component->next;
        }
    }
    --cellDepth_;
    --nesting_;

    reference_ = origin;
    anchor = origin;
    record = cell;
    return true;
}

CadEntity* DgnFileReader::ReadComplex(const DgnElement& element, CadPoint3& anchor) {
    if (nesting_ >= kMaxNesting) {
        return nullptr;  // its components follow as elements of their own
    }
    const DgnElementLinks links = LinksOf(element);
    auto* complex = drawing_.arena.New<CadComplex>();
    complex->kind = kCadComplex;
    complex->subtype = element.Type() == kDgnComplexShape ? kCadComplexShape : kCadComplexChain;
    Complete(*complex, element, links);

    // Tags find a complex at its first component.
    anchor = {};
    ++nesting_;
    CadEntity** tail = &complex->firstComponent;
    const int count = element.Word(38);
    for (int i = 0; i < count; ++i) {
        CadEntity* component = nullptr;
        CadPoint3 componentAnchor;
        if (!Next(component, componentAnchor)) {
            break;
        }
        if (component != nullptr) {
            if (complex->firstComponent == nullptr) {
                anchor = componentAnchor;
            }
            *tail = component;
            tail = &component->next;
        }
    }
    --nesting_;
    return complex;
}

// The header, then its poles, knots, weights and boundaries as the elements
// that follow it.
bool DgnFileReader::ReadBSpline(std::size_t length, CadEntity*& record, CadPoint3& anchor) {
    const std::optional<DgnElement> header = Fetch(length);
    if (!header) {
        return !ended_;
    }
    DgnBSplineBuilder spline(*header);
    while (!ended_ && position_ <= size_ && size_ - position_ >= 4) {
        const DgnElement peek(data_ + position_, 4);
        if (peek.Word(0) == kDgnEndOfDesign || peek.Deleted() ||
            !IsDgnBSplineComponent(peek.Type())) {
            break;
        }
        const std::optional<DgnElement> component =
            Fetch(4 + 2 * std::size_t{peek.WordsToFollow()});
        if (component && component->Type() == kDgnBSplinePole) {
            spline.AddPoles(converter_.Vertices(*component));
        } else if (component) {
            spline.AddValues(*component);
        }
    }
    if (header->Class() > 1) {
        return !ended_;
    }
    const DgnElementLinks links = LinksOf(*header);
    std::vector<CadPoint3> points;
    std::vector<int32_t> partStarts;
    const std::size_t room =
        static_cast<std::size_t>(std::min<uint64_t>(kMaxBSplinePoints, curvePoints_.Room()));
    spline.Trace(room, points, partStarts);
    curvePoints_.Spend(points.size());
    if (points.empty()) {
        return !ended_;
    }
    CadPathSet* paths = NewCadPathSet(drawing_.arena,
                                      spline.IsSurface() ? kCadBSplineSurface : kCadBSpline,
                                      points, partStarts);
    Complete(*paths, *header, links);
    paths->flags = spline.Closed() ? 1 : 0;
    paths->elevation = points.front().z;
    reference_ = points.front();
    anchor = reference_;
    record = paths;
    return true;
}

CadEntity* DgnFileReader::PlaceTag(const DgnElement& element) {
    DgnTag tag = ReadDgnTag(element, design_, drawing_.arena);
    Complete(tag.record, element, {});
    const CadPoint2 offset = tag.record.position;

    CadEntity* after = nullptr;  // the element the tag goes after, unless it is the last one read
    CadPoint3 base = reference_;
    if (tag.target != lastAssociation_) {
        const auto found = tag.target != 0 ? targets_.find(tag.target) : targets_.end();
        if (found == targets_.end()) {
            return nullptr;  // nothing to attach it to
        }
        after = found->second.record;
        base = found->second.anchor;
        base.z = GraphicOf(after) != nullptr ? GraphicOf(after)->elevation : 0;
    }
    auto* record = drawing_.arena.New<CadAttribute>();
    *record = tag.record;
    record->position = {base.x + offset.x, base.y + offset.y};
    record->alignment = record->position;
    record->elevation = base.z;
    if (const DgnTagDefinition* definition = tagSets_.Find(tag.setId, tag.number)) {
        NameDgnTag(*record, *definition);
    } else {
        pendingTags_.push_back({record, tag.setId, tag.number});
    }
    if (after == nullptr) {
        return record;
    }
    record->next = after->next;
    after->next = record;
    if (last_ == after) {
        last_ = record;
    }
    return nullptr;
}

void DgnFileReader::ReadControlBlock(const DgnElement& element) {
    controlBlockPending_ = false;
    design_.threeDimensional = (element.Byte(0) & 0x40) != 0;
    const double subunits = element.Int32(1112);
    const double unitsPerSubunit = element.Int32(1116);
    design_.scale = subunits * unitsPerSubunit;
    if (!(design_.scale >= 1)) {
        design_.scale = 1;
    }
    design_.origin = {element.Real(1240), element.Real(1248), element.Real(1256)};
}

void DgnFileReader::ReadApplication(const DgnElement& element) {
    if (element.Level() == kLevelNameLevel) {
        ReadLevelNames(element);
    } else {
        tagSets_.Read(element, design_, drawing_.arena);
    }
}

void DgnFileReader::ReadLevelNames(const DgnElement& element) {
    const int count = element.Word(40);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 42 + kLevelNameEntryBytes * static_cast<std::size_t>(i);
        if (at + 2 > element.Size()) {
            break;
        }
        const int level = element.Word(at);
        if (level < 1 || level >= kLevelCount || levelNamed_[level]) {
            continue;
        }
        std::string_view name = element.Characters(at + 2, kLevelNameEntryBytes - 2);
        name = name.substr(0, name.find('\0'));
        drawing_.layers[level].name = drawing_.arena.CopyString(design_.Utf8(name));
        levelNamed_[level] = true;
    }
}

void DgnFileReader::ReadLevelSymbology(const DgnElement& element) {
    for (int level = 0; level < kLevelCount; ++level) {
        const uint16_t symbology = element.Word(28 + 2 * static_cast<std::size_t>(level));
        drawing_.layers[level].colour = symbology >> 8;
        drawing_.layers[level].linetype = symbology & 0x07;
    }
}

void DgnFileReader::ReadColourTable(const DgnElement& element) {
    auto* table = drawing_.arena.NewArray<unsigned char>(kColourTableBytes);
    for (std::size_t i = 0; i < kColourTableBytes; ++i) {
        table[i] = element.Byte(38 + i);
    }
    drawing_.colourTable = table;
}

void DgnFileReader::Append(CadEntity* record, const CadPoint3& anchor) {
    if (drawing_.firstEntity == nullptr) {
        drawing_.firstEntity = record;
    } else {
        last_->next = record;
    }
    last_ = record;
    const CadGraphic* graphic = GraphicOf(record);
    if (graphic != nullptr && graphic->handle != 0) {
        targets_.try_emplace(static_cast<uint32_t>(graphic->handle), Target{record, anchor});
    }
}

void DgnFileReader::Finish() {
    for (const PendingTag& pending : pendingTags_) {
        if (const DgnTagDefinition* definition = tagSets_.Find(pending.setId, pending.number)) {
            NameDgnTag(*pending.record, *definition);
        } else {
            MarkDgnTagUndefined(*pending.record);
        }
    }
    drawing_.sourceKind = kCadSourceDgn;
    drawing_.threeDimensional = design_.threeDimensional;
}

}  // namespace

bool IsDgnFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char header[4];
    const bool read = ::read(fd, header, sizeof header) == sizeof header;
    ::close(fd);
    const DgnElement element(header, sizeof header);
    return read && element.Type() == kDgnControlBlock && element.WordsToFollow() == 766;
}

std::unique_ptr<CadDrawing> ReadDgnDrawing(const std::string& path,
                                           const CadReadOptions& options) {
    const std::optional<CadFileBytes> bytes = ReadCadFileBytes(path);
    if (!bytes) {
        return nullptr;
    }
    return ReadDgnDrawingFromMemory(bytes->data.get(), bytes->size, options);
}

std::unique_ptr<CadDrawing> ReadDgnDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     const CadReadOptions& options) {
    auto drawing = std::make_unique<CadDrawing>();
    DgnFileReader(data, size, *drawing, options).Read();
    return drawing;
}

}  // namespace draftsrc
