/*
 * Builds and drives the legend's entries, each a SymbolBox paired with a QCheckBox and placed in
 * twips on a content widget inside a scroll area. LoadLegend clears every entry but the first,
 * then for each map layer creates an entry copied from entry 1, stacks it below the one before,
 * and hands both controls to a cLegend, which sets the caption and draws the symbol. Each box's
 * mouse signals go through onPressed, onMoved and onReleased: a left press starts a drag, a
 * release on another box reorders the map's layers and reloads, and a release on the same box
 * makes that layer active. loadingLegend_ silences visibility signals during a load, and
 * scrollableHeight_ set by LoadLegend sizes the content on every layout.
 */
#include "viewer/legend/Legend.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <cmath>

#include "platform/ui/Twips.h"
#include "viewer/legend/RendererIcon.h"
#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/TwipsPlacement.h"
#include "viewer/legend/cLegend.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace legend {

namespace {

// Twips (left, top, width, height) of entry 1's symbol box; createEntry copies its size to every
// later entry.
const QRectF kTemplateBox(50, 50, 370, 255);
// Its left of 480 sits 60 twips right of the box's right edge (50 + 370); layoutEntries later
// replaces the left and width of both controls.
const QRectF kTemplateCheck(480, 50, 1155, 255);
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);

// Auto-fill makes the widget paint its Window role itself; without it the palette colour would not
// show.
void setBackground(QWidget* widget, const QColor& color) {
    // A check box fills with its button colour unless told otherwise.
    widget->setBackgroundRole(QPalette::Window);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The caption names the layer, followed by "*" when the layer has a scale range.
QString withoutScaleMark(const QString& caption) {
    // Only one trailing "*" is removed, so "Roads*" becomes "Roads".
    return caption.endsWith(QLatin1Char('*')) ? caption.chopped(1) : caption;
}

bool hasScaleRange(const LegendTheme& theme) {
    // Only the default bounds count as no range; a change to either one marks the layer, so Min
    // 0.001 and Max 0.5 gives true and the caption "Roads*".
    return theme.MinScaleFactor != 0.001f || theme.MaxScaleFactor != 1.0f;
}

// A feature layer drawn by values or classes shows the renderer icon.
bool drawnByClasses(const mapcomponent::Layer& layer) {
    // The cast is null for layers that are not feature layers, so those layers, and feature layers
    // without a renderer or with a Label renderer, all return false.
    const auto* feature = dynamic_cast<const mapcomponent::FeatureLayer*>(&layer);
    return feature && feature->RENDERER() &&
           feature->RENDERER()->kind() != mapcomponent::Renderer::Kind::Label;
}

}  // namespace

// content_ has no parent here; setWidget makes the scroll area its owner.
Legend::Legend(QWidget* parent)
    : QWidget(parent),
      picLeg_(new QScrollArea(this)),
      content_(new QWidget),
      rendererIcon_(rendererIcon()) {
    picLeg_->setWidget(content_);
    // Not resizable, so the content's height comes only from applyScrollableHeight and can exceed
    // the viewport to scroll.
    picLeg_->setWidgetResizable(false);
    picLeg_->setFrameShape(QFrame::NoFrame);
    setBackColor(backColor_);
    // setBackColor raises the flag, so it is cleared here: the default colour does not count as
    // written.
    backColorChanged_ = false;

    // entries_ is still empty, so createEntry copies nothing, and the template is placed from the
    // constants instead.
    entries_.push_back(createEntry(1));
    Entry& first = entries_.front();
    placeTwips(first.box, kTemplateBox);
    placeTwips(first.check, kTemplateCheck);
    first.box->setBackColor(palette().color(QPalette::Base));
    first.box->clearPicture();
    setBackground(first.check, kWhite);
    first.box->hide();
    // The control starts at 1935 by 1695 twips, converted to pixels.
    resize(int(std::lround(tractview::ui::twipsToPixelsX(1935))),
           int(std::lround(tractview::ui::twipsToPixelsY(1695))));
}

// k is captured by value. Entries are only added and removed at the back, so k stays the entry's
// position.
Legend::Entry Legend::createEntry(int k) {
    Entry entry{new SymbolBox(content_), new QCheckBox(content_)};
    connect(entry.box, &SymbolBox::pressed, this,
            [this, k](Qt::MouseButton button) { onPressed(k, button); });
    connect(entry.box, &SymbolBox::moved, this, [this, k](QPoint pos) { onMoved(k, pos); });
    connect(entry.box, &SymbolBox::released, this,
            [this, k](Qt::MouseButton, QPoint pos) { onReleased(k, pos); });
    connect(entry.box, &SymbolBox::doubleClicked, this, [this, k] { onDoubleClicked(k); });
    QCheckBox* check = entry.check;
    // The caption is read at click time, so it is the text LoadLegend last set, "*" included.
    connect(check, &QCheckBox::clicked, this, [this, check] {
        // Clicks handled while LoadLegend runs, such as during its processEvents call, emit
        // nothing.
        if (!loadingLegend_)
            emit ToggleLayerVisibility(check->text());
    });
    if (!entries_.empty()) {
        // A copy of the template: same size, font and colours, hidden until shown.
        const Entry& model = entries_.front();
        // The copy starts at the template's top; LoadLegend moves it with cLegend::setTop.
        placeTwips(entry.box, twipsRect(model.box));
        placeTwips(entry.check, twipsRect(model.check));
        entry.box->setBackColor(model.box->backColor());
        entry.check->setFont(model.check->font());
        setBackground(entry.check, model.check->palette().color(QPalette::Window));
        entry.box->hide();
        entry.check->hide();
    }
    return entry;
}

