// A picture painted into a rectangle of the page: a raster image or an SVG
// drawing. Pictures are named as the project stores them (Windows metafiles among
// them); a name Qt cannot read is tried again with the extensions ".svg" and ".png".
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace tractview::output {

class PagePicture {
  public:
    PagePicture();
    ~PagePicture();
    PagePicture(PagePicture&&) noexcept;
    PagePicture& operator=(PagePicture&&) noexcept;

    // Reads the picture at a file-system path or a Qt resource path, trying the
    // other extensions when the file as named cannot be read. Null when none reads.
    static PagePicture load(const QString& path);
    // The program's own pictures, kept in its resources: "north2" (the north
    // arrow) and "picture102" (the logo printed on maps).
    static PagePicture builtIn(const QString& name);

    bool isNull() const;
    void paint(QPainter& painter, const QRectF& target) const;

  private:
    static PagePicture readOne(const QString& path);

    QImage image_;
    std::unique_ptr<QSvgRenderer> svg_;
};

}  // namespace tractview::output
