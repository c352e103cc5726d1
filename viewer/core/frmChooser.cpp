/*
 * Shows the region chooser: a picture of the region map over a status bar. Mouse moves and presses
 * on the picture reach eventFilter. GetAOI turns each point into a region name through hitMap_ and
 * writes it to programState().RegionName. Hovering shows the region's caption and a hand cursor. A
 * press on a region emits regionPicked once and hides the window, and closing the window ends the
 * program.
 */
#include "viewer/core/frmChooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/ui/Twips.h"
#include "viewer/core/ProgramState.h"

namespace tractview::core {

namespace {

// Picture resource 104, drawn to fit the region rectangles.
constexpr const char* kRegionMap = ":/region-map.svg";
// The pixmap is scaled to exactly this size with the aspect ratio ignored, so hit tests in pixels
// line up with the picture.
constexpr QSize kPictureSize(480, 560);

}  // namespace

frmChooser::frmChooser(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Aurelith");
    // Runs before the picture takes mouse events, so GetAOI never sees an unprepared hitMap_.
    hitMap_.SetMBR();

    picture_ = new QLabel(this);
    picture_->setFixedSize(kPictureSize);
    const QPixmap map(kRegionMap);
    // Without the resource the label stays blank, but hit testing still works because it relies
    // only on hitMap_.
    if (!map.isNull()) {
        picture_->setPixmap(map.scaled(kPictureSize));
    }
    // Mouse tracking lets move events arrive while no button is pressed.
    picture_->setMouseTracking(true);
    picture_->installEventFilter(this);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setSizeGripEnabled(false);
    panel_ = new QLabel(StatusBar1_);
    StatusBar1_->addWidget(panel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture_);
    layout->addStretch(1);
    layout->addWidget(StatusBar1_);

    // The picture with its border counted twice, the status bar and 500 twips of room.
    const int border = picture_->width() - picture_->contentsRect().width();
    const int width = picture_->width() + border;
    const int height = StatusBar1_->sizeHint().height() + picture_->contentsRect().height() +
                       int(ui::twipsToPixelsY(500));
    setFixedSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred in the primary screen's available area. For example, a 482-pixel-wide window on
        // a 1920-pixel area starting at x = 0 is placed at x = 719.
        move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
    }
}

std::string frmChooser::GetAOI(double x, double y) {
    const double px = ui::twipsToPixelsX(x);
    // Takes twips and works in pixels, so callers holding pixels convert to twips first and back
    // again here.
    const double py = ui::twipsToPixelsY(y);
    std::string region = hitMap_.regionAt(px, py);
    // Every call overwrites RegionName, hover included, so moving off all regions sets it to an
    // empty name.
    programState().RegionName = region;
    return region;
}

QString frmChooser::statusText() const {
    return panel_->text();
}

bool frmChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_) {
        if (event->type() == QEvent::MouseMove) {
            pictureMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonPress) {
            pictureMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Only presses are consumed; moves continue to the base filter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmChooser::pictureMouseMove(QPoint pixels) {
    // Once a region is picked, hovering no longer changes the cursor, status text or RegionName.
    if (picked_) {
        return;
    }
    const std::string region =
        GetAOI(ui::pixelsToTwipsX(pixels.x()), ui::pixelsToTwipsY(pixels.y()));
    if (!region.empty()) {
        picture_->setCursor(Qt::PointingHandCursor);
        panel_->setText(QString::fromStdString(RegionHitMap::regionCaption(region)));
    } else {
        picture_->setCursor(Qt::ArrowCursor);
        panel_->clear();
    }
}

void frmChooser::pictureMouseDown(QPoint pixels) {
    const std::string region =
        GetAOI(ui::pixelsToTwipsX(pixels.x()), ui::pixelsToTwipsY(pixels.y()));
    if (region.empty()) {
        return;
    }
    // Set before the signal so hover updates stop even if a slot shows the window again.
    picked_ = true;
    emit regionPicked(QString::fromStdString(region));
    hide();
}

void frmChooser::closeEvent(QCloseEvent* event) {
    // Accepting the event lets the window close before the application's event loop ends.
    event->accept();
    // Closing the chooser ends the program, even while the main window is open.
    QCoreApplication::quit();
}

}  // namespace tractview::core
