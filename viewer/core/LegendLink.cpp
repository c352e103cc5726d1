// The legend on the main window's first page: it lists the main map's layers, reports
// the user's choices to the window, and is refilled whenever the layers change.
#include <QCoreApplication>
#include <QLayout>

#include "viewer/core/frmMain.h"
#include "viewer/legend/Legend.h"
#include "viewer/legend/frmRlegend.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

void frmMain::connectLegend() {
    legend_ = new legend::Legend(legendHost_);
    legendHost_->layout()->addWidget(legend_);
    legend_->SetMapSource(mapArea_);
    legend_->SetThemes([this](const QString& name) -> std::optional<legend::LegendTheme> {
        const ThemePtr theme = Themes.find(name.toStdString());
        if (!theme) {
            return std::nullopt;
        }
        return legend::LegendTheme{theme->Visible, theme->MinScaleFactor, theme->MaxScaleFactor};
    });

    connect(legend_, &legend::Legend::NewActiveLayer, this,
            [this](const QString& layer) { ActivateLayer(layer.toStdString()); });
    connect(legend_, &legend::Legend::ToggleLayerVisibility, this,
            [this](const QString& layer) { ToggleLayerVisibility(layer.toStdString()); });
    connect(legend_, &legend::Legend::OpenRendererLegend, this, [this](int layerIndex) {
        // Every double click opens a window of its own; earlier ones stay open.
        auto* window = new legend::frmRlegend(legend_);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->theMapLayer = mapArea_->Layers().item(layerIndex);
        window->f_mapMain = mapArea_;
        QCoreApplication::processEvents();
        window->show();
    });
    connect(this, &frmMain::activeLayerChanged, legend_, &legend::Legend::SetActiveLayer);
    connect(this, &frmMain::layersChanged, legend_, [this] {
        legend_->SetMapSource(mapArea_);
        legend_->LoadLegend();
    });
}

}  // namespace tractview::core
