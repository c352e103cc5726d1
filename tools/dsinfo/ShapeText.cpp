/*
 * Converts framework shapes to well-known text and GeoJSON, and parses either form back into a
 * shape through OGR. For output, Describe reduces a shape to a type name, a WKT body and GeoJSON
 * coordinates, which ShapeToWkt and ShapeToGeoJson wrap. Polygon parts are stored flat, so they
 * are regrouped into outer rings and holes by containment. For input, OGR parses the text, and
 * ShapeFromOgr with AppendParts copies its point lists into parts of a new shape. Single and multi
 * geometries of the same dimension map to one shape class.
 */
#include "tools/dsinfo/ShapeText.h"

#include <ogr_api.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "plugins/framework/Shapes.h"

namespace {

using Ring = std::vector<EVertex>;
// A polygon: its outer ring first, then its holes.
using RingGroup = std::vector<Ring>;

// %.15g keeps up to 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20". In GeoJSON,
// non-finite values become null; WKT prints them as snprintf does, such as "nan".
std::string Number(double value, bool json = false) {
    if (json && !std::isfinite(value))
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// Copies each part out of the shape's shared point array, using its start offset and size.
std::vector<Ring> Parts(const EMultiShape& shape) {
    std::vector<Ring> parts;
    for (long part = 0; part < shape.GetNumParts(); ++part) {
        auto begin = shape.GetPoints().begin() + shape.GetPartStart(part);
        parts.emplace_back(begin, begin + shape.GetPartSize(part));
    }
    return parts;
}

// Even-odd ray test: flips `inside` for each edge that a ray from p toward +x crosses. An edge
// counts only when it straddles p's y, which also keeps the division from being by zero. Points
// exactly on an edge may fall either way.
bool RingContains(const Ring& ring, const EVertex& p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            inside = !inside;
    }
    return inside;
}

// Shoelace formula, taken as absolute so that orientation does not matter; the closing repeat of
// the first point adds a zero-length edge. For example, a closed unit square gives 1.
double Area(const Ring& ring) {
    double twice = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += (ring[j].x + ring[i].x) * (ring[j].y - ring[i].y);
    return std::fabs(twice) / 2;
}

// Rings inside an odd number of others are holes of the smallest outer ring
// holding them; ring orientation is not relied on.
std::vector<RingGroup> GroupRings(const EMultiShape& shape) {
    // Rings of fewer than three points are dropped and open rings are closed, so the ring tests
    // below never see an empty ring.
    std::vector<Ring> rings;
    for (Ring& ring : Parts(shape)) {
        if (ring.size() < 3)
            continue;
        if (!(ring.front() == ring.back()))
            ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    std::vector<std::vector<std::size_t>> holders(rings.size());
    // Only each ring's first vertex is tested against the other rings, so rings are taken not to
    // cross one another.
    for (std::size_t i = 0; i < rings.size(); ++i) {
        for (std::size_t j = 0; j < rings.size(); ++j) {
            if (i != j && RingContains(rings[j], rings[i].front()))
                holders[i].push_back(j);
        }
    }
    std::vector<RingGroup> groups;
    std::vector<std::size_t> groupOfRing(rings.size(), SIZE_MAX);
    // An even holder count, zero included, marks an outer ring, so an island inside a hole (two
    // holders) starts its own polygon.
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (holders[i].size() % 2 == 0) {
            groupOfRing[i] = groups.size();
            groups.push_back({rings[i]});
        }
    }
    // Each hole joins the smallest outer ring that holds it. For example, a ring inside outer A
    // (area 100), A's hole H and island B (area 20) has three holders and goes to B. A hole with
    // no outer holder is dropped.
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (holders[i].size() % 2 == 0)
            continue;
        std::size_t best = SIZE_MAX;
        for (std::size_t j : holders[i]) {
            if (groupOfRing[j] != SIZE_MAX &&
                (best == SIZE_MAX || Area(rings[j]) < Area(rings[best])))
                best = j;
        }
        if (best != SIZE_MAX)
            groups[groupOfRing[best]].push_back(rings[i]);
    }
    return groups;
}

