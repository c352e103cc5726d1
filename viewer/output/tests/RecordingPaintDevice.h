// A paint device that remembers what is painted on it, in device coordinates: lines
// with their pen, text items with their position and width, images with their
// target, and the bounds of everything else (paths, polygons, rectangles).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace tractview::output::test {

struct RecordedLine {
    QLineF line;
    QColor color;
    double width = 0;
};

struct RecordedText {
    QString text;
    QPointF baseline;  // left end of the baseline
    double width = 0;
    QColor color;
    QFont font;
};

struct RecordedImage {
    QRectF target;
    QSize size;
};

struct RecordedShape {
    QRectF bounds;
    QColor brush;  // invalid without a brush
};

class RecordingPaintDevice : public QPaintDevice {
  public:
    RecordingPaintDevice(QSize pixels, int dotsPerInch);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;

    std::vector<RecordedLine> lines;
    std::vector<RecordedText> texts;
    std::vector<RecordedImage> images;
    std::vector<RecordedShape> shapes;
    int paintings = 0;  // begun paintings

    // The texts equal to text.
    std::vector<RecordedText> textsEqualTo(const QString& text) const;
    // Whether anything at all was drawn.
    bool empty() const;

  protected:
    int metric(PaintDeviceMetric metric) const override;

  private:
    QSize pixels_;
    int dotsPerInch_;
    std::unique_ptr<QPaintEngine> engine_;
};

}  // namespace tractview::output::test
