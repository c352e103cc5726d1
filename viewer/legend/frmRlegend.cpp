/*
 * Builds the renderer legend window: a fixed-size dialog whose scroll area holds a column of
 * pairs, each a symbol box and a read-only text field, one pair per value of a value-map renderer
 * or per break of a class-breaks renderer. The first pair is a template made in the constructor.
 * createEntry copies its twips geometry, build deletes all pairs but it and stacks new copies
 * beneath it, and cLegend places each pair and draws its symbol. Load runs once from the first
 * showEvent, so theMapLayer and f_mapMain must be set before show. With neither kind of renderer,
 * Load starts timer1_, whose first tick closes the window.
 */
#include "viewer/legend/frmRlegend.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <cmath>

#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/TwipsPlacement.h"
#include "viewer/legend/cLegend.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Renderer.h"

namespace legend {

namespace {

// Twips geometry of the template pair. The text's top of 15 is where the first entry's top is
// read, and the box's height of 255 sets the row pitch.
const QRectF kTemplateBox(15, 30, 360, 255);
const QRectF kTemplateText(435, 15, 1485, 285);

// Converts twips to screen pixels for each axis and rounds to the nearest pixel.
int pixelsX(double twips) {
    return int(std::lround(tractview::ui::twipsToPixelsX(twips)));
}
int pixelsY(double twips) {
    return int(std::lround(tractview::ui::twipsToPixelsY(twips)));
}

// A break as text: whole numbers without a decimal point, others with what they need.
QString breakText(double value) {
    // Uses up to 15 significant digits in the shortest form, so 1000000 prints as "1000000" and
    // 0.25 as "0.25".
    return QString::number(value, 'g', 15);
}

}  // namespace

frmRlegend::frmRlegend(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      picLeg_(new QScrollArea(this)),
      content_(new QWidget),
      timer1_(new QTimer(this)) {
    setWindowTitle("Legend");
    setFixedSize(pixelsX(2310), pixelsY(3915));
    picLeg_->setWidget(content_);
    // Not resizable, because build sizes content_ itself so that its height follows the entries.
    picLeg_->setWidgetResizable(false);
    picLeg_->setFrameShape(QFrame::NoFrame);
    picLeg_->setGeometry(rect());
    content_->resize(picLeg_->viewport()->size());

    // The template is never deleted, so entries_ always holds at least one pair and entry 1 always
    // exists.
    entries_.push_back(createEntry());
    placeTwips(entries_.front().box, kTemplateBox);
    placeTwips(entries_.front().text, kTemplateText);
    entries_.front().box->hide();

    if (parent) {
        tractview::ui::ownWindow(*this, *parent->window(), "RendererLegend");
    }
    timer1_->setInterval(15);
    connect(timer1_, &QTimer::timeout, this, &frmRlegend::Timer1_Timer);
}

frmRlegend::Entry frmRlegend::createEntry() {
    Entry entry{new SymbolBox(content_), new QLineEdit(content_)};
    entry.text->setReadOnly(true);
    entry.text->setFrame(false);
    // On the constructor's first call entries_ is empty, so the pair is left unplaced and the
    // constructor positions it.
    if (!entries_.empty()) {
        // A copy of the template: same places and size, hidden until shown.
        const Entry& model = entries_.front();
        placeTwips(entry.box, twipsRect(model.box));
        placeTwips(entry.text, twipsRect(model.text));
        entry.box->hide();
        entry.text->hide();
    }
    return entry;
}

double frmRlegend::entryTop(int k) const {
    return twipsRect(txtLegend(k)).top();
}

void frmRlegend::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The guard stops a hidden window that is shown again from rebuilding.
    if (!loaded_) {
        loaded_ = true;
        Load();
    }
}

void frmRlegend::Load() {
    // Set here as well, so calling Load directly before showing stops showEvent from loading a
    // second time.
    loaded_ = true;
    // A missing layer, or a layer that is not a feature layer, leaves renderer null and falls
    // through to the timer branch.
    const auto* features = theMapLayer ? theMapLayer->asFeatureLayer() : nullptr;
    const std::shared_ptr<mapcomponent::Renderer> renderer =
        features ? features->RENDERER() : nullptr;
    if (theMapLayer) {
        setWindowTitle(theMapLayer->Name() + " Legend");
    }
    std::vector<Item> items;
    if (auto* values = dynamic_cast<mapcomponent::ValueMapRenderer*>(renderer.get())) {
        kind_ = "Value map";
        for (int i = 0; i < values->ValueCount(); ++i) {
            const QString label = values->Value(i);
            if (!label.isEmpty()) {
                items.push_back({label, &values->symbol(i)});
            }
        }
    } else if (auto* classes = dynamic_cast<mapcomponent::ClassBreaksRenderer*>(renderer.get())) {
        kind_ = "Class breaks";
        const int count = classes->BreakCount();
        for (int i = 0; i < count; ++i) {
            // Because the tests run in this order, a single break is both first and last and gets
            // ">= ". Breaks {10, 20, 30} give "<= 10", "< 20", ">= 30".
            const char* prefix = i == count - 1 ? ">= " : i == 0 ? "<= " : "< ";
            items.push_back({prefix + breakText(classes->Break(i)), &classes->symbol(i)});
        }
    } else {
        // Nothing to list: the timer closes the window once it has been shown.
        timer1_->start();
        return;
    }
    build(items);
}

void frmRlegend::Timer1_Timer() {
    // Stopped first so that a repeating timer cannot call close again.
    timer1_->stop();
    close();
}

void frmRlegend::removeEntries() {
    if (entries_.size() <= 1) {
        return;
    }
    // Deletes every pair except the template, starting from the last.
    while (entries_.size() > 1) {
        delete entries_.back().box;
        delete entries_.back().text;
        entries_.pop_back();
    }
    entries_.front().box->hide();
    entries_.front().text->hide();
}

void frmRlegend::build(const std::vector<Item>& items) {
    removeEntries();
    entries_.front().box->show();
    entries_.front().text->show();
    double total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        cLegend entry;
        if (i > 0) {
            // entryTop takes a 1-based number, so int(i) names the previous entry. Its text top
            // plus the box height plus 50 gives the next top: 15 + 255 + 50 = 320, then 625.
            const double previousTop = entryTop(int(i));
            entries_.push_back(createEntry());
            entry.setPicturebox(entries_.back().box);
            entry.setCheckbox(entries_.back().text);
            entry.setTop(previousTop + twipsRect(entries_.back().box).height() + 50);
        } else {
            entry.setPicturebox(entries_.front().box);
            entry.setCheckbox(entries_.front().text);
        }
        entry.setVisible(true);
        entry.setLayerName(items[i].label);
        entry.AddEntry(f_mapMain, items[i].symbol);
        // Each row adds the box height plus 150, rounded: 255 + 150 = 405, so three entries give
        // 1215 twips.
        total += std::nearbyint(twipsRect(entry.Picturebox()).height() + 150);
    }
    scrollableHeight_ = total;
    // At least the viewport's height, so a short list still fills the scroll area.
    content_->resize(picLeg_->viewport()->width(),
                     std::max(pixelsY(total), picLeg_->viewport()->height()));
    // Lets pending geometry and paint events run before build returns.
    QCoreApplication::processEvents();
}

}  // namespace legend
