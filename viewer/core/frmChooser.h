// The first window: a picture of the United States on which the user clicks
// the region to work on.
#pragma once

#include <QWidget>
#include <string>

#include "viewer/core/RegionHitMap.h"

class QLabel;
class QStatusBar;

namespace tractview::core {

class frmChooser : public QWidget {
    Q_OBJECT

  public:
    explicit frmChooser(QWidget* parent = nullptr);

    // x, y in twips relative to the picture; "Alaska", "Conus" or empty, also kept
    // as the program's RegionName.
    std::string GetAOI(double x, double y);

    QLabel* Picture1() const { return picture_; }
    QString statusText() const;
    bool picked() const { return picked_; }

  signals:
    // The user clicked a region; the main window opens and this window hides.
    void regionPicked(const QString& region);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void pictureMouseMove(QPoint pixels);
    void pictureMouseDown(QPoint pixels);

    RegionHitMap hitMap_;
    QLabel* picture_;
    QStatusBar* StatusBar1_;
    QLabel* panel_;
    bool picked_ = false;
};

}  // namespace tractview::core
