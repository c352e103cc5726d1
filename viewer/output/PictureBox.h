// A picture box: a widget that keeps what is drawn on it (its picture) and shows
// it, with a background and a fore colour. Sizes are also given in twips.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace tractview::output {

class PictureBox : public QWidget {
    Q_OBJECT

  public:
    explicit PictureBox(QWidget* parent = nullptr);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor& color) { foreColor_ = color; }

    double widthTwips() const;
    double heightTwips() const;
    void resizeTwips(double width, double height);
    // Twips in one of the box's pixels, across and down.
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    // The kept drawing, as large as the box; draw on it, then update().
    QImage& picture();
    // Fills the picture with the background colour.
    void clear();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage picture_;
    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
};

}  // namespace tractview::output