// Only the viewport, the content and the template's check box change now; later entries take the
// template's colour when createEntry copies it.
void Legend::setBackColor(mapcomponent::Color color) {
    backColor_ = color;
    backColorChanged_ = true;
    setBackground(picLeg_->viewport(), mapcomponent::toQColor(color));
    setBackground(content_, mapcomponent::toQColor(color));
    if (!entries_.empty())
        setBackground(entries_.front().check, mapcomponent::toQColor(color));
}

// Read from the stored twips, so there is no pixel rounding. at() throws when k is outside 1 to
// entryCount().
double Legend::entryTop(int k) const {
    return twipsRect(checkBox(k)).top();
}

void Legend::ClearLegend() {
    QCoreApplication::processEvents();
    // With only the template left, the template is not hidden either.
    if (entries_.size() <= 1)
        return;
    // Later, not now: the drop that rebuilds the legend runs inside an entry's own handler.
    while (entries_.size() > 1) {
        entries_.back().box->hide();
        entries_.back().check->hide();
        entries_.back().box->deleteLater();
        entries_.back().check->deleteLater();
        entries_.pop_back();
    }
    // The template is hidden but kept, because later entries are copied from it.
    entries_.front().box->hide();
    entries_.front().check->hide();
}

LegendTheme Legend::themeOf(const QString& layerName) const {
    // Without a lookup, and with unknown layers through value_or, the default theme applies:
    // visible, with no scale range.
    if (!themes_)
        return {};
    return themes_(layerName).value_or(LegendTheme{});
}

void Legend::LoadLegend() {
    ClearLegend();
    loadingLegend_ = true;
    Entry& first = entries_.front();
    first.check->setChecked(true);
    setBackground(first.check, kWhite);
    first.box->clearPicture();

    // Without a map the count is 0, so the template stays hidden and the scrollable height is 0.
    const int count = map_ ? map_->Layers().count() : 0;
    first.check->setVisible(count > 0);
    first.box->setVisible(count > 0);

    double total = 0;
    for (int i = 0; i < count; ++i) {
        // k numbers the entry and i the map layer, so layer 0 fills entry 1.
        const int k = i + 1;
        const mapcomponent::LayerPtr layer = map_->Layers().item(i);
        const QString name = layer->Name();
        const mapcomponent::Symbol* symbol = nullptr;
        // A symbol is read only when LayerType is 0. Otherwise it stays null and drawSymbol draws
        // a magenta box with a border.
        if (layer->LayerType() == 0)
            symbol = &layer->asFeatureLayer()->symbol();

        double previousTop = 0;
        // Entry 1 reuses the template. The previous top is read before entries_ grows.
        if (k > 1) {
            previousTop = entryTop(k - 1);
            entries_.push_back(createEntry(k));
            entries_.back().box->clearPicture();
            entries_.back().box->show();
        }
        const LegendTheme theme = themeOf(name);
        Entry& entry = entries_[i];
        entry.check->setChecked(theme.Visible);

        cLegend item;
        item.setPicturebox(entry.box);
        item.setCheckbox(entry.check);
        const double boxHeight = twipsRect(entry.box).height();
        if (k > 1)
            item.setTop(previousTop + boxHeight + 50);
        item.setVisible(true);
        item.setLayerName(hasScaleRange(theme) ? name + QLatin1Char('*') : name);
        item.AddEntry(map_, symbol);
        // Each layer adds its box height plus 150; three boxes of 255 give 1215 twips.
        total += std::nearbyint(boxHeight + 150);

        // This replaces the symbol AddEntry just drew with the renderer icon on white.
        if (drawnByClasses(*layer)) {
            entry.box->setPicture(rendererIcon_);
            entry.box->setBackColor(kWhite);
        }
    }
    scrollableHeight_ = total;
    layoutEntries();
    // Events run here while loadingLegend_ is still true, so clicks handled here emit nothing.
    QCoreApplication::processEvents();
    loadingLegend_ = false;
}

void Legend::SetActiveLayer(const QString& name) {
    for (const Entry& entry : entries_) {
        // Matching is exact and case-sensitive once the "*" is dropped. activeLayer_ takes name
        // even when no entry matches.
        const bool active = withoutScaleMark(entry.check->text()) == name;
        setBackground(entry.check, active ? kYellow : kWhite);
    }
    activeLayer_ = name;
}

