#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace legend {

// A picture box: a background colour, an optional single-line border and a persistent
// picture drawn over the background. Mouse actions are reported as signals so that the
// owner decides what they mean.
class SymbolBox : public QWidget {
    Q_OBJECT

  public:
    explicit SymbolBox(QWidget* parent = nullptr);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    bool border() const { return border_; }
    void setBorder(bool border);

    // Empties the picture at the box's current size; the background shows through.
    void clearPicture();
    QImage& picture() { return picture_; }
    void setPicture(const QImage& picture);

    // What the box shows: background, picture, border.
    QImage rendered() const;

  signals:
    void pressed(Qt::MouseButton button);
    void moved(QPoint globalPos);
    void released(Qt::MouseButton button, QPoint globalPos);
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QColor backColor_ = QColor(255, 255, 255);
    bool border_ = false;
    QImage picture_;
};

}  // namespace legend
