/*
 * Builds the About dialog. The picture comes from the data disc's splash image when present,
 * otherwise from programPicture, which draws one. The constructor stacks the title, version,
 * picture, credit and OK button, then fixes the window size from the picture. eventFilter turns a
 * left-button release on the picture or the credit label into a page opened through htmlDisplay.
 */
#include "viewer/core/frmAbout.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "platform/sys/DataDisc.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/ui/Twips.h"
#include "viewer/core/HtmlDisplay.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Resources.h"

namespace tractview::core {

namespace {

// The program's own picture: its title over a band of relief colours.
QImage programPicture() {
    // A fixed 420 by 240 canvas. Every coordinate below is in these pixels.
    QImage image(420, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    // A vertical gradient, so the colour changes from the top of the image to the bottom.
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(28, 52, 84));
    sky.setColorAt(1, QColor(86, 122, 150));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor relief[] = {QColor(120, 104, 70), QColor(164, 138, 86), QColor(204, 178, 112)};
    for (int band = 0; band < 3; ++band) {
        QPolygonF ridge;
        // The polygon starts and ends on the bottom edge, so the area under the ridge line is
        // filled down to the base.
        ridge << QPointF(0, image.height());
        for (int x = 0; x <= image.width(); x += 20) {
            // Each band is lower and wavier than the one before. At x = 0, band 0 sits at y = 150,
            // and band 1 at 178 + 18·sin(1) ≈ 193, so the later, lighter bands overlap the lower
            // part of the earlier ones.
            const double y = 150 + band * 28 + 18 * std::sin(x / (37.0 + band * 11) + band);
            ridge << QPointF(x, y);
        }
        ridge << QPointF(image.width(), image.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(relief[band]);
        painter.drawPolygon(ridge);
    }
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPointSize(24);
    title.setBold(true);
    painter.setFont(title);
    // The title fills a 50-pixel-high strip starting at y = 30, centred across the width.
    painter.drawText(QRect(0, 30, image.width(), 50), Qt::AlignCenter,
                     QString::fromStdString(LoadResString(res::AppTitle)));
    QFont subtitle = painter.font();
    subtitle.setPointSize(11);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.drawText(QRect(0, 80, image.width(), 30), Qt::AlignCenter,
                     "Mineral resource assessment");
    return image;
}

int pixelsY(double twips) {
    // Rounds to the nearest whole pixel rather than truncating.
    return int(std::lround(ui::twipsToPixelsY(twips)));
}

}  // namespace

QImage aboutPicture() {
    const std::string disc = sys::findDataDisc();
    // The splash image is tried only when findDataDisc returns a path and freeSpace on it is
    // nonzero.
    if (!disc.empty() && sys::freeSpace(disc)) {
        // The stored path is passed through toFileSystemPath before the file is loaded.
        QImage splash(QString::fromStdString(sys::toFileSystemPath(disc + "images\\splash.bmp")));
        // A missing or unreadable file gives a null image, and the drawn picture is used instead.
        if (!splash.isNull()) {
            return splash;
        }
    }
    return programPicture();
}

QUrl frmAbout::pictureAddress() {
    // The picture opens the user manual at DataPath as a local file address.
    return QUrl::fromLocalFile(QString::fromStdString(
        sys::toFileSystemPath(programState().DataPath + LoadResString(res::UserManual))));
}

QUrl frmAbout::creditAddress() {
    return QUrl("https://gdal.org/");
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent),
      picture_(new QLabel(this)),
      lblTitle_(new QLabel(this)),
      lblVersion_(new QLabel(this)),
      lblCredit_(new QLabel(this)),
      cmdOK_(new QPushButton("OK", this)) {
    const QString title = QString::fromStdString(LoadResString(res::AppTitle));
    setWindowTitle(title);
    lblTitle_->setText(title);
    QFont big = lblTitle_->font();
    // Six points larger than the label's default font.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle_->setFont(big);
    lblVersion_->setText(QString("Version %1.%2.%3")
                             .arg(TRACTVIEW_VERSION_MAJOR)
                             .arg(TRACTVIEW_VERSION_MINOR)
                             .arg(TRACTVIEW_VERSION_PATCH));
    lblCredit_->setText("Maps drawn with Qt, GDAL and GEOS");

    const QImage image = aboutPicture();
    picture_->setPixmap(QPixmap::fromImage(image));
    // Both labels get a hand cursor and report their events to eventFilter.
    for (QLabel* clickable : {picture_, lblCredit_}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle_, 0, Qt::AlignHCenter);
    layout->addWidget(lblVersion_, 0, Qt::AlignHCenter);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addWidget(lblCredit_, 0, Qt::AlignHCenter);
    layout->addWidget(cmdOK_, 0, Qt::AlignHCenter);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);

    // As wide as the picture (and its margins), the picture's height and 4000 twips tall.
    const QMargins margins = layout->contentsMargins();
    // The width grows to the layout's preferred width when that is wider. At 96 dots per inch,
    // 4000 twips is about 267 pixels, which gives room for the labels and the button.
    setFixedSize(
        std::max(image.width() + margins.left() + margins.right(), layout->sizeHint().width()),
        image.height() + pixelsY(4000));
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Reacts on release rather than press, and only for the left button.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == picture_) {
            htmlDisplay().showPage(pictureAddress());
            // Returning true consumes the release, so the label does not also handle it.
            return true;
        }
        if (watched == lblCredit_) {
            htmlDisplay().showPage(creditAddress());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tractview::core
