#pragma once

#include <QString>

#include "viewer/mapcomponent/Symbol.h"

class QWidget;

namespace mapcomponent {
class Map;
}

namespace legend {

class SymbolBox;

// One legend entry: binds a symbol box to a caption control (a check box or a read-only
// line edit) and draws a map symbol into the box. Positions are in twips.
class cLegend {
  public:
    SymbolBox* Picturebox() const { return picturebox_; }
    void setPicturebox(SymbolBox* box) { picturebox_ = box; }
    QWidget* Checkbox() const { return checkbox_; }
    void setCheckbox(QWidget* caption) { checkbox_ = caption; }

    double Top() const;
    void setTop(double twips);
    double Left() const;
    void setLeft(double twips);
    bool Visible() const;
    void setVisible(bool visible);
    bool LayerVisible() const;
    void setLayerVisible(bool visible);
    QString Caption() const;
    void setCaption(const QString& caption);
    QString LayerName() const { return layerName_; }
    void setLayerName(const QString& name) { layerName_ = name; }

    // Shows LayerName as the caption and draws the symbol; none draws an image layer's box.
    void AddEntry(mapcomponent::Map* map, const mapcomponent::Symbol* symbol);

  private:
    SymbolBox* picturebox_ = nullptr;
    QWidget* checkbox_ = nullptr;
    QString layerName_;
};

// Position (from 0) of the first layer whose name equals name ignoring case, or -1.
int GetLayerIndex(mapcomponent::Map* map, const QString& name);

}  // namespace legend
