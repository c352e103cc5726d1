/*
 * Runs the main map window: a splitter with Legend and Maps tabs above a small inset map on the
 * left, and the main map over a scale bar strip on the right, plus toolbar, menus and status
 * panels. load opens the project database, builds the map tree and opens the region's map; OpenMap
 * loads that map's layers into the main map, records them in Themes and fills the inset. The main
 * map's draw callbacks read Themes to hide layers that are off or off-scale and to draw the active
 * layer's selection in yellow, while the inset shows the main extent as a frame that can be
 * dragged to move it. Zoom, pan, extent and exit keys are handled here; other toolbar keys, menu
 * items and tool clicks go out through the actionRequested, helpRequested and toolMouseDown
 * signals.
 */
#include "viewer/core/frmMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/projectdb/Database.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/AppError.h"
#include "viewer/core/CoordinateText.h"
#include "viewer/core/ExtentHistory.h"
#include "viewer/core/HelpPages.h"
#include "viewer/core/HostScaleBars.h"
#include "viewer/core/HtmlDisplay.h"
#include "viewer/core/LayerLoader.h"
#include "viewer/core/MainWindowSize.h"
#include "viewer/core/MapPrinting.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Resources.h"
#include "viewer/core/RowReader.h"
#include "viewer/core/ScaleRange.h"
#include "viewer/core/Startup.h"
#include "viewer/core/TimingLog.h"
#include "viewer/core/Toolbar.h"
#include "viewer/core/TractRationale.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/DragFeedback.h"
#include "viewer/output/MapTip.h"

namespace tractview::core {

namespace {

using mapcomponent::rgbColor;

// Twip sizes are rounded to whole pixels, so the same twip value always gives the same pixel size
// across the window.
int twipsX(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}
int twipsY(double twips) {
    return int(std::lround(ui::twipsToPixelsY(twips)));
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Lets the window repaint and the user's keys arrive between long steps.
void DoEvents() {
    QCoreApplication::processEvents();
}

}  // namespace

// The order matters: buildLayout creates mapArea_, mapInset_ and picScaleBar_, which buildMenus,
// connectMaps and setPlacementAnchor then use, and the build steps run before the highlight
// symbols and the rationale tool are set up.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    resize(twipsX(9690), twipsY(6510));
    buildLayout();
    buildToolbar();
    buildMenus();
    buildStatusBar();
    connectMaps();
    connectSelectionActions();
    connectLegend();
    connectInfoTools();
    connectMapTips();

    // The three yellow highlight symbols are made once; beforeMainLayerDraw uses the point and
    // line ones and afterMainLayerDraw uses the polygon one for the active layer's current
    // records.
    polygonHighlight.SymbolType = mapcomponent::FillSymbol;
    polygonHighlight.color = rgbColor(255, 255, 0);
    polygonHighlight.style = 9;
    pointHighlight.SymbolType = mapcomponent::MarkerSymbol;
    pointHighlight.color = rgbColor(255, 255, 0);
    pointHighlight.size = 14;
    lineHighlight.SymbolType = mapcomponent::LineSymbol;
    lineHighlight.color = rgbColor(255, 255, 0);
    lineHighlight.size = 3;

    rationale_ = new TractRationale(*this);
    ui::setPlacementAnchor(*this, *mapArea_);
    setPageOwner(this);
    // Only the "print" key is answered here; every other key sent through actionRequested is left
    // to whatever else is connected to that signal.
    connect(this, &frmMain::actionRequested, this, [this](const QString& key) {
        if (key == "print") {
            PrintMapPage(*this);
        }
    });
}

frmMain::~frmMain() {
    // Themes is emptied on destruction as well as in closeEvent, so clearing it twice must be
    // harmless.
    Themes.clear();
}

void frmMain::buildLayout() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    vsTab1_ = new QTabWidget(left);
    legendHost_ = new QWidget(vsTab1_);
    legendHost_->setLayout(new QVBoxLayout);
    legendHost_->layout()->setContentsMargins(0, 0, 0, 0);
    tvwData_ = new QTreeWidget(vsTab1_);
    tvwData_->setHeaderHidden(true);
    vsTab1_->addTab(legendHost_, "Legend");
    vsTab1_->addTab(tvwData_, "Maps");
    mapInset_ = new mapcomponent::Map(left);
    mapInset_->setMinimumHeight(twipsY(1095) / 2);
    // The stretch factors 4245 and 1095 keep the tab area and the inset in that twip proportion as
    // the left column grows; the inset may still shrink to half its twip height.
    leftLayout->addWidget(vsTab1_, 4245);
    leftLayout->addWidget(mapInset_, 1095);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    mapArea_ = new mapcomponent::Map(right);
    picScaleBar_ = new QLabel(right);
    picScaleBar_->setAutoFillBackground(true);
    picScaleBar_->setFixedHeight(twipsY(525));
    picScaleBar_->hide();
    rightLayout->addWidget(mapArea_, 1);
    rightLayout->addWidget(picScaleBar_);

