/*
 * Answers rationale-tool clicks on the main map. ShowRationale sets up the cursor, the tract list
 * and, for a Shift-click, a highlight square and a progress window. It then calls searchLayer for
 * each map layer in index order. A plain click stops at the first tract layer that yields a page
 * and shows it through pageDisplay_. A list search collects rows from every tract layer into the
 * tract list and foundTracts_, then shows the list. Each step runs under underErrorRule, so one
 * failing step does not stop the rest.
 */
#include "viewer/core/TractRationale.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "platform/projectdb/SqlText.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/UiService.h"
#include "viewer/core/AppError.h"
#include "viewer/core/HelpPages.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Resources.h"
#include "viewer/core/RowReader.h"
#include "viewer/core/Toolbar.h"
#include "viewer/core/frmLoadingTree.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmTractList.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// Converted to map units by ToMapDistance at each click, so the search radius follows the zoom.
constexpr double kSearchTolerance = 70;  // mouse units around the click
// Gives the highlight square a side of 70 mouse units, matching the search radius times two.
constexpr double kHighlightHalfSide = 35;
constexpr int kRationaleCursor = 14;  // arrow with question mark

// One step of the search: an error is shown and the search goes on with the next
// step, except a key already in FoundTracts, which is passed over.
template <class Step>
void underErrorRule(Step&& step) {
    // Holds the number and text of a caught error so the message box is shown after the handlers
    // have finished.
    long number = 0;
    std::string text;
    try {
        step();
        return;
    } catch (const AppError& e) {
        // Silently skips a tract found twice in one list search.
        if (e.number() == err::DuplicateKey) {
            return;
        }
        number = e.number();
        text = e.what();
    } catch (const std::exception& e) {
        number = err::InvalidCall;
        text = e.what();
    }
    ui::messageBox("Error number " + std::to_string(number) + ": " + text, kProgramTitle,
                   ui::Icon::Information);
}

// Reads the field on the current record; a missing field gives an empty string.
std::string textOfFirst(const mapcomponent::RecordSet& found, const char* field) {
    const auto value = found.Fields(field);
    return value ? value->valueAsString().toStdString() : std::string();
}

}  // namespace

struct TractRationale::Search {
    // True for a Shift-click (shift == 1): every tract layer is searched and none stops the loop.
    bool listMode = false;
    mapcomponent::Shape point;
    double tolerance = 0;
    // Counts tract layers reached in list mode, and drives the progress bar.
    int tractLayersCounted = 0;
};

TractRationale::TractRationale(frmMain& host)
    : QObject(&host), host_(host), pageDisplay_(ShowPageOrSay) {
    connect(&host, &frmMain::toolMouseDown, this, [this](int tool, int shift, double x, double y) {
        // Only clicks made with the rationale tool reach ShowRationale.
        if (tool == tool::Rationale) {
            ShowRationale(x, y, shift);
        }
    });
}

TractRationale::~TractRationale() = default;

frmTractList& TractRationale::tractList() {
    if (tractList_ == nullptr) {
        // Created on first use and kept for later searches.
        tractList_ = new frmTractList(host_, *this);
    }
    return *tractList_;
}

frmLoadingTree& TractRationale::loadingTree() {
    if (loadingTree_ == nullptr) {
        loadingTree_ = new frmLoadingTree(&host_);
    }
    return *loadingTree_;
}

void TractRationale::showPage(const std::string& storedPath) const {
    // Does nothing when an empty function was set.
    if (pageDisplay_) {
        pageDisplay_(storedPath);
    }
}

