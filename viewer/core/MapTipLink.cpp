// The map tip over the main map: shown for the active layer's label field while the
// "maptips" button is pressed.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTimer>

#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/MapTip.h"

namespace tractview::core {

void frmMain::connectMapTips() {
    auto* box = new QFrame(this);
    box->setObjectName("picMapTip");
    box->setFrameShape(QFrame::Box);
    picMapTip_ = box;
    auto* label = new QLabel(box);
    mapTipTimer_ = new QTimer(this);
    mapTipTicks_ = std::make_unique<output::QtTipTimer>(*mapTipTimer_);
    mapTip_ = std::make_unique<output::MapTip>();
    mapTip_->Initialize(mapArea_, mapTipTicks_.get(), box, label);

    connect(this, &frmMain::mapTipMouseMove, this,
            [this](double x, double y) { mapTip_->MouseMove(x, y); });
    connect(mapTipTimer_, &QTimer::timeout, this, [this] { mapTip_->Timer(); });
    connect(this, &frmMain::activeLayerChanged, this, &frmMain::bindMapTip);
    connect(this, &frmMain::layersChanged, this, &frmMain::bindMapTip);
    // A tip left standing would stay forever once moves are no longer passed on.
    connect(button("maptips"), &QAction::toggled, this, [this](bool on) {
        if (!on) {
            picMapTip_->hide();
        }
    });
}

// The active layer is the tip layer when it has a label field.
void frmMain::bindMapTip() {
    const ThemePtr theme = ActiveLayerName.empty() ? nullptr : Themes.find(ActiveLayerName);
    if (theme && !theme->LabelField.empty()) {
        mapTip_->SetLayer(mapArea_->Layers().item(QString::fromStdString(theme->Name)));
        mapTip_->Field1 = QString::fromStdString(theme->LabelField);
    } else {
        mapTip_->SetLayer(nullptr);
        picMapTip_->hide();
    }
}

}  // namespace tractview::core