    splitter->addWidget(left);
    splitter->addWidget(right);
    // The stretch factors match the starting sizes, so widening the window keeps the 3270 to 6180
    // twip split between legend side and map.
    splitter->setStretchFactor(0, 3270);
    splitter->setStretchFactor(1, 6180);
    splitter->setSizes({twipsX(3270), twipsX(6180)});
    setCentralWidget(splitter);

    // Each tree item carries its node key in Qt::UserRole; the click handlers pass that key on,
    // and treeNodeDoubleClick parses it.
    connect(tvwData_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        treeNodeClick(item->data(0, Qt::UserRole).toString().toStdString());
    });
    connect(tvwData_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        treeNodeDoubleClick(item->data(0, Qt::UserRole).toString().toStdString());
    });
    // Going back to the Legend tab (page 0) recomputes layer button states, while going to the
    // Maps tab re-runs the click logic for the current item so the html button matches it.
    connect(vsTab1_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0) {
            RefreshButtons();
        } else if (QTreeWidgetItem* item = tvwData_->currentItem()) {
            treeNodeClick(item->data(0, Qt::UserRole).toString().toStdString());
        }
    });
}

void frmMain::buildToolbar() {
    auto* tbrMain = addToolBar("tbrMain");
    tbrMain->setObjectName("tbrMain");
    tbrMain->setMovable(false);
    toolGroup_ = new QActionGroup(this);
    toolGroup_->setExclusive(true);
    // Tool buttons join the exclusive group, so checking one unchecks the others; Toggle buttons
    // are checkable on their own, and the rest are plain commands. Each lambda captures its own
    // copy of the key.
    for (const ToolbarButton& b : toolbarButtons()) {
        QAction* action = tbrMain->addAction(QIcon(QString(":/toolbar/%1.svg").arg(b.picture)), "");
        action->setObjectName(b.key);
        action->setToolTip(b.toolTip);
        action->setData(QString(b.picture));
        if (b.kind == ButtonKind::Tool) {
            action->setCheckable(true);
            toolGroup_->addAction(action);
        } else if (b.kind == ButtonKind::Toggle) {
            action->setCheckable(true);
        }
        const std::string key = b.key;
        connect(action, &QAction::triggered, this, [this, key] { toolbarClick(key); });
        buttons_[key] = action;
    }
    // Zoom in starts checked to match the tool OpenMap sets; the rationale button waits until
    // OpenMap enables it for a map. button returns null for an unknown key, so both keys must be
    // in toolbarButtons.
    button("zi")->setChecked(true);
    button("rationale")->setEnabled(false);
    fitToolbar(*tbrMain, twipsX(9690));
}

void frmMain::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    // Layers for this session only; the dialog lives with the other dialogs.
    connect(file->addAction("&Add Layer..."), &QAction::triggered, this,
            [this] { emit actionRequested("addlayer"); });
    connect(file->addAction("&Remove Layer"), &QAction::triggered, this,
            [this] { emit actionRequested("removelayer"); });
    file->addSeparator();
    connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);

    // The options menu is not shown; its item still toggles the scale bar strip.
    auto* options = new QMenu("&Options", this);
    showScalebar_ = options->addAction("&Show Scalebar");
    // setChecked runs before the toggled connection, so it does not show the strip that
    // buildLayout hid.
    showScalebar_->setCheckable(true);
    showScalebar_->setChecked(true);
    connect(showScalebar_, &QAction::toggled, picScaleBar_, &QWidget::setVisible);

    QMenu* help = menuBar()->addMenu("&Help");
    connect(help->addAction("&User Manual "), &QAction::triggered, this, &frmMain::ShowUserManual);
    connect(help->addAction("&About this Application"), &QAction::triggered, this,
            [this] { emit helpRequested("about"); });
    help->addSeparator();
    connect(help->addAction("&Frequently Asked Questions (FAQ)"), &QAction::triggered, this,
            [this] { emit helpRequested("faq"); });
}

