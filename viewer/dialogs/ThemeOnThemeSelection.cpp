/*
 * Runs a theme-on-theme selection. It shows the dialog, then reads the target layer name from the
 * host and searches that layer with the active layer's selection. On a match the result becomes
 * the target theme's selection and the target is activated. Most missing pieces end it silently,
 * while an image target or an empty result is reported in a message.
 */
#include "viewer/dialogs/ThemeOnThemeSelection.h"

#include <QLabel>

#include "platform/ui/UiService.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/frmThemeOnTheme.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"

namespace tractview::dialogs {

void execDialog(frmThemeOnTheme& dialog) {
    dialog.exec();
}

void selectByOtherLayer(core::frmMain& host, const ShowModal& showModal) {
    {
        // The block destroys the dialog before the search, so afterwards only the host's fields
        // are read.
        frmThemeOnTheme dialog(host);
        dialog.Label2->setText(QString::fromStdString(
            "By using the features selected in the \"" + host.ActiveLayerName +
            "\" layer you can select features in a Target layer. Choose the Target layer and "
            "click OK."));
        showModal(dialog);
    }
    if (host.TargetLayer.empty()) {
        return;
    }
    const core::ThemePtr active = host.Themes.find(host.ActiveLayerName);
    if (!active || !active->curRecs) {
        return;
    }
    const auto target = host.MapArea()->Layers().item(QString::fromStdString(host.TargetLayer));
    if (!target) {
        return;
    }
    if (target->LayerType() == 1) {
        ui::messageBox("The Target Layer: \"" + host.TargetLayer + "\" is an image.\r\n\r\n" +
                           "Can not select features",
                       core::kProgramTitle);
        return;
    }
    const mapcomponent::FeatureLayer* features = target->asFeatureLayer();
    if (features == nullptr) {
        return;
    }
    // With SearchByDist set, the search finds features within host.SearchDist of the selection;
    // otherwise it finds features intersecting its areas.
    const mapcomponent::RecordSetPtr found =
        host.SearchByDist
            ? features->SearchByDistance(*active->curRecs, host.SearchDist, "")
            : features->SearchShape(*active->curRecs, mapcomponent::AreaIntersect, "");
    if (found->isEmpty()) {
        ui::messageBox("No Match Found", core::kProgramTitle, ui::Icon::Information);
        return;
    }
    // The target layer is activated even when it has no theme to take the selection.
    if (const core::ThemePtr theme = host.Themes.find(host.TargetLayer)) {
        theme->curRecs = found;
    }
    host.ActivateLayer(host.TargetLayer);
}

}  // namespace tractview::dialogs
