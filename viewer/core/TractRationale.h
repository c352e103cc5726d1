// The rationale tool: a click on the main map opens the rationale page of the
// topmost visible tract under the mouse; a Shift-click collects every tract
// under the mouse, over all tract layers, into the tract list.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "viewer/core/Tract.h"

namespace tractview::core {

class frmLoadingTree;
class frmMain;
class frmTractList;

class TractRationale : public QObject {
    Q_OBJECT

  public:
    // Opens a rationale page, given as stored (data path + page); the default shows
    // it in the page window.
    using PageDisplay = std::function<void(const std::string& storedPath)>;

    // Answers host's rationale-tool clicks from now on.
    explicit TractRationale(frmMain& host);
    ~TractRationale() override;

    // x, y: the click in the main map's mouse coordinates; shift 1 collects a list.
    void ShowRationale(double x, double y, int shift);

    // The tracts of the last Shift-click.
    const TractCollection& FoundTracts() const { return foundTracts_; }
    // The single tract list window, made on first use.
    frmTractList& tractList();
    frmLoadingTree& loadingTree();

    void setPageDisplay(PageDisplay display) { pageDisplay_ = std::move(display); }
    void showPage(const std::string& storedPath) const;

  private:
    struct Search;
    // Runs the steps for map layer `index`; true once a plain click showed a page.
    bool searchLayer(Search& search, int index);

    frmMain& host_;
    TractCollection foundTracts_;
    frmTractList* tractList_ = nullptr;
    frmLoadingTree* loadingTree_ = nullptr;
    PageDisplay pageDisplay_;
};

}  // namespace tractview::core