void frmMain::buildStatusBar() {
    // The keys become object names and setPanel keys; "msg" gets stretch 3 and the other panels 1,
    // so the message panel takes the most of the bar's extra width.
    const std::pair<const char*, const char*> panels[] = {
        {"msg", "Ready"}, {"cancelmsg", ""}, {"lon", "Easting"}, {"lat", "Northing"}};
    for (const auto& [key, text] : panels) {
        auto* label = new QLabel(text, statusBar());
        label->setObjectName(key);
        label->setMinimumWidth(twipsX(1440));
        statusBar()->addWidget(label, QString(key) == "msg" ? 3 : 1);
        panels_[key] = label;
    }
    // The progress bar sits at the right of the bar and is shown only while OpenMap's layer load
    // reports progress.
    loadProgress_ = new QProgressBar(statusBar());
    loadProgress_->setMaximumWidth(twipsX(2000));
    loadProgress_->hide();
    statusBar()->addPermanentWidget(loadProgress_);
}

void frmMain::connectMaps() {
    connect(mapArea_, &mapcomponent::Map::beforeLayerDraw, this, &frmMain::beforeMainLayerDraw);
    connect(mapArea_, &mapcomponent::Map::afterLayerDraw, this, &frmMain::afterMainLayerDraw);
    connect(mapArea_, &mapcomponent::Map::afterTrackingLayerDraw, this,
            &frmMain::afterMainTrackingDraw);
    connect(mapArea_, &mapcomponent::Map::drawingCanceled, this, [this] {
        SetProperCursor();
        setPanel("msg", "");
        setPanel("cancelmsg", "");
    });
    // Told once per layer and reason, not at every pass over a server that is gone.
    connect(mapArea_, &mapcomponent::Map::layerDrawFailed, this,
            [this](int, const QString& layer, const QString& message) {
                // std::exchange stores the new message and returns the one before it, so a box
                // appears only when a layer's reason changes: "timeout", "timeout", "refused",
                // "timeout" for one layer gives three boxes, not four.
                if (std::exchange(drawFailures_[layer], message) != message) {
                    ui::messageBox(
                        ("Layer " + layer + " could not be drawn: " + message).toStdString(),
                        kProgramTitle, ui::Icon::Exclamation);
                }
            });
    connect(mapArea_, &mapcomponent::Map::mouseDown, this, &frmMain::mainMouseDown);
    connect(mapArea_, &mapcomponent::Map::mouseUp, this, [this](int button, int, double, double) {
        // Releasing any button other than the left one redraws the main map; left-button tools do
        // their own work in mainMouseDown.
        if (button != 1) {
            mapArea_->Refresh();
        }
    });
    connect(mapArea_, &mapcomponent::Map::mouseMove, this, [this](int, int, double x, double y) {
        // Coordinates are always shown; map tips get the move only while their button is both
        // checked and enabled.
        showMouseCoordinates(x, y);
        QAction* tips = button("maptips");
        if (tips->isChecked() && tips->isEnabled()) {
            emit mapTipMouseMove(x, y);
        }
    });

    // Inset drawing only sets and clears the cancel hint; the cursor and message panel are left to
    // the main map's callbacks.
    connect(mapInset_, &mapcomponent::Map::beforeLayerDraw, this,
            [this] { setPanel("cancelmsg", "Press ESC to stop map drawing"); });
    connect(mapInset_, &mapcomponent::Map::afterLayerDraw, this,
            [this] { setPanel("cancelmsg", ""); });
    connect(mapInset_, &mapcomponent::Map::afterTrackingLayerDraw, this,
            &frmMain::afterInsetTrackingDraw);
    connect(mapInset_, &mapcomponent::Map::mouseDown, this, &frmMain::insetMouseDown);
    connect(mapInset_, &mapcomponent::Map::mouseMove, this, &frmMain::insetMouseMove);
    connect(mapInset_, &mapcomponent::Map::mouseUp, this, &frmMain::insetMouseUp);
}

