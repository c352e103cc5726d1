/*
 * Shows one picture file in a top-level window with a label, sized to the picture but kept within
 * the primary screen, and scales the picture again on every resize. PictureFile, and PictureTitle
 * if wanted, must be set before Load. A missing name or file gives a message and closes the
 * window. Closing releases the pixmap.
 */
#include "viewer/core/frmPhoto.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cmath>
#include <filesystem>

#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"

namespace tractview::core {

frmPhoto::frmPhoto(QWidget* owner) : QWidget(owner, Qt::Window), imgPhoto_(new QLabel(this)) {
    setWindowTitle("Picture");
    imgPhoto_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (owner) {
        // Only the place is remembered, because Load sizes the window to each picture.
        ui::ownWindow(*this, *owner, "Picture", ui::Remember::PlaceOnly);
    }
}

void frmPhoto::Load() {
    if (PictureFile.empty()) {
        ui::messageBox("No picture to load", kProgramTitle, ui::Icon::Information);
        close();
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PictureFile, ec)) {
        ui::messageBox("Could not find file " + PictureFile, kProgramTitle, ui::Icon::Information);
        close();
        return;
    }
    // Hidden while the new picture and size are set, then shown again below.
    hide();
    picture_ = QPixmap(QString::fromStdString(PictureFile));
    if (!PictureTitle.isEmpty()) {
        setWindowTitle(PictureTitle);
    }
    // The window's size counts its frame, known once the window is shown; 400 twips
    // leave room for the caption.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Used when there is no primary screen.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    // A 1600 by 900 picture on a 1280 by 1024 screen gives a width of 1280 and a height of 900
    // plus the 400-twip caption allowance, capped at 1024.
    const QSize outer(std::min(picture_.width(), screenSize.width()),
                      std::min(picture_.height() + int(std::lround(ui::twipsToPixelsY(400))),
                               screenSize.height()));
    resize(outer);
    show();
    // Once the window is shown its frame is known. Shrinking the client area by the frame makes
    // the whole framed window take the outer size.
    resize(outer - (frameGeometry().size() - size()));
}

void frmPhoto::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPicture();
}

// The picture at its own size, or scaled down to the window keeping its proportions.
void frmPhoto::fitPicture() {
    imgPhoto_->setGeometry(rect());
    if (picture_.isNull()) {
        imgPhoto_->clear();
        return;
    }
    // Pictures are only ever scaled down, never enlarged. A picture larger than the window in
    // either direction is scaled to fit both.
    if (picture_.width() <= width() && picture_.height() <= height()) {
        imgPhoto_->setPixmap(picture_);
    } else {
        imgPhoto_->setPixmap(
            picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void frmPhoto::closeEvent(QCloseEvent* event) {
    // Dropping the pixmap and the label's copy frees the image while the window object may still
    // exist.
    picture_ = QPixmap();
    imgPhoto_->clear();
    QWidget::closeEvent(event);
}

}  // namespace tractview::core
