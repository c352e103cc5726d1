// A layer's or a map's coordinate system, and the move of coordinates from one
// system into another (PROJ through OGR).
#pragma once

#include <QString>
#include <cstddef>
#include <memory>

class OGRSpatialReference;
class OGRCoordinateTransformation;

namespace mapcomponent {

// Unknown unless made from a text OGR understands. Copies share one immutable system.
class CoordinateSystem {
  public:
    CoordinateSystem() = default;
    // A WKT text, "EPSG:5070", a PROJ string or anything else OGR reads as a system;
    // unknown when the text is empty or names no system.
    static CoordinateSystem fromText(const QString& text);
    // A copy of `reference`; unknown when it is null.
    static CoordinateSystem fromReference(const OGRSpatialReference* reference);

    bool isKnown() const { return srs_ != nullptr; }
    // WKT; empty when unknown.
    QString wkt() const;
    // The system's own name ("NAD83 / Conus Albers"); empty when unknown.
    QString name() const;
    // Longitude and latitude, in degrees.
    bool isGeographic() const;
    // Metres in one unit of a projected system's coordinates; 0 when unknown or
    // geographic.
    double metresPerUnit() const;
    // True when both are known and describe the same system, or both are unknown.
    bool isSame(const CoordinateSystem& other) const;
    // Not owned; null when unknown.
    const OGRSpatialReference* reference() const { return srs_.get(); }

  private:
    std::shared_ptr<const OGRSpatialReference> srs_;
};

// Moves points from one known system into another.
class CoordinateTransform {
  public:
    // Nothing when either system is unknown, when they are the same, or when PROJ has
    // no way between them.
    static std::unique_ptr<CoordinateTransform> between(const CoordinateSystem& from,
                                                        const CoordinateSystem& to);
    ~CoordinateTransform();
    CoordinateTransform(const CoordinateTransform&) = delete;
    CoordinateTransform& operator=(const CoordinateTransform&) = delete;

    // Moves `count` points stored as x0, y0, x1, y1, ... in place; false when any of
    // them could not be moved or lands on a coordinate that is not finite. A long run
    // is moved in two threads.
    bool apply(double* xy, std::size_t count);

  private:
    explicit CoordinateTransform(OGRCoordinateTransformation* transform);

    std::unique_ptr<OGRCoordinateTransformation> transform_;
    // A copy that moves the second half of a long run in another thread; null when OGR
    // cannot copy the transformation.
    std::unique_ptr<OGRCoordinateTransformation> helper_;
    std::unique_ptr<double[]> x_, y_;  // scratch, grown to the largest count met
    std::unique_ptr<int[]> ok_;
    std::size_t room_ = 0;
};

}  // namespace mapcomponent