// Returns null for a key with no button; most callers in this window dereference the result
// directly, so they rely on their keys existing.
QAction* frmMain::button(const std::string& key) const {
    const auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

void frmMain::setPanel(const QString& key, const QString& text) {
    // at() throws for a key that buildStatusBar did not create, unlike panelText, which returns an
    // empty string.
    panels_.at(key)->setText(text);
}

void frmMain::showMouseCoordinates(double x, double y) {
    // With no layers loaded the map has no coordinates to convert, so the last values stay in the
    // panels.
    if (mapArea_->Layers().count() == 0) {
        return;
    }
    const mapcomponent::Point at = mapArea_->ToMapPoint(x, y);
    // One pixel converted to twips and then to map units gives the map distance a pixel covers at
    // the current zoom, which goes to coordinateText with each coordinate.
    const double unitsPerPixel = mapArea_->ToMapDistance(ui::pixelsToTwipsX(1));
    setPanel("lon", "Easting " + coordinateText(at.X, unitsPerPixel));
    setPanel("lat", "Northing " + coordinateText(at.Y, unitsPerPixel));
}

QString frmMain::panelText(const QString& key) const {
    const auto it = panels_.find(key);
    return it == panels_.end() ? QString() : it->second->text();
}

void frmMain::setCurrentTab(int page) {
    vsTab1_->setCurrentIndex(page);
}

// ---- load ----------------------------------------------------------------------------------

void frmMain::load(const LoadOptions& options) {
    if (options.showWindow) {
        // Showing the window and pumping events first lets it paint before the slow database and
        // tree work below.
        showAtRememberedPlace();
        DoEvents();
    }
    button("maptips")->setChecked(false);

    readProjectFile({});
    QApplication::setOverrideCursor(ui::cursorForCode(ui::cursor::Hourglass));
    // The guard restores the hourglass override on every exit from load, including when EndProgram
    // is thrown.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    projectDb_ = openProjectDatabase();
    DoEvents();

    // The scale bars draw into their strip once they arrive; the strip is black.
    QPalette palette = picScaleBar_->palette();
    // The strip is made black before HostScaleBars is created, which gets this window to draw
    // into.
    palette.setColor(QPalette::Window, Qt::black);
    picScaleBar_->setPalette(palette);
    scaleBars_ = new HostScaleBars(*this);
    emit layersChanged();
    DoEvents();

    try {
        FillMapTree(options.viewId);
    } catch (const AppError& e) {
        ui::messageBox(e.what(), kProgramTitle);
        throw EndProgram(e.what(), 1);
    }
    RefreshButtons();
    if (options.openUserManual) {
        ShowUserManual();
    }
}

void frmMain::ShowUserManual() {
    ShowHelpPage(res::UserManual);
}

void frmMain::setSmoothDrawing(bool on) {
    mapArea_->setAntialiased(on);
    mapInset_->setAntialiased(on);
}

void frmMain::showAtRememberedPlace() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window's own size stands in as the area used for centring.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    QList<QRect> screens;
    for (const QScreen* each : QGuiApplication::screens()) {
        screens << each->availableGeometry();
    }
    const auto saved = ui::windowPlaceStore().load(objectName());
    // A saved place is used only if reachablePlace accepts its normal geometry against the current
    // screens; otherwise the window is centred at firstStartSize.
    const auto reachable = saved ? ui::reachablePlace(saved->normal, screens) : std::nullopt;
    if (reachable) {
        setGeometry(*reachable);
    } else {
        const QSize size = firstStartSize(QSize(twipsX(9690), twipsY(6510)), area.size());
        setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                  (area.height() - size.height()) / 2),
                          size));
    }
    // The maximized state is restored only together with a reachable saved place; a centred first
    // start always opens normal.
    if (reachable && saved->maximized) {
        showMaximized();
    } else {
        setWindowState(Qt::WindowNoState);
        show();
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The place is saved before the application quits, so the next start can restore it.
    ui::windowPlaceStore().save(objectName(), ui::placeOf(*this));
    Themes.clear();
    event->accept();
    // Closing the main window ends the program, the hidden region chooser with it.
    QCoreApplication::quit();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Before any map is open there is nothing to redraw; afterwards each resize whitens the inset,
    // makes every inset layer visible and redraws it.
    if (!CurrentMap) {
        return;
    }
    mapInset_->setBackColor(rgbColor(255, 255, 255));
    for (int i = 0; i < mapInset_->Layers().count(); ++i) {
        mapInset_->Layers().item(i)->setVisible(true);
    }
    redrawInset();
}

// ---- tree ----------------------------------------------------------------------------------

void frmMain::FillMapTree(long viewId) {
    tvwData_->clear();
    // The key-to-item map is cleared with the tree because the rebuild below looks parents up in
    // it.
    treeItems_.clear();
    LoadMessages messages;
    try {
        tree_ = std::make_unique<MapTree>(*projectDb_, messages);
    } catch (const AppError&) {
        // Load messages are shown whether or not MapTree throws; on a throw the error still goes
        // up to load.
        showLoadMessages(messages);
        throw;
    }
    showLoadMessages(messages);
    for (const TreeNode& node : tree_->nodes()) {
        // at() finds the parent by key, so nodes() must list each parent before its children or
        // the lookup throws.
        QTreeWidgetItem* item = node.parentKey.empty()
                                    ? new QTreeWidgetItem(tvwData_)
                                    : new QTreeWidgetItem(treeItems_.at(node.parentKey));
        item->setText(0, qs(node.text));
        item->setData(0, Qt::UserRole, qs(node.key));
        item->setExpanded(node.expanded);
        treeItems_[node.key] = item;
    }
    for (const TreeNode& node : tree_->nodes()) {
        // A second pass sets expansion again once every item and its children are in the tree.
        treeItems_[node.key]->setExpanded(node.expanded);
    }
    // A non-zero viewId must name a view of the project, or AppError is thrown and load ends the
    // program; zero opens the map for the region chosen at start with its default view.
    if (viewId != 0) {
        const auto& views = tree_->Views();
        if (std::none_of(views.begin(), views.end(),
                         [viewId](const auto& view) { return view->ViewId == viewId; })) {
            throw AppError(err::InvalidCall, "The project has no view " + std::to_string(viewId));
        }
        const auto view = tree_->view(viewId);
        OpenMap(view->ParentMap, view);
        return;
    }
    const auto map = tree_->map(MapTree::regionMapId(programState().RegionName));
    OpenMap(map, tree_->view(map->DefaultViewId));
}

