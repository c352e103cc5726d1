// The About window: the program's title and version, a picture and a credit line for the
// libraries that draw the maps. The picture and the credit open web pages.
#pragma once

#include <QDialog>
#include <QImage>
#include <QUrl>

class QLabel;
class QPushButton;

namespace tractview::core {

class frmAbout : public QDialog {
    Q_OBJECT

  public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* picture() const { return picture_; }
    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* lblCredit() const { return lblCredit_; }
    QPushButton* cmdOK() const { return cmdOK_; }

    // What clicking the picture and the credit line opens.
    static QUrl pictureAddress();
    static QUrl creditAddress();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* picture_;
    QLabel* lblTitle_;
    QLabel* lblVersion_;
    QLabel* lblCredit_;
    QPushButton* cmdOK_;
};

// "images\splash.bmp" of the data disc when the disc answers and has it, else the
// program's own picture.
QImage aboutPicture();

}  // namespace tractview::core
