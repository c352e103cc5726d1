/*
 * Shows a dialog-style window holding a fixed message and a progress bar without text, which
 * callers drive through Label1 and ProgressBar1; each time it is shown it is moved to the middle
 * of the primary screen.
 */
#include "viewer/core/frmLoadingTree.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tractview::core {

frmLoadingTree::frmLoadingTree(QWidget* owner)
    : QWidget(owner, Qt::Dialog),
      label_(new QLabel("Searching Tracts - Please wait", this)),
      progress_(new QProgressBar(this)) {
    setObjectName("frmLoadingTree");
    setWindowTitle("Searching ");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    progress_->setTextVisible(false);
    setMinimumWidth(320);
}

void frmLoadingTree::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on the screen, not on its owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the two centres puts the window's centre on the centre of the available
        // area; with no primary screen it stays where it was.
        move(screen->availableGeometry().center() - rect().center());
    }
}

}  // namespace tractview::core
