// The main window's selection side: selecting by polygon, clearing, going to a
// feature's record, exporting the selection and saving the active layer's files.
#include <QApplication>
#include <stdexcept>

#include "platform/sys/FileSystemPath.h"
#include "platform/ui/Cursors.h"
#include "viewer/core/Resources.h"
#include "viewer/core/SelectionSql.h"
#include "viewer/core/ShapefileCopy.h"
#include "viewer/core/TableExport.h"
#include "viewer/core/TableWindow.h"
#include "viewer/core/Toolbar.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"

namespace tractview::core {

namespace {

// Map units around a click within which the record tool finds features.
constexpr double kRecordToolTolerance = 65;

// Pushes the application-wide override cursor for the code and pops it in the destructor, so the
// cursor is restored on every way out of the enclosing scope, stack unwinding from an exception
// included.
struct OverrideCursor {
    explicit OverrideCursor(int code) { QApplication::setOverrideCursor(ui::cursorForCode(code)); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};

// True only when the record set has a field of that name and its type is StringField; a missing
// field counts as not text.
bool isTextField(const mapcomponent::RecordSet& records, const std::string& name) {
    const auto field = records.Fields(QString::fromStdString(name));
    return field && field->Type() == mapcomponent::StringField;
}

}  // namespace

// Routes two of this window's own signals back into it. Of actionRequested, only "clearsel",
// "exptable" and "saveshp" are handled here and other keys are ignored by this handler. Of
// toolMouseDown, only the select-features and feature-record tools act, and the shift state is not
// used.
void frmMain::connectSelectionActions() {
    connect(this, &frmMain::actionRequested, this, [this](const QString& key) {
        if (key == "clearsel") {
            ClearSelection();
        } else if (key == "exptable") {
            // The text is built first, under its hourglass, and the save dialog opens afterwards
            // with that text.
            SaveExportText(ExportSelection());
        } else if (key == "saveshp") {
            SaveShapeFile();
        }
    });
    connect(this, &frmMain::toolMouseDown, this, [this](int toolNumber, int, double x, double y) {
        if (toolNumber == tool::SelectFeatures) {
            SelectFeatures();
        } else if (toolNumber == tool::FeatureRecord) {
            GoToFeatureRecord(x, y);
        }
    });
}

// Needs both a theme record and a feature layer under ActiveLayerName. The user then traces a
// polygon; with no polygon traced nothing changes.
void frmMain::SelectFeatures() {
    const ThemePtr theme = Themes.find(ActiveLayerName);
    const auto layer = mapArea_->Layers().item(QString::fromStdString(ActiveLayerName));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    if (!theme || !features) {
        return;
    }
    const std::optional<mapcomponent::Shape> polygon = mapArea_->trackPolygon();
    if (!polygon) {
        return;
    }
    // The current pointer is kept so it can be put back once the search is done, whatever the
    // search found.
    const int cursor = mapArea_->MousePointer();
    mapArea_->setMousePointer(ui::cursor::ArrowHourglass);
    const mapcomponent::RecordSetPtr found =
        features->SearchShape(*polygon, mapcomponent::AreaIntersect, QString());
    // Only a non-empty result replaces the theme's selection. An empty or null result leaves the
    // previous selection, the map and the table as they were.
    if (found && !found->isEmpty()) {
        theme->curRecs = found;
        mapArea_->Refresh();
        ShowLyrAttribs();
    }
    mapArea_->setMousePointer(cursor);
}

void frmMain::ClearSelection() {
    const ThemePtr theme = Themes.find(ActiveLayerName);
    if (!theme) {
        return;
    }
    // The selection goes first, so the refresh below draws the layer without it.
    theme->curRecs = nullptr;
    if (theme->Table) {
        // A local QPointer keeps the window reachable while theme->Table is cleared before
        // close(), so anything that runs during the close already finds the theme without a table.
        QPointer<QWidget> table = theme->Table;
        theme->Table = nullptr;
        table->close();
    }
    setCursor(ui::cursorForCode(ui::cursor::ArrowHourglass));
    mapArea_->Refresh();
    unsetCursor();
    RefreshButtons();
}

// x and y are converted with ToMapPoint, and the search radius is what ToMapDistance returns for
// kRecordToolTolerance at the map's present scale.
void frmMain::GoToFeatureRecord(double x, double y) {
    const ThemePtr theme = Themes.find(ActiveLayerName);
    const auto layer = mapArea_->Layers().item(QString::fromStdString(ActiveLayerName));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    if (!theme || !features) {
        return;
    }
    const mapcomponent::Point p = mapArea_->ToMapPoint(x, y);
    const mapcomponent::RecordSetPtr found =
        features->SearchByDistance(mapcomponent::Shape::point(p.X, p.Y),
                                   mapArea_->ToMapDistance(kRecordToolTolerance), QString());
    if (!found || found->isEmpty()) {
        return;
    }
    // Only the first feature found is used. Its id value builds an id-equals expression, quoted as
    // text when the id field is a string field. A missing id field, a table that is not a
    // TableWindow, and any exception from moveFirst or ShowRecord all end in the message below.
    try {
        found->moveFirst();
        const auto id = found->Fields(QString::fromStdString(theme->idFieldNm));
        auto* table = dynamic_cast<TableWindow*>(theme->Table.data());
        if (!id || !table) {
            throw std::runtime_error("no table window");
        }
        table->ShowRecord(idEqualsExpression(theme->idFieldNm, id->valueAsString().toStdString(),
                                             id->Type() == mapcomponent::StringField));
        theme->Table->activateWindow();
        theme->Table->setFocus();
    } catch (const std::exception&) {
        ui::messageBox("Feature table must be open to select record", kProgramTitle,
                       ui::Icon::Critical);
    }
}

// Empty when the theme has no selection or the active layer is not a feature layer. Whether the id
// field is text is read from the layer's full record set, not from the selection.
std::string frmMain::BuildSelectionSql() {
    const ThemePtr theme = Themes.item(ActiveLayerName);
    const auto layer = mapArea_->Layers().item(QString::fromStdString(ActiveLayerName));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    if (!theme->curRecs || !features) {
        return {};
    }
    return selectionSql(*theme->curRecs, theme->GeodatasetNm, theme->idFieldNm,
                        isTextField(*features->Records(), theme->idFieldNm));
}

// Empty when there is no theme or no selection. The hourglass lasts until exportText has returned.
std::string frmMain::ExportSelection() {
    const ThemePtr theme = Themes.find(ActiveLayerName);
    if (!theme || !theme->curRecs) {
        return {};
    }
    const OverrideCursor hourglass(ui::cursor::Hourglass);
    return exportText(*theme->curRecs);
}

namespace {

// Offered by the export's save dialog; a name typed without extension gets ".csv".
constexpr const char* kExportFilter = "Comma-separated text (*.csv)|*.csv|All files (*.*)|*.*";

}  // namespace

// A cancelled dialog or an empty name writes nothing. The text editor opens only when
// writeExportText reports success.
void frmMain::SaveExportText(const std::string& text) {
    const std::optional<std::string> file =
        ui::saveFileName("Save Table Results", kExportFilter, "");
    if (!file || file->empty()) {
        return;
    }
    const std::string path = sys::toFileSystemPath(*file);
    if (writeExportText(path, text)) {
        openInTextEditor(path);
    }
}

void frmMain::SaveShapeFile() {
    // An empty layer name counts as no layer, without a lookup.
    const ThemePtr theme = ActiveLayerName.empty() ? nullptr : Themes.find(ActiveLayerName);
    if (!theme) {
        ui::messageBox("No layer selected", LoadResString(res::AppTitle));
        return;
    }
    // The active layer is announced before the file checks below, so listeners hear it even when
    // nothing is saved.
    emit activeLayerChanged(QString::fromStdString(ActiveLayerName));
    if (!theme->HasFile) {
        ui::messageBox("Layer " + theme->Name + " has no file to save: its features come from " +
                           theme->Database,
                       LoadResString(res::AppTitle));
        return;
    }
    const std::optional<std::string> chosen =
        ui::saveFileName("Save selected layer as", "",
                         theme->IsImage ? theme->GeodatasetNm : theme->GeodatasetNm + ".shp");
    if (!chosen) {
        return;
    }
    // Only the folder counts: the files keep the layer's own names.
    const std::size_t slash = chosen->find_last_of("\\/");
    // "C:\out\roads.shp" gives the folder "C:\out\". A bare "roads.shp" gives an empty folder, and
    // the copy then goes to ".".
    const std::string folder = slash == std::string::npos ? "" : chosen->substr(0, slash + 1);
    setCursor(ui::cursorForCode(ui::cursor::Hourglass));
    copyLayerFiles(layerFiles(theme->Database, theme->GeodatasetNm, theme->IsImage),
                   sys::toFileSystemPath(folder.empty() ? "." : folder));
    unsetCursor();
}

}  // namespace tractview::core