ui::Answer frmMain::ConfirmLoadMap(const std::string& mapName) {
    return ui::messageBox("Load Layers for Map: " + mapName + " ?", kProgramTitle, ui::Icon::None,
                          ui::Buttons::YesNo);
}

void frmMain::ShowStatus(const std::string& text) {
    setPanel("msg", qs(text));
}

bool frmMain::OpenMap(const std::shared_ptr<cMapInfo>& map,
                      const std::shared_ptr<cViewInfo>& view) {
    // The user is asked only when layers are already loaded; answering No keeps the current map
    // and returns false.
    if (mapArea_->Layers().count() > 0 && ConfirmLoadMap(map->MapName) == ui::Answer::No) {
        return false;
    }
    ShowStatus("Loading " + map->MapName + " Layers...");
    for (const std::string& key : buttonsDisabledWhileLoading()) {
        // buttonsDisabledWhileLoading and rationaleEnabledFor decide the button states; nothing
        // here turns those buttons back on.
        button(key)->setEnabled(false);
    }
    button("rationale")->setEnabled(rationaleEnabledFor(map->MapName));

    ActiveLayerName.clear();
    mapArea_->setMousePointer(ui::cursor::Hourglass);
    mapArea_->Layers().clear();
    Themes.clear();
    mapArea_->setRedrawBatch(25000);

    LayerLoadOptions options;
    options.profiling = programState().ProfilingOn;
    options.loadLogPath = programFile("load.log");
    // Called once per layer during loading; it moves the status bar's progress bar and pumps
    // events so the bar repaints.
    options.progress = [this](const std::string&, int index, int count) {
        loadProgress_->setRange(0, count);
        loadProgress_->setValue(index);
        loadProgress_->show();
        DoEvents();
    };
    const LayerLoadResult result = LoadMapLayers(*projectDb_, *map, mapArea_->Layers(),
                                                 programState().DataPath, Themes, options);
    loadProgress_->hide();
    showLoadMessages(result.messages);
    // complete is false when loading stopped early; CurrentMap still becomes this map, but the
    // view's visibility, title, CurrentView and PreviousExtent stay unchanged.
    const bool loaded = result.complete;
    if (scaleBars_ != nullptr) {
        scaleBars_->setMapSystem(map->System);
    }
    // A view is applied only if loading completed, the view exists and it lists layers.
    const bool showsView = loaded && view && !view->colLayers.empty();
    if (showsView) {
        ApplyViewVisibility(*view);
    }

    mapInset_->Layers().clear();
    // Inset layers are forced visible each time, whatever state they were left in.
    for (const auto& layer : map->colInsetLayers) {
        layer->setVisible(true);
        mapInset_->Layers().add(layer);
    }
    // Both maps go to their full extents before the inset redraws, so the inset frame drawn
    // afterwards shows the whole main map.
    mapArea_->setExtent(mapArea_->fullExtent());
    mapInset_->setExtent(mapInset_->fullExtent());
    redrawInset();

    CurrentMap = map;
    mapArea_->setMousePointer(ui::cursor::ZoomIn);
    // Opening a map always resets the tool to zoom in, whichever tool was in use before.
    button("zi")->setChecked(true);
    CurrentTool = tool::ZoomIn;
    if (showsView) {
        setWindowTitle(qs("Ferrow Aurelith: " + CurrentMap->MapName + " View: " + view->ViewName));
        CurrentView = view;
    }
    if (loaded && view) {
        PreviousExtent = mapArea_->Extent();
    }
    emit layersChanged();
    return loaded;
}

