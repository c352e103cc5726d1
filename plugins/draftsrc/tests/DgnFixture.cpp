/*
 * Writes DGN design bytes for tests. DgnElementBuilder holds one element as a zeroed buffer, with
 * level and type in its first two bytes; offset writers fill it, and Build fills in the
 * words-to-follow and attribute index. DgnFileBuilder concatenates built elements after a control
 * block and ends with an end marker. Free helpers build 2D cells, lines and B-spline curves and
 * surfaces. BSplineShowcaseDesign uses all of these, computing each header's length from its
 * components before the components are appended.
 */
#include "plugins/draftsrc/tests/DgnFixture.h"

#include <cmath>
#include <stdexcept>

namespace draftsrc::test {

namespace {

constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kCellHeader2DBytes = 92;

}  // namespace

std::vector<unsigned char> VaxDFloat(double value) {
    std::vector<unsigned char> bytes(8, 0);
    // Zero has no normalised form, so it is returned as all eight bytes zero.
    if (value == 0) {
        return bytes;
    }
    int exponent = 0;
    // Example: 1.0 gives mantissa 0.5 and exponent 1; bits is 2^55, the hidden bit, so the
    // fraction is 0, and the first word is (1 + 128) << 7 = 0x4080.
    const double mantissa = std::frexp(std::fabs(value), &exponent);    // 0.5 <= m < 1
    const auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 56));  // hidden bit at 2^55
    const uint64_t fraction = bits & ((uint64_t{1} << 55) - 1);
    // The first word holds the sign bit, the 8-bit biased exponent at bit 7 and the top 7 fraction
    // bits; the other 48 fraction bits follow in three words.
    const uint16_t words[4] = {
        static_cast<uint16_t>((value < 0 ? 0x8000 : 0) | (exponent + 128) << 7 | fraction >> 48),
        static_cast<uint16_t>(fraction >> 32), static_cast<uint16_t>(fraction >> 16),
        static_cast<uint16_t>(fraction)};
    for (int i = 0; i < 4; ++i) {
        // Each word is stored low byte first, so 1.0 becomes 80 40 00 00 00 00 00 00.
        bytes[2 * i] = static_cast<unsigned char>(words[i]);
        bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
    return bytes;
}

DgnElementBuilder::DgnElementBuilder(int type, int level, std::size_t bytes) : bytes_(bytes, 0) {
    // The header alone is 36 bytes, and Build counts the size in 16-bit words, so an odd size
    // would be truncated.
    if (bytes < kHeaderBytes || bytes % 2 != 0) {
        throw std::invalid_argument("an element has an even size of at least its header");
    }
    // The level keeps 6 bits and the type 7, which leaves byte 1's top bit for Deleted.
    bytes_[0] = static_cast<unsigned char>(level & 0x3F);
    bytes_[1] = static_cast<unsigned char>(type & 0x7F);
}

DgnElementBuilder& DgnElementBuilder::Byte(std::size_t offset, uint8_t value) {
    bytes_.at(offset) = value;
    return *this;
}

// Byte uses at(), so any write past the current buffer throws std::out_of_range instead of growing
// it.
DgnElementBuilder& DgnElementBuilder::Word(std::size_t offset, uint16_t value) {
    Byte(offset, static_cast<uint8_t>(value));
    return Byte(offset + 1, static_cast<uint8_t>(value >> 8));
}

// Example: 0x00012345 is written as 01 00 45 23, the high word first with each word low byte
// first.
DgnElementBuilder& DgnElementBuilder::Int32(std::size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    Word(offset, static_cast<uint16_t>(bits >> 16));
    return Word(offset + 2, static_cast<uint16_t>(bits));
}

// Example: 0x00012345 is written as 45 23 01 00, the low word first.
DgnElementBuilder& DgnElementBuilder::Plain32(std::size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    Word(offset, static_cast<uint16_t>(bits));
    return Word(offset + 2, static_cast<uint16_t>(bits >> 16));
}

