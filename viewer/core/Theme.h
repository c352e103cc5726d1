// The per-layer record of the main window, and the collection that keys them
// by layer name.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::core {

struct Theme {
    std::string Name;
    std::string Database;      // layer folder, as stored
    std::string GeodatasetNm;  // data set (or image file) name
    bool IsImage = false;
    bool HasFile = true;   // false for a drawing table or a server layer
    bool Added = false;    // added by the user for this session, not a LayerInfo row
    bool Visible = false;  // the user's wish to see the layer
    bool VisibleAtStart = false;
    std::string LayerId;  // decimal text
    bool InsetLayer = false;
    bool OnLegend = false;
    bool Identifiable = false;
    std::string idFieldNm;
    std::string LabelField;
    std::string HotLinkField;
    std::string Html;
    bool LabelRendered = false;
    float TextSizeFactor = 8;
    float MaxScaleFactor = 1;
    float MinScaleFactor = 0.001f;
    mapcomponent::RecordSetPtr curRecs;  // the current selection, or none
    QPointer<QWidget> Table;             // the open table window, or none

    bool hasSelection() const { return curRecs != nullptr; }
};

using ThemePtr = std::shared_ptr<Theme>;

// Layer records by name (compared without regard to case), in the order added.
class ThemeCollection {
  public:
    // Throws AppError 457 when a record of that name is already there.
    void add(ThemePtr theme);
    // Null when absent.
    ThemePtr find(const std::string& name) const;
    // Throws AppError 5 when absent.
    ThemePtr item(const std::string& name) const;
    int count() const { return int(themes_.size()); }
    const std::vector<ThemePtr>& items() const { return themes_; }
    // Forgets the record of that name; false when absent.
    bool remove(const std::string& name);
    // Closes every open table window and forgets every record (ClearThemes).
    void clear();

  private:
    std::vector<ThemePtr> themes_;
};

// The legend marks a layer drawn only within a scale range with one trailing "*".
std::string StripMark(std::string name);
// The layer's name as the legend shows it, the mark included.
std::string MarkedName(const Theme& theme);

}  // namespace tractview::core