// Every layer hidden but the inset's, then each of the view's layers as the view says.
void frmMain::ApplyViewVisibility(const cViewInfo& view) {
    // First every theme and layer is hidden except inset layers, so a layer the view does not list
    // stays off.
    for (const ThemePtr& theme : Themes.items()) {
        theme->Visible = theme->InsetLayer;
        if (auto layer = mapArea_->Layers().item(qs(theme->Name))) {
            layer->setVisible(theme->InsetLayer);
        }
    }
    for (const std::string& name : view.colLayers) {
        const ThemePtr theme = Themes.find(name);
        if (!theme) {
            continue;  // not loaded: loading stopped before it
        }
        // One query per listed layer reads its visible flag for this view.
        projectdb::RecordSet rows = openRecords(
            *projectDb_, "select visible from viewlayer where viewid = " +
                             std::to_string(view.ViewId) + " and layerid = " + theme->LayerId);
        // A layer with no viewlayer row for this view counts as hidden.
        const bool visible = !rows.eof() && RowReader(rows).yes("visible");
        theme->Visible = visible;
        if (auto layer = mapArea_->Layers().item(qs(name))) {
            layer->setVisible(visible);
        }
    }
}

void frmMain::ShowView(const std::shared_ptr<cViewInfo>& view) {
    // A view without layers changes nothing on the map; only PreviousExtent is reset to the
    // current extent.
    if (!view->colLayers.empty()) {
        ApplyViewVisibility(*view);
        // The cursor is set around Refresh, and the cursor is unset after Refresh returns.
        setCursor(ui::cursorForCode(ui::cursor::ArrowHourglass));
        mapArea_->Refresh();
        unsetCursor();
        setWindowTitle(qs("Ferrow Aurelith: " + CurrentMap->MapName + " View: " + view->ViewName));
        emit layersChanged();
        CurrentView = view;
    }
    PreviousExtent = mapArea_->Extent();
}

void frmMain::treeNodeClick(const std::string& key) {
    // The html button is enabled only when the tree has HTML text for the clicked node.
    button("html")->setEnabled(tree_ && !tree_->htmlOfNode(key).empty());
}

void frmMain::treeNodeDoubleClick(const std::string& key) {
    setPanel("msg", "");
    // Keys are a number followed by 'M' for a map or 'V' for a view: "12M" parses to 12 and opens
    // map 12, while keys shorter than two characters or with another last letter do nothing.
    if (!tree_ || key.size() < 2) {
        return;
    }
    const long id = std::strtol(key.c_str(), nullptr, 10);
    try {
        if (key.back() == 'M') {
            const auto map = tree_->map(id);
            // Double-clicking the map already open does nothing, so no confirmation or reload
            // happens.
            if (CurrentMap && map->MapId == CurrentMap->MapId) {
                return;
            }
            OpenMap(map, tree_->view(map->DefaultViewId));
        } else if (key.back() == 'V') {
            const auto view = tree_->view(id);
            if (view->colLayers.empty()) {
                ShowStatus("View : " + view->ViewName + " doesn't have layers");
            } else if (CurrentMap && view->ParentMap->MapId == CurrentMap->MapId) {
                ShowView(view);
            } else {
                OpenMap(view->ParentMap, view);
            }
        }
    } catch (const AppError& e) {
        // Errors from the tree lookups or loading are shown with their number and not passed on,
        // so the window stays open.
        ui::messageBox("Error: " + std::to_string(e.number()) + "\r\n" + e.what(), kProgramTitle);
    }
}

// ---- toolbar -------------------------------------------------------------------------------

void frmMain::ShowLyrAttribs() {
    emit actionRequested("table");
}

// redraw, fe, zoomprevious, maptips, exit and the exclusive tools are handled here; any other key
// is sent out through actionRequested.
void frmMain::toolbarClick(const std::string& key) {
    if (key == "redraw") {
        mapArea_->Refresh();
    } else if (key == "fe") {
        PreviousExtent = mapArea_->Extent();
        // Full extent uses the inset's full extent, not the main map's own.
        mapArea_->setExtent(mapInset_->fullExtent());
    } else if (key == "zoomprevious") {
        const mapcomponent::Rectangle current = mapArea_->Extent();
        // The current and previous extents are swapped, so pressing the button twice returns to
        // the first view; shouldSwapExtents decides whether a swap happens.
        if (shouldSwapExtents(current, PreviousExtent)) {
            const mapcomponent::Rectangle previous = PreviousExtent;
            PreviousExtent = current;
            mapArea_->setExtent(previous);
        }
    } else if (key == "maptips") {
        // Its pressed state is what a mouse move over the map reads.
    } else if (key == "exit") {
        if (ui::messageBox("Really Quit?", LoadResString(res::AppTitle), ui::Icon::Question,
                           ui::Buttons::YesNo) == ui::Answer::Yes) {
            close();
        }
    } else if (QAction* action = button(key); action && toolGroup_->actions().contains(action)) {
        setToolFromButton(key);
    } else {
        emit actionRequested(qs(key));
    }
}

