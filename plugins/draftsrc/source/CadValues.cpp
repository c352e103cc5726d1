/*
 * Computes the text and numeric values of one feature's fields from its entity record, with every
 * field name compared without regard to case. FeatureTextValue and FeatureNumericValue first try a
 * fixed set of names. Unknown names then fall through to attributes. For text, these are the
 * attributes that follow an insert or the tags of a DGN element. For numbers, DGN linkage names
 * are tried before tags. The helpers in the unnamed namespace each settle one field and hold no
 * state between calls: the entity name, layer, linetype, handle text, attribute lookup and linkage
 * lookup.
 */
#include "plugins/draftsrc/source/CadValues.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/draftsrc/model/DgnLinkages.h"
#include "plugins/framework/TextCompare.h"

namespace draftsrc {

namespace {

// Maps an entity kind to the name shown for it, and flat and 3D variants share one name. Polylines
// read "Polyface" when their flags have the 64 value set and "Polyline" otherwise. Complexes and
// line strings are named by their subtype. A kind not listed reads kPropertyNotFound.
const char* EntityName(const CadEntity& e) {
    switch (e.kind) {
        case kCadFlatLine:
        case kCad3DLine:
            return "Line";
        case kCadPoint:
            return "Point";
        case kCadFlatCircle:
        case kCad3DCircle:
            return "Circle";
        case kCadFlatFullEllipse:
        case kCad3DFullEllipse:
        case kCadFlatEllipticalArc:
        case kCad3DEllipticalArc:
            return "Ellipse";
        case kCadShape:
            return "Shape";
        case kCadText:
            return "Text";
        case kCadFlatArc:
        case kCad3DArc:
            return "Arc";
        case kCadFlatTrace:
        case kCad3DTrace:
            return "Trace";
        case kCadFlatSolid:
        case kCad3DSolid:
            return "Solid";
        case kCadInsert:
            return "Insert";
        case kCadSpline:
            return "Spline";
        case kCadHatch:
            return "Hatch";
        case kCadDimension:
            return "Dimension";
        case kCadLeader:
            return "Leader";
        case kCadMultiLeader:
        case kCadMultiLeaderText:
            return "MultiLeader";
        case kCadMultilineElements:
            return "MultiLine";
        case kCadAttributeDefinition:
            return "Attdef";
        case kCadBSpline:
            return "BSpline";
        case kCadBSplineSurface:
            return "BSplineSurface";
        case kCadAttribute:
            return "Attribute";
        case kCadFlatPolyline:
            // For example, flags 65 give 65 & 64 = 64, so "Polyface", while flags 1 give 0, so
            // "Polyline".
            return (EntityAs<CadFlatPolyline>(&e)->flags & 64) != 0 ? "Polyface" : "Polyline";
        case kCad3DPolyline:
            return (EntityAs<Cad3DPolyline>(&e)->flags & 64) != 0 ? "Polyface" : "Polyline";
        case kCadFlatLwPolyline:
        case kCad3DLwPolyline:
            return "Polyline";
        case kCadFlatFace:
        case kCad3DFace:
            return "3dface";
        case kCadCell:
            return "Cell";
        case kCadMText:
            return "Text Node";
        case kCadFlatMultiline:
        case kCad3DMultiline:
            return "MultiLine";
        case kCadComplex:
            // Any subtype other than the chain reads "Complex Shape".
            return EntityAs<CadComplex>(&e)->subtype == kCadComplexChain ? "Complex Chain"
                                                                         : "Complex Shape";
        case kCadFlatLineString:
        case kCad3DLineString: {
            // The flat and 3D line strings are different record types, so the subtype is read
            // through whichever one the kind names.
            const int16_t subtype = e.kind == kCadFlatLineString
                                        ? EntityAs<CadFlatLineString>(&e)->subtype
                                        : EntityAs<Cad3DLineString>(&e)->subtype;
            // Subtypes other than shape and curve, including unknown ones, read "Line String".
            return subtype == kCadLineStringShape   ? "Shape"
                   : subtype == kCadLineStringCurve ? "Curve"
                                                    : "Line String";
        }
        default:
            return kPropertyNotFound;
    }
}

// A layer index with no layer reads kPropertyNotFound. A layer whose name is null or empty reads
// as its index in decimal, so an unnamed layer 2 reads "2".
std::string LayerName(const CadDrawing& drawing, const CadGraphic& g) {
    const CadLayer* layer = drawing.Layer(g.layer);
    if (layer == nullptr) {
        return kPropertyNotFound;
    }
    if (layer->name == nullptr || *layer->name == '\0') {
        return std::to_string(g.layer);
    }
    return layer->name;
}

// A by-layer linetype is replaced by the layer's own linetype index before the lookup. The value
// -2 reads "ByBlock" without any lookup. A missing layer, a missing linetype or a linetype with a
// null name reads kPropertyNotFound.
std::string LinetypeName(const CadDrawing& drawing, const CadGraphic& g) {
    int index = g.linetype;
    if (index == kCadLinetypeByLayer) {
        const CadLayer* layer = drawing.Layer(g.layer);
        if (layer == nullptr) {
            return kPropertyNotFound;
        }
        index = layer->linetype;
    } else if (index == -2) {
        return "ByBlock";
    }
    const CadLinetype* linetype = drawing.Linetype(index);
    return linetype != nullptr && linetype->name != nullptr ? linetype->name : kPropertyNotFound;
}

// A zero handle reads as the empty string. Otherwise the handle is written in upper-case
// hexadecimal without padding, so 0x0A1B reads "A1B".
std::string HandleText(uint64_t handle) {
    if (handle == 0) {
        return {};
    }
    // Two digits per byte with one leading zero dropped is plain hexadecimal.
    char text[24];
    // 24 bytes hold the 16 digits of the largest 64-bit value plus the terminator.
    std::snprintf(text, sizeof text, "%" PRIX64, handle);
    return text;
}

// The first attribute following an insert, or DGN tag following a record,
// whose tag is the field name.
const CadAttribute* AttributeNamed(const CadDrawing& drawing, const CadEntity& feature,
                                   std::string_view field) {
    // Only the first match is kept. The lambda checks found itself because the walk over following
    // attributes visits every one of them, while the DGN loop stops as soon as found is set.
    // Features that are neither inserts nor elements of a DGN drawing yield null, and so does an
    // insert whose attributesFollow flag is clear.
    const CadAttribute* found = nullptr;
    const auto match = [&](const CadAttribute& attribute) {
        // Attributes with a null tag are passed over, and tags are compared ignoring case.
        if (found == nullptr && attribute.tag != nullptr &&
            EqualsIgnoreCase(attribute.tag, field)) {
            found = &attribute;
        }
    };
    if (const auto* insert = EntityAs<CadInsert>(&feature)) {
        if (insert->attributesFollow) {
            ForEachFollowingAttribute(&feature, match);
        }
    } else if (drawing.sourceKind == kCadSourceDgn) {
        const int count = drawing.TagCount(&feature);
        for (int i = 0; i < count && found == nullptr; ++i) {
            // Tag indexes run from 0 to count - 1, and a null tag at an index is skipped.
            if (const CadAttribute* tag = drawing.TagAt(&feature, i)) {
                match(*tag);
            }
        }
    }
    return found;
}

// Integers and reals are returned as they are. Text is parsed with strtod, which reads the leading
// number, so "2.5m" gives 2.5 and "abc" gives 0. A null text gives 0.
double AttributeNumber(const CadAttribute& attribute) {
    switch (attribute.valueKind) {
        case kCadValueInteger:
            return attribute.value.integer;
        case kCadValueReal:
            return attribute.value.real;
        default:
            return attribute.value.text != nullptr ? std::strtod(attribute.value.text, nullptr) : 0;
    }
}

// The linkage value a link or catalogue field name asks for; false when the
// name is not one of them.
bool LinkageValue(const CadEntity& feature, std::string_view field, double& value) {
    // Names in the order they are tried.
    static constexpr int32_t kKinds[] = {kDgnLinkInformix, kDgnLinkOracle, kDgnLinkDBase,
                                         kDgnLinkDmrs,     kDgnLinkOdbc,   kDgnLinkFrame,
                                         kDgnLinkUser,     kDgnLinkRis};
    // Link names are all tried before catalogue names. Within each pass, the kinds are tried in
    // kKinds order. Because the test is a prefix match, the first name that prefixes the field
    // wins.
    for (int catalogue = 0; catalogue < 2; ++catalogue) {
        for (int32_t kind : kKinds) {
            const char* name =
                catalogue != 0 ? DgnCatalogueFieldName(kind) : DgnLinkFieldName(kind);
            if (name == nullptr || !StartsWithIgnoreCase(field, name)) {
                continue;
            }
            // The rest of the field after the matched name picks the occurrence of that linkage
            // kind, counted from 0. strtol skips leading blanks and reads an empty rest as 0. So
            // "MsLink-ODBC" picks the first ODBC linkage and "MsLink-ODBC 1" picks the second.
            const std::string rest(field.substr(std::strlen(name)));
            const long wanted = std::strtol(rest.c_str(), nullptr, 10);
            const CadExtraData* extra = GraphicOf(&feature)->extra;
            const int count = DgnLinkageCount(extra);
            long seen = 0;
            // Reset so that an occurrence the feature lacks reads 0, not the caller's earlier
            // value.
            value = 0;
            for (int i = 0; i < count; ++i) {
                const DgnLinkage linkage = DgnLinkageAt(extra, i);
                // seen is increased only for linkages of this kind, since && skips the increment
                // otherwise. A negative wanted never matches.
                if (linkage.kind == kind && seen++ == wanted) {
                    // A catalogue field gives the linkage's entity number and a link field gives
                    // its link number. For {ODBC, 7, 1001}, the catalogue field gives 7 and the
                    // link field gives 1001.
                    value = catalogue != 0 ? linkage.entity : linkage.link;
                    break;
                }
            }
            // True once the name matches, even when no linkage was found. This keeps the caller
            // from falling back to tags for a linkage field name.
            return true;
        }
    }
    return false;
}

}  // namespace

// Reals use "%f", which always gives six decimals, so 2.75 reads "2.750000". A null text reads "".
std::string AttributeValueText(const CadAttribute& attribute) {
    char text[64];
    switch (attribute.valueKind) {
        case kCadValueInteger:
            std::snprintf(text, sizeof text, "%d", attribute.value.integer);
            return text;
        case kCadValueReal:
            std::snprintf(text, sizeof text, "%f", attribute.value.real);
            return text;
        default:
            return attribute.value.text != nullptr ? attribute.value.text : "";
    }
}

long TruncatedInteger(double value) {
    constexpr double kLimit = 9.2e18;
    // NaN, the infinities and any value at or beyond ±9.2e18 read 0. Other values are cut towards
    // zero, so -3.9 gives -3.
    return std::isfinite(value) && value > -kLimit && value < kLimit ? static_cast<long>(value) : 0;
}

std::string TrimmedNumberText(double value) {
    // 512 bytes hold "%f" of the largest double, whose whole-number part alone has 309 digits.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string text = buffer;
    // Only text with a '.' is trimmed, so the zeros of a whole number are never stripped. For
    // example, 3.0 prints "3.000000", becomes "3." and ends as "3", and -0.125 ends as "-0.125".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::string FeatureTextValue(const CadDrawing& drawing, const CadEntity* feature,
                             std::string_view field) {
    // A null feature, or one GraphicOf maps to null, reads kPropertyNotFound. The text fields
    // named here are Layer, Entity, Linetype, Style, Handle and Text, and any other name is looked
    // up as an attribute tag.
    const CadGraphic* g = GraphicOf(feature);
    if (g == nullptr) {
        return kPropertyNotFound;
    }
    if (EqualsIgnoreCase(field, "Layer")) {
        return LayerName(drawing, *g);
    }
    if (EqualsIgnoreCase(field, "Entity")) {
        return EntityName(*g);
    }
    if (EqualsIgnoreCase(field, "Linetype")) {
        return LinetypeName(drawing, *g);
    }
    if (EqualsIgnoreCase(field, "Style")) {
        // Style is read only for text records. Other entities read "", and a text whose style
        // index has no named style reads kPropertyNotFound.
        const auto* text = EntityAs<CadTextRecord>(g);
        if (text == nullptr) {
            return {};
        }
        const CadTextStyle* style = drawing.TextStyle(text->textStyle);
        return style != nullptr && style->name != nullptr ? style->name : kPropertyNotFound;
    }
    if (EqualsIgnoreCase(field, "Handle")) {
        return HandleText(g->handle);
    }
    if (EqualsIgnoreCase(field, "Text")) {
        switch (g->kind) {
            case kCadShape:
                return EntityAs<CadShapeRecord>(g)->name;
            case kCadInsert:
            // A dimension is read through the CadInsert layout to give its block's name. A missing
            // block or a null block name gives "".
            case kCadDimension: {
                const CadBlock* block = drawing.Block(EntityAs<CadInsert>(g)->block);
                return block != nullptr && block->name != nullptr ? block->name : "";
            }
            case kCadAttribute:
            case kCadAttributeDefinition:
                return AttributeValueText(*EntityAs<CadAttribute>(g));
            case kCadText:
                return EntityAs<CadTextRecord>(g)->text;
            case kCadMText:
            case kCadMultiLeaderText:
                return EntityAs<CadMText>(g)->text;
            case kCadHatch:
                return EntityAs<CadPathSet>(g)->name;
            case kCadCell:
                return EntityAs<CadCell>(g)->name;
            default:
                return {};
        }
    }
    // Any other field name is taken as an attribute or tag name. A feature with no such attribute
    // reads "".
    const CadAttribute* attribute = AttributeNamed(drawing, *g, field);
    if (attribute == nullptr) {
        return {};
    }
    // An insert's attribute is rendered whatever its value kind.
    if (g->kind != kCadInsert && attribute->valueKind != kCadValueText) {
        return {};  // a DGN tag gives text only when it holds text
    }
    return AttributeValueText(*attribute);
}

double FeatureNumericValue(const CadDrawing& drawing, const CadEntity* feature,
                           std::string_view field) {
    // A null feature reads 0. The fixed numeric names come first. Other names are answered only
    // for inserts or for elements of DGN drawings.
    const CadGraphic* g = GraphicOf(feature);
    if (g == nullptr) {
        return 0;
    }
    if (EqualsIgnoreCase(field, "Elevation")) {
        return g->elevation;
    }
    if (EqualsIgnoreCase(field, "Level")) {
        // Level is the raw layer index.
        return g->layer;
    }
    if (EqualsIgnoreCase(field, "Thickness")) {
        return g->thickness;
    }
    if (EqualsIgnoreCase(field, "Linewidth")) {
        // Only the two polyline records carry a default width, and every other entity reads 0.
        if (const auto* flat = EntityAs<CadFlatPolyline>(g)) {
            return flat->defaultWidth;
        }
        if (const auto* solid = EntityAs<Cad3DPolyline>(g)) {
            return solid->defaultWidth;
        }
        return 0;
    }
    if (EqualsIgnoreCase(field, "Color")) {
        // A by-layer colour takes the absolute value of the layer's colour, so a layer colour of
        // -5 gives 5. A missing layer gives 0, and a by-block colour also gives 0.
        if (g->colour == kCadColourByLayer) {
            const CadLayer* layer = drawing.Layer(g->layer);
            return layer != nullptr ? std::abs(layer->colour) : 0;
        }
        return g->colour == kCadColourByBlock ? 0 : g->colour;
    }
    if (EqualsIgnoreCase(field, "LineId")) {
        // The raw linetype index, which may be the by-layer value or -2, is returned unresolved.
        return g->linetype;
    }
    if (EqualsIgnoreCase(field, "FontId")) {
        const auto* text = EntityAs<CadTextRecord>(g);
        return text != nullptr ? text->textStyle : 0;
    }
    if (g->kind != kCadInsert && drawing.sourceKind != kCadSourceDgn) {
        return 0;
    }
    double value = 0;
    // Linkage names are tried first for DGN elements other than inserts. A matched linkage name
    // returns its value, even 0, without looking at tags.
    if (g->kind != kCadInsert && LinkageValue(*g, field, value)) {
        return value;
    }
    const CadAttribute* attribute = AttributeNamed(drawing, *g, field);
    // The tag or attribute value is converted by AttributeNumber. A missing attribute reads 0.
    return attribute != nullptr ? AttributeNumber(*attribute) : 0;
}

}  // namespace draftsrc
