#include "controls/projpick/frmMdbSelect.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tractview::projpick {

frmMdbSelect::frmMdbSelect(QWidget* parent, profile::FileOps& ops)
    : QDialog(parent), control_(new QartoSelectProj(this, ops)) {
    setWindowTitle(QStringLiteral("Select GeoDatabase"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(control_);
    resize(520, 360);
}

std::string selectProjectDatabase(const std::string& iniFile, QWidget* parent) {
    frmMdbSelect window(parent);
    window.control()->setIniFile(iniFile);
    window.control()->LoadView();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    // The control hides the window when a choice is made or cancelled, which
    // ends the modal loop.
    window.exec();
    return window.control()->DbPath();
}

}  // namespace tractview::projpick