DgnElementBuilder& DgnElementBuilder::Real(std::size_t offset, double value) {
    const std::vector<unsigned char> bytes = VaxDFloat(value);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Byte(offset + i, bytes[i]);
    }
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Bytes(std::size_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Byte(offset + i, static_cast<uint8_t>(bytes[i]));
    }
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Deleted() {
    // Sets only the top bit of the type byte, so the type keeps its value.
    bytes_[1] |= 0x80;
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Class(int value) {
    // Only the low 4 bits of the word at 32 change, so an attribute bit set before or after this
    // call is kept.
    const uint16_t properties = static_cast<uint16_t>((bytes_[32] | bytes_[33] << 8) & ~0x0F);
    return Word(32, static_cast<uint16_t>(properties | (value & 0x0F)));
}

DgnElementBuilder& DgnElementBuilder::Symbology(int colour, int weight, int style) {
    // Example: colour 3, weight 2, style 1 give 0x0300 | 0x10 | 1 = 0x0311; weight keeps 5 bits
    // and style 3.
    return Word(34, static_cast<uint16_t>(colour << 8 | (weight & 0x1F) << 3 | (style & 0x07)));
}

DgnElementBuilder& DgnElementBuilder::Attributes(const std::vector<uint16_t>& words) {
    if (!hasAttributes_) {
        hasAttributes_ = true;
        // Done once, before the first words are appended, so the index is the element's size
        // without attributes: for a 52-byte line, 26 - 16 = 10, the value Build would give with no
        // attributes.
        Word(30, static_cast<uint16_t>(bytes_.size() / 2 - 16));
        Word(32, static_cast<uint16_t>((bytes_[32] | bytes_[33] << 8) | 0x0800));
    }
    for (uint16_t word : words) {
        bytes_.push_back(static_cast<unsigned char>(word));
        bytes_.push_back(static_cast<unsigned char>(word >> 8));
    }
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Association(int32_t id) {
    const auto bits = static_cast<uint32_t>(id);
    return Attributes(
        {0x1003, 0x7D2F, static_cast<uint16_t>(bits), static_cast<uint16_t>(bits >> 16)});
}

std::vector<unsigned char> DgnElementBuilder::Build() const {
    std::vector<unsigned char> bytes = bytes_;
    // Words-to-follow excludes the first two words: a 52-byte line gives 26 - 2 = 24.
    const std::size_t wordsToFollow = bytes.size() / 2 - 2;
    bytes[2] = static_cast<unsigned char>(wordsToFollow);
    bytes[3] = static_cast<unsigned char>(wordsToFollow >> 8);
    // With attributes the index was already set by Attributes and is left alone; a 24-word line
    // without them gets 24 - 14 = 10.
    if (!hasAttributes_ && wordsToFollow >= 14) {
        // No attribute data: its index points just past the element.
        bytes[30] = static_cast<unsigned char>(wordsToFollow - 14);
        bytes[31] = static_cast<unsigned char>((wordsToFollow - 14) >> 8);
    }
    return bytes;
}

DgnFileBuilder& DgnFileBuilder::ControlBlock(bool threeD, int32_t subunits, int32_t unitsPerSubunit,
                                             double originX, double originY, double originZ) {
    DgnElementBuilder block(9, 8, 2 * 768);
    if (threeD) {
        // Keeps level 8 from the constructor and adds bit 0x40 to byte 0 for a 3D design.
        block.Byte(0, 0x40 | 8);
    }
    block.Int32(1112, subunits).Int32(1116, unitsPerSubunit);
    block.Real(1240, originX).Real(1248, originY).Real(1256, originZ);
    return Add(block);
}

DgnFileBuilder& DgnFileBuilder::Add(const DgnElementBuilder& element) {
    return Raw(element.Build());
}

DgnFileBuilder& DgnFileBuilder::Add(const std::vector<DgnElementBuilder>& elements) {
    for (const DgnElementBuilder& element : elements) {
        Add(element);
    }
    return *this;
}

DgnFileBuilder& DgnFileBuilder::Raw(const std::vector<unsigned char>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<unsigned char> DgnFileBuilder::Build(bool endMarker) const {
    std::vector<unsigned char> bytes = bytes_;
    if (endMarker) {
        // 0xFF 0xFF is appended after all elements; Build(false) leaves it off.
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    return bytes;
}

DgnElementBuilder CellHeader2D(uint16_t nameWord1, uint16_t nameWord2, int32_t x, int32_t y,
                               std::size_t componentBytes) {
    DgnElementBuilder cell(2, 0, kCellHeader2DBytes);
    // Counts the header's words after offset 38 plus the components: 52 component bytes give (54 +
    // 52) / 2 = 53.
    const std::size_t total = (kCellHeader2DBytes - 38 + componentBytes) / 2;
    cell.Word(36, static_cast<uint16_t>(total)).Word(38, nameWord1).Word(40, nameWord2);
    return cell.Int32(84, x).Int32(88, y);
}

DgnElementBuilder Line2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int level) {
    DgnElementBuilder line(3, level, 52);
    return line.Int32(36, x1).Int32(40, y1).Int32(44, x2).Int32(48, y2);
}

namespace {

DgnElementBuilder Poles2D(const std::vector<std::pair<int32_t, int32_t>>& poles, int level) {
    // Each pole takes 8 bytes after a count word at 36: seven poles make a 94-byte element.
    DgnElementBuilder element(21, level, 38 + 8 * poles.size());
    element.Word(36, static_cast<uint16_t>(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i) {
        element.Int32(38 + 8 * i, poles[i].first).Int32(42 + 8 * i, poles[i].second);
    }
    return element;
}

// The header's 32-bit count of the words after it that belong to the
// B-spline: its own words after the count, then its components.
void SetDescriptionWords(DgnElementBuilder& header, std::size_t headerBytes,
                         const std::vector<DgnElementBuilder>& components) {
    // For a 46-byte curve header this is 3 words; the wave's 94-byte pole element adds 47, giving
    // 50.
    std::size_t words = (headerBytes - 40) / 2;
    for (const DgnElementBuilder& component : components) {
        words += component.Build().size() / 2;
    }
    header.Int32(36, static_cast<int32_t>(words));
}

}  // namespace

DgnElementBuilder BSplineValues(int type, const std::vector<double>& values, int level) {
    DgnElementBuilder element(type, level, 36 + 4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Fractions are scaled to 2147483647 and rounded: 0.5 becomes 1073741824.
        element.Int32(36 + 4 * i, static_cast<int32_t>(std::lround(values[i] * 2147483647.0)));
    }
    return element;
}

std::vector<DgnElementBuilder> BSplineCurve2D(const BSplineCurveParts& curve) {
    constexpr std::size_t kHeaderBytes = 46;
    DgnElementBuilder header(27, curve.level, kHeaderBytes);
    // The order goes in the low bits of the flag byte: order 4 gives 0x12, the rational order-3
    // circle 0x51 and the closed order-3 curve 0x91.
    const int flags =
        (curve.order - 2) | 0x10 | (curve.weights.empty() ? 0 : 0x40) | (curve.closed ? 0x80 : 0);
    header.Byte(40, static_cast<uint8_t>(flags))
        .Word(42, static_cast<uint16_t>(curve.poles.size()))
        .Word(44, static_cast<uint16_t>(curve.innerKnots.size()));
    std::vector<DgnElementBuilder> components{Poles2D(curve.poles, curve.level)};
    if (!curve.innerKnots.empty()) {
        components.push_back(BSplineValues(26, curve.innerKnots, curve.level));
    }
    if (!curve.weights.empty()) {
        components.push_back(BSplineValues(28, curve.weights, curve.level));
    }
    SetDescriptionWords(header, kHeaderBytes, components);
    // The header goes first only after its length is set, since SetDescriptionWords counts the
    // components alone.
    components.insert(components.begin(), header);
    return components;
}

std::vector<DgnElementBuilder> BSplineSurface2D(
    int orderU, int orderV, const std::vector<std::vector<std::pair<int32_t, int32_t>>>& rows) {
    constexpr std::size_t kHeaderBytes = 58;
    DgnElementBuilder header(24, 1, kHeaderBytes);
    // The pole count per row is taken from the first row and is 0 when there are no rows; the
    // level is always 1.
    header.Byte(40, static_cast<uint8_t>((orderU - 2) | 0x10))
        .Word(42, static_cast<uint16_t>(rows.empty() ? 0 : rows[0].size()))
        .Byte(48, static_cast<uint8_t>(orderV - 2))
        .Word(50, static_cast<uint16_t>(rows.size()));
    std::vector<DgnElementBuilder> components;
    for (const auto& row : rows) {
        components.push_back(Poles2D(row, 1));
    }
    SetDescriptionWords(header, kHeaderBytes, components);
    components.insert(components.begin(), header);
    return components;
}

std::vector<unsigned char> BSplineShowcaseDesign() {
    using Poles = std::vector<std::pair<int32_t, int32_t>>;
    // sqrt(0.5) is the weight of each quarter's middle pole, between the unit weights at the
    // quarter's ends.
    const double half = std::sqrt(0.5);
    BSplineCurveParts wave{4,
                           {{0, 0},
                            {10000, 20000},
                            {20000, -20000},
                            {30000, 20000},
                            {40000, -20000},
                            {50000, 20000},
                            {60000, 0}}};
    wave.level = 2;
    // A full circle of radius 10 about (80, 0): four rational quarters.
    BSplineCurveParts circle{3,
                             {{90000, 0},
                              {90000, 10000},
                              {80000, 10000},
                              {70000, 10000},
                              {70000, 0},
                              {70000, -10000},
                              {80000, -10000},
                              {90000, -10000},
                              {90000, 0}},
                             {0.25, 0.25, 0.5, 0.5, 0.75, 0.75},
                             {1, half, 1, half, 1, half, 1, half, 1}};
    circle.level = 3;
    BSplineCurveParts rounded{3, {{0, 30000}, {20000, 30000}, {20000, 50000}, {0, 50000}}};
    rounded.closed = true;
    BSplineCurveParts knotted{4,
                              {{30000, 30000},
                               {35000, 50000},
                               {45000, 50000},
                               {50000, 30000},
                               {55000, 40000},
                               {60000, 30000}},
                              {0.2, 0.7}};
    const std::vector<DgnElementBuilder> surface =
        BSplineSurface2D(3, 3,
                         {Poles{{70000, 30000}, {80000, 34000}, {90000, 30000}},
                          Poles{{68000, 40000}, {80000, 40000}, {92000, 40000}},
                          Poles{{70000, 50000}, {80000, 46000}, {90000, 50000}}});
    // A chain of a line, a half circle of radius 5 about (15, -35) and a line.
    DgnElementBuilder chain(12, 4, 44);
    DgnElementBuilder arc(16, 4, 80);
    // The control block gives 10 × 100 = 1000 units of resolution per master unit, so radii 5000
    // and centre (15000, -35000) are the radius 5 about (15, -35) in the comment.
    arc.Int32(36, 180 * 360000).Int32(40, 180 * 360000).Real(44, 5000).Real(52, 5000);
    arc.Real(64, 15000).Real(72, -35000);
    const std::vector<DgnElementBuilder> links = {Line2D(0, -35000, 10000, -35000, 4), arc,
                                                  Line2D(20000, -35000, 30000, -35000, 4)};
    std::size_t linkBytes = 0;
    for (const DgnElementBuilder& link : links) {
        linkBytes += link.Build().size();
    }
    // The links are 52 + 80 + 52 = 184 bytes, so the length is (6 + 184) / 2 = 95; 3 matches the
    // number of elements added after the header.
    chain.Word(36, static_cast<uint16_t>((44 - 38 + linkBytes) / 2)).Word(38, 3);
    DgnElementBuilder shape(14, 5, 44);
    const std::vector<DgnElementBuilder> sides = {Line2D(40000, -40000, 60000, -40000, 5),
                                                  Line2D(60000, -40000, 50000, -25000, 5),
                                                  Line2D(50000, -25000, 40000, -40000, 5)};
    // Three 52-byte sides give (6 + 156) / 2 = 81.
    shape.Word(36, static_cast<uint16_t>((44 - 38 + 3 * 52) / 2)).Word(38, 3);
    // A cell named "S" at (80, -35) holding a small wave.
    const std::vector<DgnElementBuilder> inCell =
        BSplineCurve2D({4, {{72000, -35000}, {76000, -28000}, {84000, -42000}, {88000, -35000}}});
    std::size_t cellBytes = 0;
    for (const DgnElementBuilder& element : inCell) {
        cellBytes += element.Build().size();
    }
    // Every header here is added just before its components, in the order its length was computed
    // for: the chain before links, the shape before sides, the cell before inCell, whose 116 bytes
    // give the cell length (54 + 116) / 2 = 85.
    return DgnFileBuilder()
        .ControlBlock(false, 10, 100)
        .Add(BSplineCurve2D(wave))
        .Add(BSplineCurve2D(circle))
        .Add(BSplineCurve2D(rounded))
        .Add(BSplineCurve2D(knotted))
        .Add(surface)
        .Add(chain)
        .Add(links)
        .Add(shape)
        .Add(sides)
        .Add(CellHeader2D(19 * 1600, 0, 80000, -35000, cellBytes))
        .Add(inCell)
        .Add(Line2D(0, -50000, 90000, -50000, 6))
        .Build();
}

}  // namespace draftsrc::test