void Legend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutEntries();
}

// Left edges and widths are fixed here; tops and heights keep the values LoadLegend set.
void Legend::layoutEntries() {
    picLeg_->setGeometry(contentsRect());
    // Narrower than 760 twips the check boxes keep no width rather than a negative one.
    const double checkWidth = std::max(0.0, tractview::ui::pixelsToTwipsX(width()) - 760);
    for (const Entry& entry : entries_) {
        const QRectF box = twipsRect(entry.box);
        const QRectF check = twipsRect(entry.check);
        placeTwips(entry.box, QRectF(50, box.top(), 350, box.height()));
        placeTwips(entry.check, QRectF(450, check.top(), checkWidth, check.height()));
    }
    applyScrollableHeight();
}

void Legend::applyScrollableHeight() {
    const int height = int(std::lround(tractview::ui::twipsToPixelsY(scrollableHeight_)));
    const QSize viewport = picLeg_->viewport()->size();
    // The content is as wide as the viewport, so nothing scrolls sideways. It is never shorter
    // than the viewport, so the background colour fills all of it.
    content_->resize(viewport.width(), std::max(height, viewport.height()));
}

void Legend::onPressed(int k, Qt::MouseButton button) {
    // A right press makes the layer active from its caption, "*" included, without highlighting
    // the entry or starting a drag.
    if (button == Qt::RightButton) {
        activeLayer_ = checkBox(k)->text();
        emit NewActiveLayer(activeLayer_);
        return;
    }
    // Any other button starts a drag from map layer k - 1.
    dragLayerIndex_ = k - 1;
    dragging_ = true;
}

void Legend::onMoved(int k, QPoint globalPos) {
    if (!dragging_)
        return;
    // Moves keep arriving from the pressed box, so k is the dragged entry: the cursor shows a
    // forbidden sign over empty viewport background.
    if (overViewportBackground(globalPos))
        symbolBox(k)->setCursor(Qt::ForbiddenCursor);
    else
        symbolBox(k)->unsetCursor();
}

void Legend::onReleased(int k, QPoint globalPos) {
    if (!dragging_)
        return;
    dragging_ = false;
    symbolBox(k)->unsetCursor();
    // A result of 0 means the release was over no visible box, or outside the viewport, so nothing
    // happens.
    const int target = symbolBoxAt(globalPos);
    if (target > 0)
        dropOn(target);
}

void Legend::dropOn(int k) {
    // A drop on another entry moves the dragged layer to that entry's map position, redraws the
    // map and rebuilds every entry.
    if (k - 1 != dragLayerIndex_) {
        if (!map_)
            return;
        map_->Layers().MoveTo(dragLayerIndex_, k - 1);
        map_->Refresh();
        LoadLegend();
        return;
    }
    // A drop on its own box highlights that entry yellow, whites the others and reports it as
    // active.
    for (int other = 1; other <= entryCount(); ++other) {
        if (other != k)
            setBackground(checkBox(other), kWhite);
    }
    activeLayer_ = checkBox(k)->text();
    emit NewActiveLayer(activeLayer_);
    setBackground(checkBox(k), kYellow);
}

void Legend::onDoubleClicked(int k) {
    // The index is recorded even when nothing opens.
    dragLayerIndex_ = k - 1;
    if (!map_)
        return;
    const mapcomponent::LayerPtr layer = map_->Layers().item(k - 1);
    const auto* feature = layer ? layer->asFeatureLayer() : nullptr;
    if (!feature || !feature->RENDERER())
        return;
    // Signals with a direct connection run their slots before emit returns, so the wait cursor
    // covers the host's work.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    emit OpenRendererLegend(k - 1);
    QApplication::restoreOverrideCursor();
}

int Legend::symbolBoxAt(QPoint globalPos) const {
    const QWidget* viewport = picLeg_->viewport();
    // Points outside the viewport return 0, so boxes scrolled out of view never match.
    if (!viewport->rect().contains(viewport->mapFromGlobal(globalPos)))
        return 0;
    for (int k = 1; k <= entryCount(); ++k) {
        const SymbolBox* box = symbolBox(k);
        // Hidden entries, such as the template after a clear, are skipped; the first visible box
        // under the point wins.
        if (box->isVisibleTo(content_) && box->rect().contains(box->mapFromGlobal(globalPos)))
            return k;
    }
    return 0;
}

// True only inside the viewport and over no visible box or check box of any entry.
bool Legend::overViewportBackground(QPoint globalPos) const {
    const QWidget* viewport = picLeg_->viewport();
    if (!viewport->rect().contains(viewport->mapFromGlobal(globalPos)))
        return false;
    for (const Entry& entry : entries_) {
        for (const QWidget* child :
             {static_cast<const QWidget*>(entry.box), static_cast<const QWidget*>(entry.check)}) {
            if (child->isVisibleTo(content_) &&
                child->rect().contains(child->mapFromGlobal(globalPos)))
                return false;
        }
    }
    return true;
}

}  // namespace legend
