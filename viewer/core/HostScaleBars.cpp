#include "viewer/core/HostScaleBars.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/Color.h"

namespace tractview::core {

namespace {

using mapcomponent::rgbColor;

constexpr float kMinTicSpace = 0.5f;
// The printing surface, in twips: as wide as the printed bar is at a factor of 1.
constexpr double kHiddenWidth = 4605;
constexpr double kHiddenHeight = 525;

}  // namespace

const char* scaleBarUnits(const mapcomponent::CoordinateSystem& system) {
    if (system.isGeographic()) {
        return "DD";
    }
    // The international foot and the US survey foot.
    const double metres = system.metresPerUnit();
    return metres > 0.3047 && metres < 0.3049 ? "FEET" : "METERS";
}

HostScaleBars::HostScaleBars(frmMain& host) : QObject(&host) {
    QLabel* holder = host.picScaleBar();
    strip_ = new output::PictureBox(holder);
    strip_->setObjectName("picScaleBarPicture");
    strip_->setBackColor(Qt::black);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip_);
    holder->show();

    onScreen_.setMap(host.MapArea());
    onScreen_.setPicturebox(strip_.data());
    onScreen_.setMinTicSpace(kMinTicSpace);
    onScreen_.setMapUnits(scaleBarUnits({}));
    onScreen_.setTextColor(rgbColor(140, 130, 91));
    onScreen_.setBarColor1(rgbColor(140, 130, 91));
    onScreen_.setBarColor2(rgbColor(198, 191, 166));

    // A window that is never shown: its picture box only lends its size and colours.
    frmHidden_ = std::make_unique<QWidget>(nullptr, Qt::Tool);
    frmHidden_->setObjectName("frmHiddenScaleBar");
    picHidden_ = new output::PictureBox(frmHidden_.get());
    picHidden_->setObjectName("picHiddenScaleBar");
    picHidden_->resizeTwips(kHiddenWidth, kHiddenHeight);
    printing_.setMap(host.MapArea());
    printing_.setPicturebox(picHidden_);
    printing_.setMapUnits(scaleBarUnits({}));
    printing_.setMinTicSpace(kMinTicSpace);

    connect(&host, &frmMain::mainTrackingDrawn, this, &HostScaleBars::DrawScaleBars);
    // A new strip size measures the bar anew, without waiting for the next pass.
    strip_->installEventFilter(this);
}

HostScaleBars::~HostScaleBars() = default;

void HostScaleBars::DrawScaleBars() {
    onScreen_.DrawScaleBar();
    printing_.DrawScaleBar();
}

void HostScaleBars::setMapSystem(const mapcomponent::CoordinateSystem& system) {
    onScreen_.setMapUnits(scaleBarUnits(system));
    printing_.setMapUnits(scaleBarUnits(system));
}

bool HostScaleBars::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the strip sends events while it is destroyed, no longer a box.
    if (event->type() == QEvent::Resize && watched == strip_) {
        onScreen_.DrawScaleBar();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tractview::core
