/*
 * Runs one pass. The constructor fills the picture with the background colour. start() draws the
 * layers from the last index to the first through a DrawContext, whose checkpoint calls the host's
 * callback and reports whether a cancel was asked for. drawLayer records each layer's read error.
 */
#include "viewer/mapcomponent/MapRenderJob.h"

#include <QPainter>

#include "viewer/mapcomponent/DrawContext.h"

namespace mapcomponent {

MapRenderJob::MapRenderJob(const LayerList& layers, const Settings& settings, QObject* parent)
    : QObject(parent), layers_(layers), settings_(settings) {
    image_ = QImage(settings_.view.size(), settings_.format);
    image_.fill(toQColor(settings_.backColor));
}

MapRenderJob::~MapRenderJob() = default;

void MapRenderJob::start() {
    // A second start returns without drawing or emitting anything.
    if (started_) {
        return;  // one pass per job
    }
    started_ = true;
    {
        QPainter painter(&image_);
        context_ = std::make_unique<DrawContext>(painter, settings_.view, settings_.symbolScale);
        context_->antialiased = settings_.antialiased;
        context_->batchSize = settings_.batchSize;
        context_->checkpoint = [this] {
            if (checkpoint_) {
                checkpoint_();
            }
            return !cancelRequested_;
        };
        // Stops after the first cancelled layer; the remaining layers get no signals.
        for (int i = layers_.count() - 1; i >= 0 && !canceled_; --i) {
            canceled_ = !drawLayer(i);
        }
        // Dropped inside the block, before the painter it was built on, so context() is already
        // null when canceled() and finished() fire.
        context_.reset();
    }
    if (canceled_) {
        emit canceled();
    }
    emit finished();
}

bool MapRenderJob::drawLayer(int index) {
    emit layerStarting(index);
    // A cancel from a layerStarting handler skips this layer but still reports it as cancelled.
    bool canceled = cancelRequested_;
    const LayerPtr layer = layers_.item(index);  // held: a handler may drop it
    if (!canceled && layer && layer->Visible()) {
        layer->draw(*context_);
        if (const QString error = context_->takeError(); !error.isEmpty()) {
            errors_.push_back({index, layer->Name(), error});
        }
        canceled = context_->canceled() || cancelRequested_;
    }
    emit layerFinished(index, canceled);
    return !canceled;
}

}  // namespace mapcomponent
