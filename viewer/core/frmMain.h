// The main window: toolbar, map/view tree, main and inset maps, status bar.
// It owns the layer records, the map and view records and the project database.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "platform/ui/UiService.h"
#include "viewer/core/MapRecords.h"
#include "viewer/core/MapTree.h"
#include "viewer/core/Theme.h"
#include "viewer/mapcomponent/Geometry.h"
#include "viewer/mapcomponent/Symbol.h"

class QAction;
class QActionGroup;
class QLabel;
class QProgressBar;
class QTimer;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace mapcomponent {
class Map;
}
namespace tractview::projectdb {
class Database;
}
namespace legend {
class Legend;
}
namespace tractview::fieldpeek {
class FieldLister;
}
namespace tractview::output {
class DragFeedback;
class MapTip;
class QtTipTimer;
}  // namespace tractview::output

namespace tractview::core {

class HostScaleBars;
class TractRationale;
class frmIdentify;

class frmMain : public QMainWindow {
    Q_OBJECT

  public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    struct LoadOptions {
        bool showWindow = true;      // centre and show the window first
        bool openUserManual = true;  // the manual opens once the first map is shown
        long viewId = 0;             // the view to open first instead of the region's map
    };
    // The load sequence: project file, project database, tree, the region's map and
    // its default view. Throws EndProgram when the program must end; the message has
    // been shown by then.
    void load(const LoadOptions& options);

    // Map/view tree (builds it, then opens the region's map and default view, or the
    // map of the view given).
    void FillMapTree(long viewId = 0);
    // Loads the map's layers and draws it once, with the view's visibility when a view
    // with layers is given.
    bool OpenMap(const std::shared_ptr<cMapInfo>& map,
                 const std::shared_ptr<cViewInfo>& view = nullptr);
    void ShowView(const std::shared_ptr<cViewInfo>& view);
    ui::Answer ConfirmLoadMap(const std::string& mapName);
    void ShowStatus(const std::string& text);
    void treeNodeClick(const std::string& key);
    void treeNodeDoubleClick(const std::string& key);

    // Toolbar.
    void toolbarClick(const std::string& key);
    void RefreshButtons();
    void SetProperCursor();
    void ActivateLayer(const std::string& name);
    void ToggleLayerVisibility(const std::string& name);
    void TableClosed(const std::string& layerName);
    // Opens or refreshes the active layer's table window (a dialog window, reached
    // through actionRequested("table")).
    void ShowLyrAttribs();

    // Selection, table export and save as shapefile (frmMainSelection.cpp).
    void SelectFeatures();
    void GoToFeatureRecord(double x, double y);
    void ClearSelection();
    std::string BuildSelectionSql();
    std::string ExportSelection();
    void SaveExportText(const std::string& text);
    void SaveShapeFile();
    QAction* button(const std::string& key) const;
    void setCurrentTab(int page);

    void ShowUserManual();
    // Smooth (anti-aliased) drawing in both maps; on unless the user's setting says off.
    void setSmoothDrawing(bool on);
    // Shows the window where it was when last closed (maximised again if it was), or at a
    // first start centred at the size the screen suits.
    void showAtRememberedPlace();

    // The records the other windows work on.
    ThemeCollection Themes;
    std::string ActiveLayerName;
    std::shared_ptr<cMapInfo> CurrentMap;
    std::shared_ptr<cViewInfo> CurrentView;
    int CurrentTool = 0;
    mapcomponent::Rectangle PreviousExtent;
    std::optional<mapcomponent::Shape> TractHighlight;
    mapcomponent::Symbol polygonHighlight;
    mapcomponent::Symbol pointHighlight;
    mapcomponent::Symbol lineHighlight;
    // What the theme-on-theme dialog hands back: the target layer (empty when cancelled)
    // and the search distance in map units (0 without a distance search).
    std::string TargetLayer;
    bool SearchByDist = false;
    double SearchDist = 0;