// Writes points as "x y, x y" (WKT) or "[x,y],[x,y]" (GeoJSON).
std::string Coordinates(const Ring& points, bool json) {
    std::string text;
    for (const EVertex& p : points) {
        if (!text.empty())
            text += json ? "," : ", ";
        text += json ? "[" + Number(p.x, true) + "," + Number(p.y, true) + "]"
                     : Number(p.x) + " " + Number(p.y);
    }
    return text;
}

template <class Item, class Write>
std::string Join(const std::vector<Item>& items, const char* separator, Write write) {
    std::string text;
    for (const Item& item : items) {
        if (!text.empty())
            text += separator;
        text += write(item);
    }
    return text;
}

// Each ring is written as "(0 0, 1 0, 1 1, 0 0)" in WKT or as "[[0,0],[1,0],[1,1],[0,0]]" in
// GeoJSON.
std::string RingsText(const RingGroup& group, bool json) {
    return Join(group, json ? "," : ", ", [json](const Ring& ring) {
        return (json ? "[" : "(") + Coordinates(ring, json) + (json ? "]" : ")");
    });
}

// The geometry as (type, WKT body, GeoJSON coordinates); empty type for none.
struct Geometry {
    std::string type;
    std::string wkt;
    std::string json;
};

// An empty shape or an unhandled shape type gives an empty type, which both public writers turn
// into no geometry.
Geometry Describe(const EShape& shape) {
    if (shape.IsEmpty())
        return {};
    switch (shape.GetShapeType()) {
        case EShape::kPoint: {
            const auto& single = static_cast<const EPoint&>(shape);
            const Ring point{{single.x, single.y}};
            return {"Point", "(" + Coordinates(point, false) + ")", Coordinates(point, true)};
        }
        case EShape::kMultiPoint: {
            const auto& points = static_cast<const EMultiShape&>(shape).GetPoints();
            // WKT puts each point in its own parentheses, as "((1 2), (3 4))", while GeoJSON gives
            // "[[1,2],[3,4]]".
            return {"MultiPoint",
                    "(" +
                        Join(points, ", ",
                             [](const EVertex& p) { return "(" + Coordinates({p}, false) + ")"; }) +
                        ")",
                    "[" + Coordinates(points, true) + "]"};
        }
        case 2:
        case EShape::kLine: {
            std::vector<Ring> parts = Parts(static_cast<const EMultiShape&>(shape));
            // A single part is written as a LineString; more parts are written as a
            // MultiLineString.
            if (parts.size() == 1)
                return {"LineString", "(" + Coordinates(parts[0], false) + ")",
                        "[" + Coordinates(parts[0], true) + "]"};
            return {"MultiLineString", "(" + RingsText(parts, false) + ")",
                    "[" + RingsText(parts, true) + "]"};
        }
        case EShape::kPolygon: {
            std::vector<RingGroup> groups = GroupRings(static_cast<const EMultiShape&>(shape));
            // Happens when every ring was too short or was a hole with no outer ring.
            if (groups.empty())
                return {};
            if (groups.size() == 1)
                return {"Polygon", "(" + RingsText(groups[0], false) + ")",
                        "[" + RingsText(groups[0], true) + "]"};
            return {"MultiPolygon",
                    "(" +
                        Join(groups, ", ",
                             [](const RingGroup& g) { return "(" + RingsText(g, false) + ")"; }) +
                        ")",
                    "[" + Join(groups, ",", [](const RingGroup& g) {
                        return "[" + RingsText(g, true) + "]";
                    }) + "]"};
        }
        case EShape::kRectangle: {
            const auto& r = static_cast<const ERectangle&>(shape);
            // A rectangle becomes a closed five-point polygon that runs from its minimum corner
            // through (maxX, minY).
            RingGroup ring{{{r.minX, r.minY},
                            {r.maxX, r.minY},
                            {r.maxX, r.maxY},
                            {r.minX, r.maxY},
                            {r.minX, r.minY}}};
            return {"Polygon", "(" + RingsText(ring, false) + ")",
                    "[" + RingsText(ring, true) + "]"};
        }
        default:
            return {};
    }
}

}  // namespace

