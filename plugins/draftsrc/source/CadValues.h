#pragma once

#include <string>
#include <string_view>

#include "plugins/draftsrc/model/CadDrawing.h"

// The field values of one feature, computed from its entity record: texts
// such as the entity or layer name, numbers such as the colour, and the
// values of DGN linkages, attributes and tags. Field names are compared
// without regard to case.

namespace draftsrc {

inline constexpr const char kPropertyNotFound[] = "Property Not Found";

// A null feature reads "Property Not Found".
std::string FeatureTextValue(const CadDrawing& drawing, const CadEntity* feature,
                             std::string_view field);
// A null feature reads 0.
double FeatureNumericValue(const CadDrawing& drawing, const CadEntity* feature,
                           std::string_view field);

// An attribute's value as text: the text, "%d" of an integer, "%f" of a real.
std::string AttributeValueText(const CadAttribute& attribute);
// "%f" without trailing zeros and then without a trailing ".".
std::string TrimmedNumberText(double value);

// The number truncated towards zero; 0 for what no integer can hold.
long TruncatedInteger(double value);

// The attribute records that follow an insert.
template <class Visit>
void ForEachFollowingAttribute(const CadEntity* insert, Visit visit) {
    for (const CadEntity* e = insert->next; e != nullptr && e->kind == kCadAttribute; e = e->next) {
        visit(*static_cast<const CadAttribute*>(e));
    }
}

}  // namespace draftsrc
