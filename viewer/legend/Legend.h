#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/mapcomponent/Color.h"

class QCheckBox;
class QScrollArea;

namespace mapcomponent {
class Map;
}

namespace legend {

class SymbolBox;

// What the legend reads from the host's record of a layer. A scale range of 0.001 to 1
// means that the layer has none.
struct LegendTheme {
    bool Visible = true;
    float MinScaleFactor = 0.001f;
    float MaxScaleFactor = 1.0f;
};

// The host's records keyed by layer name; none for a layer the host does not know.
using ThemeLookup = std::function<std::optional<LegendTheme>(const QString& layerName)>;

// The table of contents beside the map: one entry per map layer, top layer first, each a
// symbol box and a check box captioned with the layer name ("*" appended when the layer
// has a scale range). The control never changes host state; it reports the user's
// actions through signals. Only a drop on another entry changes the map (the layer order).
//
// Entries are numbered from 1; entry 1 is the template the others are copied from.
class Legend : public QWidget {
    Q_OBJECT

  public:
    explicit Legend(QWidget* parent = nullptr);

    void SetMapSource(mapcomponent::Map* map) { map_ = map; }
    // Without one every layer counts as visible with no scale range.
    void SetThemes(ThemeLookup themes) { themes_ = std::move(themes); }

    // Rebuilds every entry from the map and the host's records.
    void LoadLegend();
    // Highlights (yellow) the entry of the layer called name; every other entry is white.
    void SetActiveLayer(const QString& name);
    // Destroys entries n down to 2 and hides entry 1; nothing when at most one exists.
    void ClearLegend();

    mapcomponent::Color BackColor() const { return backColor_; }
    void setBackColor(mapcomponent::Color color);
    // True once BackColor was written: the host then saves it under "BackColor".
    bool backColorChanged() const { return backColorChanged_; }
    QString activeLayer() const { return activeLayer_; }

    int entryCount() const { return int(entries_.size()); }
    SymbolBox* symbolBox(int k) const { return entries_.at(k - 1).box; }
    QCheckBox* checkBox(int k) const { return entries_.at(k - 1).check; }
    double entryTop(int k) const;
    // In twips, as set by LoadLegend.
    double scrollableHeight() const { return scrollableHeight_; }

  signals:
    // The caption of the entry chosen as active, scale-range mark included.
    void NewActiveLayer(QString layer);
    // The caption of the check box the user clicked, scale-range mark included.
    void ToggleLayerVisibility(QString layer);
    // A double click on the entry of a feature layer that has a renderer: the host opens
    // the renderer legend window for map layer layerIndex.
    void OpenRendererLegend(int layerIndex);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Entry {
        SymbolBox* box;
        QCheckBox* check;
    };

    Entry createEntry(int k);
    void layoutEntries();
    void applyScrollableHeight();
    void onPressed(int k, Qt::MouseButton button);
    void onMoved(int k, QPoint globalPos);
    void onReleased(int k, QPoint globalPos);
    void onDoubleClicked(int k);
    void dropOn(int k);
    int symbolBoxAt(QPoint globalPos) const;
    bool overViewportBackground(QPoint globalPos) const;
    LegendTheme themeOf(const QString& layerName) const;

    QScrollArea* picLeg_;
    QWidget* content_;
    std::vector<Entry> entries_;
    mapcomponent::Map* map_ = nullptr;
    ThemeLookup themes_;
    bool loadingLegend_ = false;
    bool dragging_ = false;
    int dragLayerIndex_ = -1;
    QString activeLayer_;
    mapcomponent::Color backColor_ = mapcomponent::rgbColor(255, 255, 255);
    bool backColorChanged_ = false;
    double scrollableHeight_ = 0;
    QImage rendererIcon_;
};

}  // namespace legend
