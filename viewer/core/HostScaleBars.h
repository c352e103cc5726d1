// The main window's two scale bars: one draws into the strip under the main map,
// the other into the picture of a hidden window, which the printed page copies.
// Both follow the main map: they redraw each time its tracking layer is drawn,
// which ends every drawing pass and so every change of extent.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "viewer/mapcomponent/CoordinateSystem.h"
#include "viewer/output/PictureBox.h"
#include "viewer/output/cScalebar.h"

namespace tractview::core {

class frmMain;

// The scale bar's map units for a map drawn in `system`: "DD" for longitude and
// latitude, "FEET" for a system in feet, else "METERS" (also when unknown).
const char* scaleBarUnits(const mapcomponent::CoordinateSystem& system);

class HostScaleBars : public QObject {
    Q_OBJECT

  public:
    // Makes both bars on host's main map, configured as at start-up, and shows the
    // strip (its menu item is checked from the start).
    explicit HostScaleBars(frmMain& host);
    ~HostScaleBars() override;

    output::cScalebar& onScreen() { return onScreen_; }
    output::cScalebar& printing() { return printing_; }
    // The surfaces: the strip's picture and the hidden window's picture box.
    output::PictureBox* strip() const { return strip_; }
    output::PictureBox* picHiddenScaleBar() const { return picHidden_; }
    QWidget* frmHiddenScaleBar() const { return frmHidden_.get(); }

    void DrawScaleBars();
    // Both bars measure in the units of the map's system.
    void setMapSystem(const mapcomponent::CoordinateSystem& system);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    output::cScalebar onScreen_;
    output::cScalebar printing_;
    QPointer<output::PictureBox> strip_;
    std::unique_ptr<QWidget> frmHidden_;
    output::PictureBox* picHidden_ = nullptr;
};

}  // namespace tractview::core
