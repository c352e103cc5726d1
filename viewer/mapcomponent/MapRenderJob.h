#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/mapcomponent/Color.h"
#include "viewer/mapcomponent/LayerList.h"
#include "viewer/mapcomponent/MapView.h"

namespace mapcomponent {

class DrawContext;

// One drawing pass of a map's layers into a picture, with no window involved: the map
// control starts one for each picture it shows, exports and prints start one of their
// own. The pass draws the layers from the last index up to 0. Before each layer it emits
// layerStarting(i), whose handlers may still switch the layer off or cancel the pass;
// after it layerFinished(i, canceled), which also tells how far the pass has come. A
// cancelled pass skips the remaining layers and emits canceled(). finished() ends every
// pass. A layer that cannot read its data (a server gone away) is drawn empty and its
// reason is kept in errors() for the caller to show; the pass goes on.
//
// The pass runs in the thread that calls start(), where the layers' data live; cancel()
// may come from any thread, or from a checkpoint that runs every batch of features.
class MapRenderJob : public QObject {
    Q_OBJECT

  public:
    struct Settings {
        MapView view;
        double symbolScale = 1;  // symbols grow alike when a picture is drawn larger
        Color backColor = rgbColor(255, 255, 255);
        bool antialiased = true;
        int batchSize = 25000;  // features (or rows read) between two checkpoints
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    };
    struct Error {
        int index;  // of the layer in the list when it drew
        QString layer;
        QString message;
    };

    // The list is read while the pass runs and must outlive it; it is not owned.
    MapRenderJob(const LayerList& layers, const Settings& settings, QObject* parent = nullptr);
    ~MapRenderJob() override;

    // Runs every batch of features during start(): a window looks at its events here.
    void setCheckpoint(std::function<void()> checkpoint) { checkpoint_ = std::move(checkpoint); }
    // Draws the pass; returns when it has finished or been cancelled. A job draws once.
    void start();
    void cancel() { cancelRequested_ = true; }
    bool isCanceled() const { return canceled_; }
    bool isActive() const { return context_ != nullptr; }
    // The context of the pass while it runs (the host may draw into it from its handlers);
    // null otherwise. Owned by the job.
    DrawContext* context() const { return context_.get(); }

    const Settings& settings() const { return settings_; }
    // The picture: the background until the pass starts, the layers once it has run.
    const QImage& image() const { return image_; }
    const std::vector<Error>& errors() const { return errors_; }

  signals:
    void layerStarting(int index);
    void layerFinished(int index, bool canceled);
    void canceled();
    void finished();

  private:
    bool drawLayer(int index);

    const LayerList& layers_;
    Settings settings_;
    QImage image_;
    std::function<void()> checkpoint_;
    std::atomic<bool> cancelRequested_ = false;
    bool started_ = false;
    bool canceled_ = false;
    std::unique_ptr<DrawContext> context_;
    std::vector<Error> errors_;
};

}  // namespace mapcomponent
