// The renderer legend window: lists every value or class of a layer's value-map or
// class-break renderer with its symbol and label. A layer drawn otherwise has nothing to
// list; the window then closes itself on its timer's first tick.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "viewer/mapcomponent/Layer.h"
#include "viewer/mapcomponent/Symbol.h"

class QLineEdit;
class QScrollArea;
class QTimer;

namespace mapcomponent {
class Map;
}

namespace legend {

class SymbolBox;

class frmRlegend : public QDialog {
    Q_OBJECT

  public:
    explicit frmRlegend(QWidget* parent = nullptr);

    // Set by the opener before the window is shown.
    mapcomponent::LayerPtr theMapLayer;
    mapcomponent::Map* f_mapMain = nullptr;

    // Builds the entries; runs once, when the window is first shown.
    void Load();
    // "Value map", "Class breaks", or empty when nothing is listed.
    QString rendererKind() const { return kind_; }

    int entryCount() const { return int(entries_.size()); }
    SymbolBox* picLegend(int k) const { return entries_.at(k - 1).box; }
    QLineEdit* txtLegend(int k) const { return entries_.at(k - 1).text; }
    double entryTop(int k) const;
    // In twips.
    double scrollableHeight() const { return scrollableHeight_; }
    QTimer* Timer1() const { return timer1_; }
    // One tick of Timer1: stops it and closes the window.
    void Timer1_Timer();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Entry {
        SymbolBox* box;
        QLineEdit* text;
    };
    // Label and symbol of each listed value or class.
    struct Item {
        QString label;
        const mapcomponent::Symbol* symbol;
    };

    void removeEntries();
    void build(const std::vector<Item>& items);
    Entry createEntry();

    QScrollArea* picLeg_;
    QWidget* content_;
    std::vector<Entry> entries_;
    QTimer* timer1_;
    QString kind_;
    double scrollableHeight_ = 0;
    bool loaded_ = false;
};

}  // namespace legend
