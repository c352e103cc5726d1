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
    if (value == 0) {
        return bytes;
    }
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent);    // 0.5 <= m < 1
    const auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 56));  // hidden bit at 2^55
    const uint64_t fraction = bits & ((uint64_t{1} << 55) - 1);
    const uint16_t words[4] = {
        static_cast<uint16_t>((value < 0 ? 0x8000 : 0) | (exponent + 128) << 7 | fraction >> 48),
        static_cast<uint16_t>(fraction >> 32), static_cast<uint16_t>(fraction >> 16),
        static_cast<uint16_t>(fraction)};
    for (int i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(words[i]);
        bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
    return bytes;
}

DgnElementBuilder::DgnElementBuilder(int type, int level, std::size_t bytes) : bytes_(bytes, 0) {
    if (bytes < kHeaderBytes || bytes % 2 != 0) {
        throw std::invalid_argument("an element has an even size of at least its header");
    }
    bytes_[0] = static_cast<unsigned char>(level & 0x3F);
    bytes_[1] = static_cast<unsigned char>(type & 0x7F);
}

DgnElementBuilder& DgnElementBuilder::Byte(std::size_t offset, uint8_t value) {
    bytes_.at(offset) = value;
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Word(std::size_t offset, uint16_t value) {
    Byte(offset, static_cast<uint8_t>(value));
    return Byte(offset + 1, static_cast<uint8_t>(value >> 8));
}

DgnElementBuilder& DgnElementBuilder::Int32(std::size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    Word(offset, static_cast<uint16_t>(bits >> 16));
    return Word(offset + 2, static_cast<uint16_t>(bits));
}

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
    bytes_[1] |= 0x80;
    return *this;
}

DgnElementBuilder& DgnElementBuilder::Class(int value) {
    const uint16_t properties = static_cast<uint16_t>((bytes_[32] | bytes_[33] << 8) & ~0x0F);
    return Word(32, static_cast<uint16_t>(properties | (value & 0x0F)));
}

DgnElementBuilder& DgnElementBuilder::Symbology(int colour, int weight, int style) {
    return Word(34, static_cast<uint16_t>(colour << 8 | (weight & 0x1F) << 3 | (style & 0x07)));
}

DgnElementBuilder& DgnElementBuilder::Attributes(const std::vector<uint16_t>& words) {
    if (!hasAttributes_) {
        hasAttributes_ = true;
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
    const std::size_t wordsToFollow = bytes.size() / 2 - 2;
    bytes[2] = static_cast<unsigned char>(wordsToFollow);
    bytes[3] = static_cast<unsigned char>(wordsToFollow >> 8);
    return bytes;
}

DgnFileBuilder& DgnFileBuilder::ControlBlock(bool threeD, int32_t subunits, int32_t unitsPerSubunit,
                                             double originX, double originY, double originZ) {
    DgnElementBuilder block(9, 8, 2 * 768);
    if (threeD) {
        block.Byte(0, 0x40 | 8);
    }
    block.Int32(1112, subunits).Int32(1116, unitsPerSubunit);
    block.Real(1240, originX).Real(1248, originY).Real(1256, originZ);
    return Add(block);
}

DgnFileBuilder& DgnFileBuilder::Add(const DgnElementBuilder& element) {
    return Raw(element.Build());
}

DgnFileBuilder& DgnFileBuilder::Raw(const std::vector<unsigned char>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<unsigned char> DgnFileBuilder::Build(bool endMarker) const {
    std::vector<unsigned char> bytes = bytes_;
    if (endMarker) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    return bytes;
}

DgnElementBuilder CellHeader2D(uint16_t nameWord1, uint16_t nameWord2, int32_t x, int32_t y,
                               std::size_t componentBytes) {
    DgnElementBuilder cell(2, 0, kCellHeader2DBytes);
    const std::size_t total = (kCellHeader2DBytes - 38 + componentBytes) / 2;
    cell.Word(36, static_cast<uint16_t>(total)).Word(38, nameWord1).Word(40, nameWord2);
    return cell.Int32(84, x).Int32(88, y);
}

DgnElementBuilder Line2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int level) {
    DgnElementBuilder line(3, level, 52);
    return line.Int32(36, x1).Int32(40, y1).Int32(44, x2).Int32(48, y2);
}

}  // namespace draftsrc::test
