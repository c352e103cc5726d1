/*
 * Turns a spatial search method into SQL text on two expressions, g and s. Every known method
 * becomes the && bounding-box test, followed by a PostGIS predicate when the method has one; an
 * unknown method gives nothing, which callers use to validate methods. When truth is false, the
 * condition is negated.
 */
#include "platform/kovaclient/SpatialFilter.h"

#include "platform/kovaclient/KovaClient.h"

namespace kova {

std::optional<std::string> spatialCondition(int method, const std::string& g, const std::string& s,
                                            bool truth) {
    auto call = [&](const char* f, const std::string& a, const std::string& b) {
        return std::string(f) + "(" + a + ", " + b + ")";
    };
    std::string exact;
    switch (method) {
        case KV_SM_ENVELOPE:
        case KV_SM_ENVELOPE_INDEX:
            break;
        case KV_SM_COMMON_POINT:
        case KV_SM_POINT_OR_CROSS:
        case KV_SM_EDGE_OR_AREA:
        case KV_SM_AREA_INTERSECT:
            exact = call("ST_Intersects", g, s);
            break;
        case KV_SM_LINE_CROSS:
            exact = call("ST_Crosses", g, s);
            break;
        case KV_SM_COMMON_LINE:
            // A one-dimensional meeting of interiors or boundaries (cells II, IB, BI, BB).
            exact = call("ST_Relate", g, s) + " ~ '^(1|.1|...1|....1)'";
            break;
        case KV_SM_AREA_NO_EDGE:
            // The interiors must intersect; boundaries are not involved.
            exact = "ST_Relate(" + g + ", " + s + ", 'T********')";
            break;
        case KV_SM_CONTAINED_BY:
            exact = call("ST_CoveredBy", g, s);
            break;
        case KV_SM_CONTAINING:
            exact = call("ST_Covers", g, s);
            break;
        case KV_SM_CONTAINED_BY_NO_EDGE:
            // The arguments are swapped: the search shape must properly contain the feature.
            exact = call("ST_ContainsProperly", s, g);
            break;
        case KV_SM_CONTAINING_NO_EDGE:
            exact = call("ST_ContainsProperly", g, s);
            break;
        case KV_SM_POINT_IN_POLYGON:
            exact = call("ST_Covers", g, s);
            break;
        case KV_SM_CENTROID_IN_POLYGON:
            exact = call("ST_Covers", s, "ST_Centroid(" + g + ")");
            break;
        case KV_SM_IDENTICAL:
            exact = call("ST_Equals", g, s);
            break;
        default:
            return std::nullopt;
    }
    // Every relation above implies overlapping bounding boxes, so && may go first and
    // let the spatial index do the coarse work.
    std::string condition = "(" + g + " && " + s + (exact.empty() ? "" : " AND " + exact) + ")";
    // A NULL result becomes false before NOT, so rows whose condition is NULL are selected by the
    // negated form.
    return truth ? condition : "NOT COALESCE(" + condition + ", false)";
}

}  // namespace kova