std::string ShapeToWkt(const EShape& shape) {
    Geometry geometry = Describe(shape);
    if (geometry.type.empty())
        return {};
    std::string type = geometry.type;
    // Upper-cases the shared type name, so "MultiPolygon" is written as "MULTIPOLYGON (...)".
    for (char& c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return type + " " + geometry.wkt;
}

std::string ShapeToGeoJson(const EShape& shape) {
    Geometry geometry = Describe(shape);
    if (geometry.type.empty())
        return "null";
    return "{\"type\":\"" + geometry.type + "\",\"coordinates\":" + geometry.json + "}";
}

namespace {

// Frees the OGR geometry on every return path of ShapeFromText.
struct OgrGeometryDeleter {
    void operator()(OGRGeometryH geometry) const { OGR_G_DestroyGeometry(geometry); }
};
using OgrGeometry = std::unique_ptr<std::remove_pointer_t<OGRGeometryH>, OgrGeometryDeleter>;

// Appends the points of a point, a line string or a ring as one part.
void AppendPart(OGRGeometryH geometry, EMultiShape& shape) {
    // The part is added first, then its z values are written into the shape's z array from
    // `start`, the point count before this part.
    const bool hasZ = OGR_G_Is3D(geometry);
    const long start = shape.GetNumPoints();
    std::vector<EVertex> points;
    for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
        points.push_back({OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i)});
    shape.AddPart(points);
    if (hasZ) {
        shape.SetHasZ(true);
        for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
            shape.GetZ()[static_cast<std::size_t>(start + i)] = OGR_G_GetZ(geometry, i);
    }
}

// Every line string or ring under `geometry`, each as a part.
void AppendParts(OGRGeometryH geometry, EMultiShape& shape) {
    // Points, line strings and rings have no children and become one part each. Polygons and
    // multi-geometries recurse, so outer rings and holes alike become flat parts in OGR's order.
    const int children = OGR_G_GetGeometryCount(geometry);
    if (children == 0) {
        AppendPart(geometry, shape);
        return;
    }
    for (int i = 0; i < children; ++i)
        AppendParts(OGR_G_GetGeometryRef(geometry, i), shape);
}

std::unique_ptr<EShape> ShapeFromOgr(OGRGeometryH geometry) {
    // An empty geometry gives a nil shape rather than null, so empty input is not an error.
    if (OGR_G_IsEmpty(geometry))
        return std::make_unique<ENilShape>();
    std::unique_ptr<EMultiShape> shape;
    // wkbFlatten drops the Z and M flags, so 3D types reach the same cases.
    switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
        case wkbPoint: {
            auto point = std::make_unique<EPoint>(OGR_G_GetX(geometry, 0), OGR_G_GetY(geometry, 0));
            if (OGR_G_Is3D(geometry))
                point->z = OGR_G_GetZ(geometry, 0);
            return point;
        }
        case wkbMultiPoint:
            shape = std::make_unique<EMultiPoint>();
            break;
        case wkbLineString:
        case wkbMultiLineString:
            shape = std::make_unique<ELine>();
            break;
        case wkbPolygon:
        case wkbMultiPolygon:
            shape = std::make_unique<EPolygon>();
            break;
        default:
            // Other types, such as geometry collections, answer null, and ShapeFromText reports
            // them by OGR's type name.
            return nullptr;
    }
    AppendParts(geometry, *shape);
    return shape;
}

}  // namespace

std::unique_ptr<EShape> ShapeFromText(const std::string& text, std::string& error) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    OGRGeometryH parsed = nullptr;
    // Text whose first non-blank character is "{" goes to the GeoJSON parser; everything else,
    // blank text included, goes to the WKT parser.
    if (first != std::string::npos && text[first] == '{') {
        parsed = OGR_G_CreateGeometryFromJson(text.c_str());
    } else {
        char* wkt = const_cast<char*>(text.c_str());  // OGR only reads it
        if (OGR_G_CreateFromWkt(&wkt, nullptr, &parsed) != OGRERR_NONE)
            parsed = nullptr;
    }
    // Owns the parsed geometry from here on; the shape returned holds copies of its coordinates.
    OgrGeometry geometry(parsed);
    if (!geometry) {
        error = "not a well-known text or GeoJSON geometry";
        return nullptr;
    }
    std::unique_ptr<EShape> shape = ShapeFromOgr(geometry.get());
    if (!shape)
        error = std::string("geometries of type ") +
                OGRGeometryTypeToName(OGR_G_GetGeometryType(geometry.get())) + " are not supported";
    return shape;
}
