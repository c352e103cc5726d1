/*
 * Finds what lies under a click on the main map and lists it. searchNearClick turns the click into
 * map coordinates and searches the active feature layer within the click tolerance. Identify adds
 * the checks and messages and flashes the first hit. IdentifyToolClick fills the main window's
 * identify window with that hit's fields. It takes the field order from the record set for a layer
 * without a file, or from the layer's .dbf through the main window's field lister otherwise.
 */
#include "viewer/core/Identify.h"

#include "controls/fieldpeek/FieldLister.h"
#include "platform/ui/UiService.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// An empty active layer name means no layer is active, so the theme collection is not asked.
ThemePtr activeTheme(const frmMain& main) {
    return main.ActiveLayerName.empty() ? nullptr : main.Themes.find(main.ActiveLayerName);
}

void flashFirst(frmMain& main, mapcomponent::RecordSet& found) {
    found.moveFirst();
    main.MapArea()->flashShape(found.shape(), 1);
}

}  // namespace

mapcomponent::RecordSetPtr searchNearClick(frmMain& main, double x, double y) {
    const ThemePtr theme = activeTheme(main);
    mapcomponent::Map& map = *main.MapArea();
    const mapcomponent::LayerPtr layer =
        theme ? map.Layers().item(QString::fromStdString(theme->Name)) : nullptr;
    const mapcomponent::FeatureLayer* features = layer ? layer->asFeatureLayer() : nullptr;
    if (!features) {
        return nullptr;
    }
    // Twips over the map become map units. The 70-twip tolerance becomes a map distance at the
    // current scale, so the search area shrinks in map terms as the user zooms in.
    const mapcomponent::Point p = map.ToMapPoint(x, y);
    return features->SearchByDistance(mapcomponent::Shape::point(p.X, p.Y),
                                      map.ToMapDistance(kClickTolerance), {});
}

mapcomponent::RecordSetPtr Identify(frmMain& main, double x, double y) {
    const ThemePtr theme = activeTheme(main);
    if (!theme) {
        return nullptr;
    }
    // An image layer is refused with a message before any search.
    if (theme->IsImage) {
        ui::messageBox("Please select Feature Layer instead of Image for 'Identify'.",
                       kProgramTitle);
        return nullptr;
    }
    const mapcomponent::RecordSetPtr found = searchNearClick(main, x, y);
    if (!found || found->isEmpty()) {
        ui::messageBox("No match found", kProgramTitle);
        return nullptr;
    }
    flashFirst(main, *found);
    return found;
}

namespace {

void showIdentifyWindow(frmIdentify& window) {
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.show();
    window.raise();
}

}  // namespace

void IdentifyToolClick(frmMain& main, double x, double y) {
    const mapcomponent::RecordSetPtr found = Identify(main, x, y);
    if (!found) {
        return;
    }
    frmIdentify& window = main.identifyWindow();
    window.clear();
    // theme cannot be null here, because Identify returns a record set only after activeTheme has
    // found one.
    const ThemePtr theme = activeTheme(main);
    if (!theme->HasFile) {
        // No .dbf to ask: the record set knows the table's fields.
        found->moveFirst();
        for (int i = 0; i < found->fieldCount(); ++i) {
            const auto field = found->Fields(i);
            // The shape column and the "ID" field are left out of the list.
            if (field && field->Type() != mapcomponent::ShapeFieldType && field->Name() != "ID") {
                window.addRow(field->Name(), field->valueAsString());
            }
        }
        showIdentifyWindow(window);
        return;
    }
    fieldpeek::FieldLister& lister = *main.FieldLister1();
    // The lister is pointed at the layer's folder and its .dbf, which is named after GeodatasetNm.
    lister.setDataPath(theme->Database + "\\");
    lister.setDbaseFile(theme->GeodatasetNm + ".dbf");
    const auto names = lister.EnumDbfFields();
    if (!names) {
        return;  // the lister has said why
    }
    found->moveFirst();
    // The last element is the empty one after the n names.
    for (std::size_t i = 0; i + 1 < names->size(); ++i) {
        const QString name = QString::fromStdString((*names)[i]);
        if (name == "ID") {
            continue;
        }
        const auto field = found->Fields(name);
        // A .dbf field that the record set lacks still gets a row, named from the .dbf, with an
        // empty value.
        window.addRow(field ? field->Name() : name, field ? field->valueAsString() : QString());
    }
    showIdentifyWindow(window);
}

}  // namespace tractview::core