void TractRationale::ShowRationale(double x, double y, int shift) {
    mapcomponent::Map& map = *host_.MapArea();
    Search search;
    search.listMode = shift == 1;

    underErrorRule([&] {
        map.setMousePointer(ui::cursor::Hourglass);
        tractList().clearRows();
    });
    if (search.listMode) {
        underErrorRule([&] {
            const mapcomponent::Point topLeft =
                map.ToMapPoint(x - kHighlightHalfSide, y - kHighlightHalfSide);
            const mapcomponent::Point bottomRight =
                map.ToMapPoint(x + kHighlightHalfSide, y + kHighlightHalfSide);
            // The square is placed only for this refresh of the tracking layer and cleared right
            // after it.
            host_.TractHighlight = mapcomponent::Shape::fromRectangle(
                mapcomponent::Rectangle(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y));
            map.trackingLayer().refresh();
            host_.TractHighlight.reset();
            // The previous list search's tracts are dropped before a new one starts.
            foundTracts_ = TractCollection();
            QProgressBar* progress = loadingTree().ProgressBar1();
            progress->setRange(0, map.Layers().count());
            progress->setValue(0);
            loadingTree().show();
        });
    }
    // Lets the hourglass, the highlight and the progress window appear before the layer loop
    // blocks.
    QCoreApplication::processEvents();

    underErrorRule([&] {
        const mapcomponent::Point p = map.ToMapPoint(x, y);
        search.point = mapcomponent::Shape::point(p.X, p.Y);
        // Computed once and used for every layer.
        search.tolerance = map.ToMapDistance(kSearchTolerance);
    });
    for (int i = 0; i < map.Layers().count(); ++i) {
        bool shown = false;
        // If a step throws, shown stays false and the loop moves to the next layer.
        underErrorRule([&] { shown = searchLayer(search, i); });
        if (shown) {
            // Returns early once a page is shown; searchLayer has already restored the cursor, and
            // no message appears.
            return;
        }
    }

    underErrorRule([&] {
        if (loadingTree_) {
            loadingTree_->close();
        }
        map.setMousePointer(kRationaleCursor);
    });
    underErrorRule([&] {
        if (search.listMode && tractList().rowCount() > 0) {
            tractList().show();
            tractList().raise();
        } else {
            // Also shown for a plain click that found no page.
            ui::messageBox("No tracts were found", kProgramTitle, ui::Icon::Information);
        }
    });
}

bool TractRationale::searchLayer(Search& search, int index) {
    mapcomponent::Map& map = *host_.MapArea();
    const mapcomponent::LayerPtr layer = map.Layers().item(index);
    const mapcomponent::FeatureLayer* features = layer ? layer->asFeatureLayer() : nullptr;
    // Layers that are not feature layers, or have no TRACT field, are skipped and are not counted
    // in the progress bar.
    if (features == nullptr || features->store()->fieldIndex("TRACT") < 0) {
        return false;
    }
    bool qualifies = layer->Visible();
    if (search.listMode) {
        // The count goes up before the visibility and shape checks, so it includes non-polygon
        // tract layers.
        loadingTree().ProgressBar1()->setValue(++search.tractLayersCounted);
        qualifies = true;  // hidden tract layers are searched as well
    }
    if (!qualifies || features->shapeType() != mapcomponent::PolygonShape) {
        return false;
    }
    // The empty QString adds no attribute filter to the distance search.
    const mapcomponent::RecordSetPtr found =
        features->SearchByDistance(search.point, search.tolerance, QString());
    if (!found || found->isEmpty()) {
        return false;
    }
    found->moveFirst();
    // Only the first found record is used, even if several polygons lie within the tolerance.
    const std::string tractId = textOfFirst(*found, "TRACT");
    if (tractId.empty()) {
        return false;
    }
    // The identifier is data: quoted as a literal, whatever quotes it holds.
    projectdb::RecordSet pages =
        openRecords(*host_.ProjectDb(),
                    "select html from layerinfo where layername=" + projectdb::quoteText(tractId));
    if (pages.eof()) {
        return false;
    }
    const std::string html = RowReader(pages).text("html");
    if (html.empty()) {
        return false;
    }
    if (!search.listMode) {
        // The page path is joined to DataPath with no separator added.
        showPage(programState().DataPath + html);
        map.setMousePointer(kRationaleCursor);
        return true;
    }
    const bool hasDepositType = features->store()->fieldIndex("DEP_TYPE") >= 0;
    const std::string depositType = hasDepositType ? textOfFirst(*found, "DEP_TYPE") : "";
    tractList().addRow(tractId, depositType, html);
    foundTracts_.add({tractId, layer->Name().toStdString(), depositType, html});
    // Returns false in list mode so the loop goes on to the remaining layers.
    return false;
}

}  // namespace tractview::core