// Setting the button, CurrentTool and the map cursor together keeps the three in step.
void frmMain::setToolFromButton(const std::string& key) {
    button(key)->setChecked(true);
    CurrentTool = toolOfKey(key);
    mapArea_->setMousePointer(toolCursor(CurrentTool));
}

void frmMain::SetProperCursor() {
    for (const ToolbarButton& b : toolbarButtons()) {
        // maptips is skipped; the last other checked button in toolbar order sets CurrentTool and
        // the cursor.
        if (std::string(b.key) == "maptips" || !button(b.key)->isChecked()) {
            continue;
        }
        CurrentTool = toolOfKey(b.key);
        mapArea_->setMousePointer(toolCursor(CurrentTool));
    }
}

void frmMain::RefreshButtons() {
    // With no active layer, or one missing from Themes, layerButtonStates gets null.
    const ThemePtr active = ActiveLayerName.empty() ? nullptr : Themes.find(ActiveLayerName);
    for (const auto& [key, enabled] : layerButtonStates(active.get())) {
        button(key)->setEnabled(enabled);
    }
}

void frmMain::ActivateLayer(const std::string& name) {
    ActiveLayerName = name;
    // An empty name clears the active layer without a signal; otherwise the mark is stripped, the
    // map redraws only when the layer has a selection to highlight, and activeLayerChanged is
    // emitted.
    if (!name.empty()) {
        ActiveLayerName = StripMark(ActiveLayerName);
        const ThemePtr theme = Themes.find(ActiveLayerName);
        if (theme && theme->hasSelection()) {
            mapArea_->Refresh();
        }
        emit activeLayerChanged(qs(ActiveLayerName));
    }
    RefreshButtons();
}

void frmMain::ToggleLayerVisibility(const std::string& name) {
    if (const ThemePtr theme = Themes.find(StripMark(name))) {
        // Only the theme flag flips here; beforeMainLayerDraw copies it to the map layer on the
        // next draw.
        theme->Visible = !theme->Visible;
    }
}

void frmMain::TableClosed(const std::string& layerName) {
    if (const ThemePtr theme = Themes.find(layerName)) {
        // The theme's table is dropped when its window closes, and the buttons are recomputed from
        // the new state.
        theme->Table = nullptr;
    }
    RefreshButtons();
}

// ---- drawing -------------------------------------------------------------------------------

void frmMain::beforeMainLayerDraw(int index) {
    // The hourglass is set as each layer starts; afterMainLayerDraw restores the tool cursor when
    // layer 0 is done.
    if (mapArea_->MousePointer() != ui::cursor::Hourglass) {
        mapArea_->setMousePointer(ui::cursor::Hourglass);
    }
    const auto layer = mapArea_->Layers().item(index);
    if (!layer) {
        return;
    }
    const ThemePtr theme = Themes.find(layer->Name().toStdString());
    if (!theme) {
        return;  // a layer without a record: drawn as it stands
    }
    if (programState().ProfilingOn) {
        // The start time is taken per layer so afterMainLayerDraw can log how long that layer
        // took.
        drawStart_ = timerSeconds();
    }
    if (theme->Visible) {
        setPanel("msg", "Drawing " + layer->Name());
        setPanel("cancelmsg", "Press ESC to stop map drawing");
        statusBar()->repaint();
        DoEvents();
        // A visible theme is drawn only when isDrawnAtScale allows it at the current extent; a
        // hidden theme turns its layer off.
        layer->setVisible(isDrawnAtScale(*theme, mapArea_->Extent(), mapArea_->fullExtent()));
    } else {
        layer->setVisible(false);
    }
    const auto* features = layer->asFeatureLayer();
    // The active layer's selected points or lines are drawn here, before the layer; polygon
    // selections are drawn in afterMainLayerDraw instead.
    if (features && theme->curRecs && layer->Visible() && ActiveLayerName == theme->Name) {
        if (features->shapeType() == mapcomponent::PointShape) {
            mapArea_->drawRecordset(*theme->curRecs, pointHighlight);
        } else if (features->shapeType() == mapcomponent::LineShape) {
            mapArea_->drawRecordset(*theme->curRecs, lineHighlight);
        }
    }
}

