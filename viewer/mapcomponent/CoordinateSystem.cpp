/*
 * Builds coordinate systems from text or from OGR references, and moves interleaved x, y points
 * between two of them. A CoordinateSystem holds its spatial reference through a shared pointer, so
 * copies share one object, and every reference it makes is set to traditional GIS axis order. A
 * CoordinateTransform owns an OGR transformation plus a clone of it. apply copies the points into
 * scratch arrays, transforms them in one thread or two, and writes them back.
 */
#include "viewer/mapcomponent/CoordinateSystem.h"

#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent {

// The text is trimmed first. Empty text, or text OGR cannot read, leaves the returned system
// unknown.
CoordinateSystem CoordinateSystem::fromText(const QString& text) {
    CoordinateSystem system;
    const QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.isEmpty()) {
        return system;
    }
    QuietGdalErrors quiet;
    auto srs = std::make_shared<OGRSpatialReference>();
    // x is easting or longitude, as shapefiles and world files store them.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->SetFromUserInput(bytes.constData(),
                              OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS) ==
        OGRERR_NONE) {
        system.srs_ = std::move(srs);
    }
    return system;
}

CoordinateSystem CoordinateSystem::fromReference(const OGRSpatialReference* reference) {
    CoordinateSystem system;
    if (reference != nullptr) {
        // The reference is cloned, so the caller keeps ownership of its own object. Axis order is
        // set on the copy only.
        auto srs = std::shared_ptr<OGRSpatialReference>(reference->Clone());
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        system.srs_ = std::move(srs);
    }
    return system;
}

QString CoordinateSystem::wkt() const {
    if (!srs_) {
        return {};
    }
    char* text = nullptr;
    // Exports as WKT2 (2019). A null text from OGR becomes an empty string.
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    srs_->exportToWkt(&text, options);
    const QString result = QString::fromUtf8(text ? text : "");
    CPLFree(text);
    return result;
}

QString CoordinateSystem::name() const {
    return srs_ ? QString::fromUtf8(srs_->GetName() ? srs_->GetName() : "") : QString();
}

bool CoordinateSystem::isGeographic() const {
    return srs_ && srs_->IsGeographic();
}

double CoordinateSystem::metresPerUnit() const {
    return srs_ && srs_->IsProjected() ? srs_->GetLinearUnits() : 0.0;
}

bool CoordinateSystem::isSame(const CoordinateSystem& other) const {
    if (!srs_ || !other.srs_) {
        return !srs_ && !other.srs_;
    }
    const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    // Copies that share one object match by pointer at once. The option keeps the axis-order
    // setting out of the comparison.
    return srs_ == other.srs_ || srs_->IsSame(other.srs_.get(), options);
}

// The transformation becomes owned here. helper_ is the clone used by a second thread, and it may
// be null.
CoordinateTransform::CoordinateTransform(OGRCoordinateTransformation* transform)
    : transform_(transform), helper_(transform->Clone()) {}

CoordinateTransform::~CoordinateTransform() = default;

std::unique_ptr<CoordinateTransform> CoordinateTransform::between(const CoordinateSystem& from,
                                                                  const CoordinateSystem& to) {
    if (!from.isKnown() || !to.isKnown() || from.isSame(to)) {
        return nullptr;
    }
    QuietGdalErrors quiet;
    OGRCoordinateTransformation* transform =
        OGRCreateCoordinateTransformation(from.reference(), to.reference());
    if (transform == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<CoordinateTransform>(new CoordinateTransform(transform));
}

bool CoordinateTransform::apply(double* xy, std::size_t count) {
    if (count == 0) {
        return true;
    }
    // The scratch arrays only grow. A call with 10 points and then one with 5 reuses the 10-slot
    // arrays.
    if (count > room_) {
        x_ = std::make_unique<double[]>(count);
        y_ = std::make_unique<double[]>(count);
        ok_ = std::make_unique<int[]>(count);
        room_ = count;
    }
    for (std::size_t i = 0; i < count; ++i) {
        x_[i] = xy[2 * i];
        y_[i] = xy[2 * i + 1];
    }
    // PROJ's work is most of reading a layer in another system: a long run is split
    // between this thread and another. OGR counts points in an int: each part moves in
    // pieces.
    const auto move = [this](OGRCoordinateTransformation& transform, std::size_t from,
                             std::size_t to) {
        QuietGdalErrors quiet;
        // OGR takes an int count, so a range is moved in pieces of 2^30 points, each of which fits
        // in an int.
        constexpr std::size_t kPiece = 1u << 30;
        for (std::size_t at = from; at < to; at += kPiece) {
            const int n = int(std::min(kPiece, to - at));
            transform.Transform(n, x_.get() + at, y_.get() + at, nullptr, ok_.get() + at);
        }
    };
    constexpr std::size_t kSplitPoints = 50000;
    // Each thread uses its own transformation object on a disjoint range of the shared scratch.
    // With count 100000, half is 50000: this thread moves 0..49999 and the other moves
    // 50000..99999.
    if (helper_ && count >= kSplitPoints) {
        const std::size_t half = count / 2;
        std::thread second([&] { move(*helper_, half, count); });
        move(*transform_, 0, half);
        // The second thread captures locals by reference, so it must be joined before the results
        // are read.
        second.join();
    } else {
        move(*transform_, 0, count);
    }
    bool moved = true;
    for (std::size_t i = 0; i < count; ++i) {
        // Once one point fails, moved stays false, but every point is still written back.
        moved = moved && ok_[i] != 0 && std::isfinite(x_[i]) && std::isfinite(y_[i]);
        xy[2 * i] = x_[i];
        xy[2 * i + 1] = y_[i];
    }
    return moved;
}

}  // namespace mapcomponent
