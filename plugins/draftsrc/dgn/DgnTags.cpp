#include "plugins/draftsrc/dgn/DgnTags.h"

#include <cmath>

#include "plugins/draftsrc/dgn/DgnNumbers.h"

namespace draftsrc {

namespace {

enum DgnTagType : uint16_t { kTagString = 1, kTagInteger = 3, kTagReal = 4 };

constexpr double kTextHeightFactor = 0.006;

// Reads the values of a definition one after another; any read past the
// element's end stops the walk.
class DefinitionCursor {
  public:
    DefinitionCursor(const DgnElement& element, std::size_t at) : element_(element), at_(at) {}

    bool Good() const { return at_ <= element_.Size(); }
    std::string_view String() {
        const std::string_view text = element_.TerminatedString(at_);
        at_ += text.size() + 1;
        return text;
    }
    uint16_t Word() {
        const uint16_t value = element_.Word(at_);
        at_ += 2;
        return value;
    }
    void Skip(std::size_t bytes) { at_ += bytes; }

  private:
    const DgnElement& element_;
    std::size_t at_;
};

// The alignments of justification codes 0 to 14; other codes are left on the
// baseline.
void HorizontalAndVertical(int justification, int16_t& horizontal, int16_t& vertical) {
    static constexpr int16_t kHorizontal[15] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 2, 2};
    static constexpr int16_t kVertical[15] = {3, 2, 1, 1, 1, 1, 3, 2, 1, 1, 1, 1, 3, 2, 1};
    const bool known = justification >= 0 && justification <= 14;
    horizontal = known ? kHorizontal[justification] : 0;
    vertical = known ? kVertical[justification] : 1;
}

}  // namespace

void DgnTagSets::Read(const DgnElement& element, const DgnDesign& design, DrawingArena& arena) {
    Set set;
    set.size = element.Word(44);
    const std::size_t attributes = 2 * (16 + static_cast<std::size_t>(element.AttributeIndex()));
    set.id = static_cast<uint32_t>(element.PlainInt32(attributes + 4));
    const std::string_view setName = element.TerminatedString(48);
    // The set's name is followed by one pad byte.
    DefinitionCursor cursor(element, 48 + setName.size() + 2);
    for (int i = 0; i < set.size; ++i) {
        DgnTagDefinition tag;
        const std::string_view name = cursor.String();
        tag.number = cursor.Word();
        cursor.String();  // the prompt
        const uint16_t type = cursor.Word();
        cursor.Skip(5);
        if (!cursor.Good()) {
            break;
        }
        tag.name = arena.CopyString(design.Utf8(name));
        tag.type = static_cast<int16_t>(type);
        set.tags.push_back(tag);
        // The default value; an unknown type hides where the next tag starts.
        if (type == kTagString) {
            cursor.String();
        } else if (type == kTagInteger) {
            cursor.Skip(4);
        } else if (type == kTagReal) {
            cursor.Skip(8);
        } else {
            set.tags.back().type = kTagInteger;
            break;
        }
    }
    sets_.push_back(std::move(set));
}

const DgnTagDefinition* DgnTagSets::Find(uint32_t setId, int number) const {
    for (const Set& set : sets_) {
        if (set.id != setId) {
            continue;
        }
        if (number < 1 || number > set.size) {
            return nullptr;
        }
        // A later definition of the same number replaces an earlier one.
        for (auto tag = set.tags.rbegin(); tag != set.tags.rend(); ++tag) {
            if (tag->number == number) {
                return &*tag;
            }
        }
        return nullptr;
    }
    return nullptr;
}

DgnTag ReadDgnTag(const DgnElement& element, const DgnDesign& design, DrawingArena& arena) {
    DgnTag tag;
    tag.setId = static_cast<uint32_t>(element.PlainInt32(68));
    tag.target = static_cast<uint32_t>(element.PlainInt32(44));
    tag.number = element.Word(72);

    CadAttribute& record = tag.record;
    record.kind = kCadAttribute;
    record.height = design.Length(element.PlainInt32(112)) * kTextHeightFactor;
    record.rotation = DgnAngle(element.PlainInt32(116));
    HorizontalAndVertical(element.Byte(145), record.horizontalJustification,
                          record.verticalJustification);
    switch (element.Word(74)) {
        case kTagString:
            record.value.text = arena.CopyString(design.Utf8(element.TerminatedString(154)));
            record.valueKind = kCadValueText;
            break;
        case kTagInteger:
            record.value.integer = element.PlainInt32(154);
            record.valueKind = kCadValueInteger;
            break;
        case kTagReal:
            record.value.real = element.Real(154);
            record.valueKind = kCadValueReal;
            break;
        default:
            record.value.integer = 0;
            record.valueKind = kCadValueInteger;
            break;
    }

    CadPoint2 position{design.Length(element.PlainInt32(56)),
                       design.Length(element.PlainInt32(60))};
    // Top and middle alignments are brought down to the baseline.
    const double down = record.verticalJustification == 3   ? record.height
                        : record.verticalJustification == 2 ? record.height / 2
                                                            : 0;
    position.x += down * std::sin(record.rotation);
    position.y -= down * std::cos(record.rotation);
    record.verticalJustification = 1;
    record.position = position;
    record.alignment = position;
    return tag;
}

void NameDgnTag(CadAttribute& record, const DgnTagDefinition& definition) {
    record.tag = definition.name;
    record.flags = definition.type;
}

void MarkDgnTagUndefined(CadAttribute& record) {
    record.tag = "No Tag";
    record.valueKind = kCadValueInteger;
    record.value.integer = 0;
}

}  // namespace draftsrc