void frmMain::afterMainLayerDraw(int index, bool) {
    const auto layer = mapArea_->Layers().item(index);
    // When layer 0 is done, the cursor and status panels are reset and the inset tracking layer is
    // refreshed, which redraws the extent frame.
    if (index == 0) {
        SetProperCursor();
        setPanel("msg", "");
        setPanel("cancelmsg", "");
        mapInset_->trackingLayer().refresh();
    }
    if (!layer) {
        return;
    }
    if (programState().ProfilingOn) {
        // Each layer's draw time, measured from drawStart_, is appended to drawlog.txt only while
        // profiling is on.
        appendDrawLog(programFile("drawlog.txt"), layer->Name().toStdString(),
                      timerSeconds() - drawStart_);
    }
    const ThemePtr theme = Themes.find(layer->Name().toStdString());
    const auto* features = layer->asFeatureLayer();
    if (theme && features && features->shapeType() == mapcomponent::PolygonShape &&
        theme->curRecs && layer->Visible() && ActiveLayerName == theme->Name) {
        mapArea_->drawRecordset(*theme->curRecs, polygonHighlight);
    }
}

void frmMain::afterMainTrackingDraw() {
    emit mainTrackingDrawn();
    // After listeners of mainTrackingDrawn run, a set TractHighlight is drawn as a solid red fill.
    if (TractHighlight) {
        mapcomponent::Symbol red;
        red.SymbolType = mapcomponent::FillSymbol;
        red.style = 0;
        red.color = rgbColor(255, 0, 0);
        mapArea_->drawShape(*TractHighlight, red);
    }
}

void frmMain::mainMouseDown(int button, int shift, double x, double y) {
    // Only the left button acts; other buttons are handled on mouse up.
    if (button != 1) {
        return;
    }
    switch (CurrentTool) {
        case tool::ZoomIn: {
            // PreviousExtent is saved before tracking, so zoom previous returns to this extent.
            PreviousExtent = mapArea_->Extent();
            if (const auto rect = mapArea_->trackRectangle()) {
                mapArea_->setExtent(*rect);
            }
            break;
        }
        case tool::ZoomOut: {
            PreviousExtent = mapArea_->Extent();
            mapcomponent::Rectangle extent = mapArea_->Extent();
            // Zoom out scales the extent by 2.0 about its centre.
            extent.scaleAboutCenter(2.0);
            mapArea_->setExtent(extent);
            break;
        }
        case tool::Pan:
            PreviousExtent = mapArea_->Extent();
            // The panning cursor shows while pan() runs; PanHand is set when pan() returns.
            mapArea_->setMousePointer(ui::cursor::Panning);
            mapArea_->pan();
            mapArea_->setMousePointer(ui::cursor::PanHand);
            break;
        default:
            // Every other tool is sent out with the shift state and mouse position for its
            // handler.
            emit toolMouseDown(CurrentTool, shift, x, y);
            break;
    }
}

// ---- inset map -----------------------------------------------------------------------------

void frmMain::redrawInset() {
    mapInset_->Refresh();
}

void frmMain::afterInsetTrackingDraw() {
    if (mapArea_->Layers().count() == 0) {
        return;
    }
    mapcomponent::Symbol frame;
    frame.SymbolType = mapcomponent::FillSymbol;
    frame.color = rgbColor(255, 255, 0);
    frame.outlineColor = rgbColor(255, 0, 0);
    frame.style = 9;
    // The main map's extent is drawn on the inset as a yellow frame with a red outline each time
    // the inset's tracking layer draws.
    mapInset_->drawShape(mapcomponent::Shape::fromRectangle(mapArea_->Extent()), frame);
}

void frmMain::insetMouseDown(int button, int, double x, double y) {
    const mapcomponent::Point p = mapInset_->ToMapPoint(x, y);
    // A drag starts only on a left press whose map point lies inside the main extent shown on the
    // inset.
    if (button != 1 || !mapArea_->Extent().contains(p)) {
        return;
    }
    insetDrag_ = std::make_unique<output::DragFeedback>();
    insetDrag_->DragStart(mapArea_->Extent(), *mapInset_, x, y);
}

void frmMain::insetMouseMove(int, int, double x, double y) {
    if (insetDrag_) {
        insetDrag_->DragMove(x, y);
    }
}

void frmMain::insetMouseUp(int, int, double, double) {
    if (insetDrag_) {
        // The rectangle where the frame was dropped becomes the main map's extent after the drag
        // object is released.
        const mapcomponent::Rectangle dropped = insetDrag_->DragFinish(*mapInset_);
        insetDrag_.reset();
        mapInset_->setMousePointer(ui::cursor::Default);
        mapArea_->setExtent(dropped);
    }
    // The inset's cursor returns to PanHand after every release, with or without a drag.
    mapInset_->setMousePointer(ui::cursor::PanHand);
}

}  // namespace tractview::core
