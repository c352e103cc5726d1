/*
 * Moves and shows one entry's symbol box and caption control together in twips. Caption and check
 * state are read or written through whichever control type the caption widget turns out to be. Top
 * follows the caption control and Left follows the symbol box. setLayerName must come before
 * AddEntry, which copies the layer name into the caption. GetLayerIndex searches the map's layers
 * by name, ignoring case.
 */
#include "viewer/legend/cLegend.h"

#include <QCheckBox>
#include <QLineEdit>

#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/SymbolDrawing.h"
#include "viewer/legend/TwipsPlacement.h"
#include "viewer/mapcomponent/Map.h"

namespace legend {

namespace {
// Only the position changes; the width and height stay as stored.
void moveTwips(QWidget* widget, double left, double top) {
    QRectF rect = twipsRect(widget);
    rect.moveTo(left, top);
    placeTwips(widget, rect);
}
}  // namespace

double cLegend::Top() const {
    return twipsRect(checkbox_).top();
}

void cLegend::setTop(double twips) {
    // Both controls take the same top, so they line up even if they started at different tops.
    moveTwips(checkbox_, twipsRect(checkbox_).left(), twips);
    moveTwips(picturebox_, twipsRect(picturebox_).left(), twips);
}

double cLegend::Left() const {
    return twipsRect(picturebox_).left();
}

void cLegend::setLeft(double twips) {
    const QRectF box = twipsRect(picturebox_);
    moveTwips(picturebox_, twips, box.top());
    // The caption goes 100 twips right of the box's right edge: a box at 50 that is 370 wide puts
    // it at 520.
    moveTwips(checkbox_, twips + box.width() + 100, twipsRect(checkbox_).top());
}

bool cLegend::Visible() const {
    // The check ignores whether the parent itself is shown.
    return checkbox_->isVisibleTo(checkbox_->parentWidget());
}

void cLegend::setVisible(bool visible) {
    checkbox_->setVisible(visible);
    picturebox_->setVisible(visible);
}

bool cLegend::LayerVisible() const {
    auto* check = qobject_cast<QCheckBox*>(checkbox_);
    // A line-edit caption always reads as not visible.
    return check && check->isChecked();
}

void cLegend::setLayerVisible(bool visible) {
    if (auto* check = qobject_cast<QCheckBox*>(checkbox_))
        check->setChecked(visible);
}

QString cLegend::Caption() const {
    if (auto* check = qobject_cast<QCheckBox*>(checkbox_))
        return check->text();
    if (auto* edit = qobject_cast<QLineEdit*>(checkbox_))
        return edit->text();
    return {};
}

void cLegend::setCaption(const QString& caption) {
    if (auto* check = qobject_cast<QCheckBox*>(checkbox_))
        check->setText(caption);
    if (auto* edit = qobject_cast<QLineEdit*>(checkbox_))
        edit->setText(caption);
}

void cLegend::AddEntry(mapcomponent::Map*, const mapcomponent::Symbol* symbol) {
    setCaption(layerName_);
    drawSymbol(*picturebox_, symbol);
}

int GetLayerIndex(mapcomponent::Map* map, const QString& name) {
    const mapcomponent::LayerList& layers = map->Layers();
    // Both sides are upper-cased, so "roads" matches "ROADS"; the first match is returned.
    const QString wanted = name.toUpper();
    for (int i = 0; i < layers.count(); ++i) {
        if (layers.item(i)->Name().toUpper() == wanted)
            return i;
    }
    return -1;
}

}  // namespace legend
