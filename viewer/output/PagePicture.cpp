/*
 * Holds a page picture either as an SVG renderer or as a raster image, and paints whichever it
 * holds into a target rectangle. load tries the given path, then the same base name with .svg and
 * then .png. builtIn loads from the library's resources.
 */
#include "viewer/output/PagePicture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

static void initPictureResources() {
    Q_INIT_RESOURCE(output_pictures);  // the resources of a static library need a call
}

namespace tractview::output {

PagePicture::PagePicture() = default;
PagePicture::~PagePicture() = default;
PagePicture::PagePicture(PagePicture&&) noexcept = default;
PagePicture& PagePicture::operator=(PagePicture&&) noexcept = default;

PagePicture PagePicture::readOne(const QString& path) {
    PagePicture picture;
    // A missing path or a folder gives a null picture.
    if (!QFileInfo(path).isFile()) {
        return picture;
    }
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto svg = std::make_unique<QSvgRenderer>(path);
        // An SVG that does not parse gives a null picture; it is not retried as a raster image.
        if (svg->isValid()) {
            picture.svg_ = std::move(svg);
        }
        return picture;
    }
    QImageReader reader(path);  // bounded by the reader's allocation limit
    // A failed read leaves a null image, so isNull answers true.
    picture.image_ = reader.read();
    return picture;
}

PagePicture PagePicture::load(const QString& path) {
    PagePicture picture = readOne(path);
    if (!picture.isNull()) {
        return picture;
    }
    const QFileInfo info(path);
    // For example, "/maps/north.bmp" failing leads to "/maps/north.svg" and then
    // "/maps/north.png". completeBaseName drops only the last suffix.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (const char* extension : {".svg", ".png"}) {
        picture = readOne(stem + QLatin1String(extension));
        if (!picture.isNull()) {
            return picture;
        }
    }
    // Null when every attempt failed.
    return picture;
}

PagePicture PagePicture::builtIn(const QString& name) {
    initPictureResources();
    // A built-in name maps to ":/output/pictures/<name>.svg", with a .png of the same name as the
    // fallback.
    return load(QStringLiteral(":/output/pictures/") + name + QStringLiteral(".svg"));
}

bool PagePicture::isNull() const {
    return !svg_ && image_.isNull();
}

void PagePicture::paint(QPainter& painter, const QRectF& target) const {
    if (svg_) {
        // The picture is scaled to fill target in the painter's coordinates.
        svg_->render(&painter, target);
    } else if (!image_.isNull()) {
        painter.drawImage(target, image_);
    }
}

}  // namespace tractview::output
