#include "plugins/draftsrc/source/CadFieldList.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plugins/draftsrc/model/DgnLinkages.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadValues.h"

namespace draftsrc {

// The fields every table of one shape type has, and where each name is.
struct StandardFieldList {
    std::vector<ETableField> fields;
    std::unordered_map<std::string, int> byName;  // by the lower-case name
};

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

ETableField Text(const char* name, long length) {
    return ETableField(name, eFieldTypeFixedText, length, 0, 0);
}

ETableField Integer(const char* name, long length = 11) {
    return ETableField(name, eFieldTypeInteger, length, 0, 0);
}

ETableField Real(const std::string& name) {
    return ETableField(name, eFieldTypeDouble, 18, 18, 5);
}

EFieldTypeEnum ShapeFieldType(int32_t featureKind) {
    switch (featureKind) {
        case kCadPoints:
            return eFieldTypeShapePoint;
        case kCadAreas:
            return eFieldTypeShapePolygon;
        default:
            return eFieldTypeShapeLine;
    }
}

// Whether the whole text reads as a number, and that number.
bool ReadsAsNumber(const std::string& text, double& number) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(number);
}

StandardFieldList MakeStandardFields(EFieldTypeEnum shapeType, bool dgnFields) {
    StandardFieldList list;
    auto add = [&list](ETableField field) {
        list.byName.emplace(LowerCase(field.m_name), static_cast<int>(list.fields.size()));
        list.fields.push_back(std::move(field));
    };
    add(ETableField("FeatureId", eFieldTypeInteger, 10, 10, 0));
    add(ETableField("Shape", shapeType, 5, 0, 0));
    add(Text("Entity", 14));
    if (!dgnFields) {
        add(Text("Handle", 16));
    }
    add(Text("Layer", 32));
    if (dgnFields) {
        add(Integer("Level"));
    }
    add(Real("Elevation"));
    if (!dgnFields) {
        add(Real("Thickness"));
    }
    add(Integer("Color"));
    add(Text("Linetype", 32));
    add(Real("Linewidth"));
    add(Text("Style", 32));
    add(Text("Text", 256));
    if (dgnFields) {
        add(Integer("LineId"));
        add(Integer("FontId"));
    }
    return list;
}

// Made once for the process: every table starts from the list of its shape
// type, points, lines or polygons.
const StandardFieldList& StandardFields(EFieldTypeEnum shapeType, bool dgnFields) {
    static const std::array<StandardFieldList, 6> lists = [] {
        std::array<StandardFieldList, 6> made;
        for (int i = 0; i < 6; ++i) {
            made[static_cast<std::size_t>(i)] = MakeStandardFields(
                static_cast<EFieldTypeEnum>(eFieldTypeShapePoint + i / 2), i % 2 == 1);
        }
        return made;
    }();
    return lists[static_cast<std::size_t>((shapeType - eFieldTypeShapePoint) * 2 +
                                          (dgnFields ? 1 : 0))];
}

}  // namespace

void CadFieldList::AddStandardFields(int32_t featureKind, bool dgnFields) {
    Clear();
    standard_ = &StandardFields(ShapeFieldType(featureKind), dgnFields);
    fields_ = standard_->fields;
}

void CadFieldList::AddLinkageFields(const CadExtraData* extra) {
    std::array<int, 9> position{};
    const int count = DgnLinkageCount(extra);
    for (int i = 0; i < count; ++i) {
        const int32_t kind = DgnLinkageAt(extra, i).kind;
        const char* link = DgnLinkFieldName(kind);
        const char* catalogue = DgnCatalogueFieldName(kind);
        if (link == nullptr || catalogue == nullptr) {
            continue;
        }
        int& made = linkageFieldPairs_[static_cast<std::size_t>(kind)];
        int& at = position[static_cast<std::size_t>(kind)];
        if (made == 0) {
            Add(Integer(link, 10));
            Add(Integer(catalogue, 6));
            made = at = 1;
        } else if (at == made) {
            char linkName[64];
            char catalogueName[64];
            std::snprintf(linkName, sizeof linkName, "%s %d", link, made);
            std::snprintf(catalogueName, sizeof catalogueName, "%s %d", catalogue, made);
            Add(Integer(linkName, 10));
            Add(Integer(catalogueName, 6));
            ++made;
            ++at;
        } else {
            ++at;
        }
    }
}

void CadFieldList::AddAttributeField(const CadAttribute& attribute) {
    const std::string tag = attribute.tag != nullptr ? attribute.tag : "";
    int index = Find(tag);
    if (index >= 0 && static_cast<std::size_t>(index) < StandardCount()) {
        return;  // a tag named like a standard field reads as that field
    }
    if (index < 0) {
        if (tag.empty()) {
            return;
        }
        Add(attribute.valueKind == kCadValueReal ? Real(tag) : Integer(tag.c_str()));
        index = static_cast<int>(fields_.size()) - 1;
    }
    ETableField& field = fields_[static_cast<std::size_t>(index)];
    const std::string value = AttributeValueText(attribute);
    if (attribute.valueKind == kCadValueText && field.m_type != eFieldTypeFixedText) {
        double number = 0;
        if (!ReadsAsNumber(value, number)) {
            field.m_type = eFieldTypeFixedText;
            field.m_length = static_cast<long>(value.size()) + 1;
            field.m_precision = static_cast<int>(value.size()) + 1;
        } else if (number != std::floor(number)) {
            field.m_type = eFieldTypeDouble;
        }
    }
    if (field.m_type == eFieldTypeDouble) {
        field.m_length = 18;
        field.m_precision = 18;
        field.m_scale = 5;
    } else if (field.m_type == eFieldTypeInteger) {
        field.m_length = 11;
        field.m_precision = 0;
    } else if (field.m_type == eFieldTypeFixedText &&
               field.m_length < static_cast<long>(value.size()) + 1) {
        field.m_length = static_cast<long>(value.size()) + 1;
    }
}

int CadFieldList::Find(const std::string& name) const {
    const std::string key = LowerCase(name);
    if (standard_ != nullptr) {
        if (const auto found = standard_->byName.find(key); found != standard_->byName.end()) {
            return found->second;
        }
    }
    const auto found = extraByName_.find(key);
    return found != extraByName_.end() ? found->second : -1;
}

void CadFieldList::Clear() {
    fields_.clear();
    extraByName_.clear();
    standard_ = nullptr;
    linkageFieldPairs_ = {};
}

std::size_t CadFieldList::StandardCount() const {
    return standard_ != nullptr ? standard_->fields.size() : 0;
}

void CadFieldList::Add(ETableField field) {
    // The standard fields come first, so a name they hold stays theirs.
    extraByName_.emplace(LowerCase(field.m_name), static_cast<int>(fields_.size()));
    fields_.push_back(std::move(field));
}

}  // namespace draftsrc