    projectdb::Database* ProjectDb() const { return projectDb_.get(); }
    const MapTree* mapTree() const { return tree_.get(); }
    mapcomponent::Map* MapArea() const { return mapArea_; }
    mapcomponent::Map* MapInset() const { return mapInset_; }
    QTreeWidget* tvwData() const { return tvwData_; }
    QWidget* legendHost() const { return legendHost_; }
    QLabel* picScaleBar() const { return picScaleBar_; }
    // The two scale bars (made during load) and the rationale tool.
    HostScaleBars* scaleBars() const { return scaleBars_; }
    TractRationale* rationale() const { return rationale_; }
    QString panelText(const QString& key) const;

    // The legend on page 0, the hidden field lister, the identify window (made on first
    // use), the map tip and the inset's drag of the extent rectangle.
    legend::Legend* legendControl() const { return legend_; }
    fieldpeek::FieldLister* FieldLister1() const { return fieldLister_; }
    frmIdentify& identifyWindow();
    output::MapTip* mapTip() const { return mapTip_.get(); }
    QTimer* mapTipTimer() const { return mapTipTimer_; }
    const output::DragFeedback* insetDrag() const { return insetDrag_.get(); }
    int currentTab() const;

  signals:
    // Buttons whose windows are not part of this window (find, query, table, print ...).
    void actionRequested(const QString& key);
    // A left click on the main map with a tool whose action lies outside this window.
    void toolMouseDown(int tool, int shift, double x, double y);
    // The main map moved under the mouse with map tips on.
    void mapTipMouseMove(double x, double y);
    void activeLayerChanged(const QString& name);
    // The main map's layer list or their visibility changed (the legend reloads).
    void layersChanged();
    // The main map's tracking layer has been drawn (scale bars draw then).
    void mainTrackingDrawn();
    void helpRequested(const QString& item);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildLayout();
    void buildToolbar();
    void buildMenus();
    void buildStatusBar();
    void connectMaps();
    void connectSelectionActions();
    void setPanel(const QString& key, const QString& text);
    // The "lon" and "lat" panels follow the mouse over the main map, in the map's units.
    void showMouseCoordinates(double x, double y);
    void setToolFromButton(const std::string& key);
    void ApplyViewVisibility(const cViewInfo& view);

    void beforeMainLayerDraw(int index);
    void afterMainLayerDraw(int index, bool canceled);
    void afterMainTrackingDraw();
    void mainMouseDown(int button, int shift, double x, double y);
    void insetMouseDown(int button, int shift, double x, double y);
    void insetMouseMove(int button, int shift, double x, double y);
    void insetMouseUp(int button, int shift, double x, double y);
    void afterInsetTrackingDraw();
    void redrawInset();
    void connectLegend();
    void connectInfoTools();
    void connectMapTips();
    void bindMapTip();

    std::unique_ptr<projectdb::Database> projectDb_;
    std::unique_ptr<MapTree> tree_;
    mapcomponent::Map* mapArea_ = nullptr;
    mapcomponent::Map* mapInset_ = nullptr;
    QTabWidget* vsTab1_ = nullptr;
    QWidget* legendHost_ = nullptr;
    QTreeWidget* tvwData_ = nullptr;
    QLabel* picScaleBar_ = nullptr;
    HostScaleBars* scaleBars_ = nullptr;
    TractRationale* rationale_ = nullptr;
    QProgressBar* loadProgress_ = nullptr;
    QActionGroup* toolGroup_ = nullptr;
    QAction* showScalebar_ = nullptr;
    std::map<std::string, QAction*> buttons_;
    std::map<QString, QLabel*> panels_;
    std::map<QString, QString> drawFailures_;  // by layer: the reason last told to the user
    std::map<std::string, QTreeWidgetItem*> treeItems_;
    float drawStart_ = 0;
    // Inset drag of the main map's extent.
    std::unique_ptr<output::DragFeedback> insetDrag_;
    legend::Legend* legend_ = nullptr;
    fieldpeek::FieldLister* fieldLister_ = nullptr;
    QPointer<frmIdentify> frmIdentify_;
    std::unique_ptr<output::MapTip> mapTip_;
    std::unique_ptr<output::QtTipTimer> mapTipTicks_;
    QTimer* mapTipTimer_ = nullptr;
    QWidget* picMapTip_ = nullptr;
};

}  // namespace tractview::core
