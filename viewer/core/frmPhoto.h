// A photograph linked to a feature, in a window of its own sized to the picture (but
// never beyond the screen). A new window is made for every photograph shown.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <string>

class QLabel;

namespace tractview::core {

class frmPhoto : public QWidget {
    Q_OBJECT

  public:
    explicit frmPhoto(QWidget* owner = nullptr);

    std::string PictureFile;  // a file-system path
    QString PictureTitle;

    // Loads the picture and shows the window, or tells why not and closes it.
    void Load();
    QLabel* imgPhoto() const { return imgPhoto_; }
    const QPixmap& picture() const { return picture_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void fitPicture();

    QLabel* imgPhoto_;
    QPixmap picture_;
};

}  // namespace tractview::core
