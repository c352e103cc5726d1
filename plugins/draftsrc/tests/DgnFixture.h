#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// Writes small design files for the DGN reader's tests, byte by byte, so a
// test states the layout it relies on.

namespace draftsrc::test {

// The eight bytes of a VAX D-floating number.
std::vector<unsigned char> VaxDFloat(double value);

class DgnElementBuilder {
  public:
    // An element of the given size in bytes (even, at least the 36-byte header).
    DgnElementBuilder(int type, int level, std::size_t bytes);

    DgnElementBuilder& Byte(std::size_t offset, uint8_t value);
    DgnElementBuilder& Word(std::size_t offset, uint16_t value);
    // High word first, as coordinates are stored.
    DgnElementBuilder& Int32(std::size_t offset, int32_t value);
    DgnElementBuilder& Plain32(std::size_t offset, int32_t value);
    DgnElementBuilder& Real(std::size_t offset, double value);
    DgnElementBuilder& Bytes(std::size_t offset, std::string_view bytes);

    DgnElementBuilder& Deleted();
    DgnElementBuilder& Class(int value);
    DgnElementBuilder& Symbology(int colour, int weight, int style);
    // Appends words to the attribute data (and sets the attribute bit).
    DgnElementBuilder& Attributes(const std::vector<uint16_t>& words);
    // An association identifier linkage.
    DgnElementBuilder& Association(int32_t id);

    // The element with its words-to-follow filled in.
    std::vector<unsigned char> Build() const;

  private:
    std::vector<unsigned char> bytes_;
    bool hasAttributes_ = false;
};

class DgnFileBuilder {
  public:
    // The design control block: 3D flag, subunits per master unit, units of
    // resolution per subunit and the global origin.
    DgnFileBuilder& ControlBlock(bool threeD, int32_t subunits = 1, int32_t unitsPerSubunit = 1,
                                 double originX = 0, double originY = 0, double originZ = 0);
    DgnFileBuilder& Add(const DgnElementBuilder& element);
    DgnFileBuilder& Add(const std::vector<DgnElementBuilder>& elements);
    DgnFileBuilder& Raw(const std::vector<unsigned char>& bytes);

    // The design, ended by the end-of-design word unless told otherwise.
    std::vector<unsigned char> Build(bool endMarker = true) const;

  private:
    std::vector<unsigned char> bytes_;
};

// A 2D cell header with its name words, origin and total length counting
// componentBytes of components; its components are added after it.
DgnElementBuilder CellHeader2D(uint16_t nameWord1, uint16_t nameWord2, int32_t x, int32_t y,
                               std::size_t componentBytes);
// A 2D line from (x1, y1) to (x2, y2).
DgnElementBuilder Line2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int level = 1);

// A 2D B-spline curve: its header (type 27) and its components, poles
// (type 21), inner knots (type 26) when there are any and weights (type 28,
// rational then) when there are any; knots and weights are fractions of 1.
struct BSplineCurveParts {
    using Poles = std::vector<std::pair<int32_t, int32_t>>;
    BSplineCurveParts(int order, Poles poles, std::vector<double> innerKnots = {},
                      std::vector<double> weights = {})
        : order(order),
          poles(std::move(poles)),
          innerKnots(std::move(innerKnots)),
          weights(std::move(weights)) {}

    int order;
    Poles poles;
    std::vector<double> innerKnots;
    std::vector<double> weights;
    bool closed = false;
    int level = 1;
};
std::vector<DgnElementBuilder> BSplineCurve2D(const BSplineCurveParts& curve);

// A 2D B-spline surface of the given orders: its header (type 24), then one
// pole element per row of the net.
std::vector<DgnElementBuilder> BSplineSurface2D(
    int orderU, int orderV, const std::vector<std::vector<std::pair<int32_t, int32_t>>>& rows);

// A list of knots or weights (type 26 or 28) as fractions of 1.
DgnElementBuilder BSplineValues(int type, const std::vector<double>& values, int level = 1);

// A flat design of B-spline curves of each sort (uniform, with knots,
// rational, closed), a surface, a complex chain with an arc, a complex
// shape and a cell holding a curve, 1000 units of resolution per master
// unit: the design kept as a test file for comparisons and screenshots.
std::vector<unsigned char> BSplineShowcaseDesign();

}  // namespace draftsrc::test
