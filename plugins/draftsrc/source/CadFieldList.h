#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/framework/TableField.h"

// The fields of a CAD table in the order they were registered: the standard
// fields first (FeatureId is field 0 and Shape field 1), then the linkage,
// attribute and tag fields the features bring.

namespace draftsrc {

struct StandardFieldList;

class CadFieldList {
  public:
    // Starts the list with the standard fields. DGN drawings have Level,
    // LineId and FontId in place of Handle and Thickness.
    void AddStandardFields(int32_t featureKind, bool dgnFields);

    // Gives the feature's DGN linkages fields: the n-th linkage of a kind on
    // one feature needs the kind's n-th pair of fields, made the first time
    // some feature carries that many.
    void AddLinkageFields(const CadExtraData* extra);

    // Adds or retypes the field named after the attribute's tag so that it
    // can hold the attribute's value.
    void AddAttributeField(const CadAttribute& attribute);

    const std::vector<ETableField>& Fields() const { return fields_; }
    // Index of the field (case-insensitive), or -1.
    int Find(const std::string& name) const;
    void Clear();

  private:
    // Adds a field after the standard ones.
    void Add(ETableField field);
    std::size_t StandardCount() const;

    std::vector<ETableField> fields_;
    // The standard fields of the table's shape type, shared by every list.
    const StandardFieldList* standard_ = nullptr;
    // The first of each name among the fields added after the standard ones,
    // by its lower-case form: drawings may carry tens of thousands of
    // attribute tags.
    std::unordered_map<std::string, int> extraByName_;
    std::array<int, 9> linkageFieldPairs_{};  // per linkage kind, pairs made so far
};

}  // namespace draftsrc
