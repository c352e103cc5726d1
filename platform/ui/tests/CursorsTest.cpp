/*
 * Checks that cursorForCode maps some tool codes onto Qt's system cursor shapes and draws others
 * as bitmaps, each with a visible hot spot and a picture unlike the rest.
 */
#include "platform/ui/Cursors.h"

#include "platform/ui/tests/GuiApplication.h"

#include <QPixmap>

namespace tractview::ui {
namespace {

using Cursors = test::GuiTest;

TEST_F(Cursors, ToolCodesGiveTheirCursors) {
    // Codes outside the known set, including negative and large ones, fall back to the arrow.
    const std::pair<int, Qt::CursorShape> system[] = {
        {cursor::Default, Qt::ArrowCursor},
        {cursor::CrossHair, Qt::CrossCursor},
        {cursor::Hourglass, Qt::WaitCursor},
        {cursor::ArrowHourglass, Qt::BusyCursor},
        {cursor::ArrowQuestion, Qt::WhatsThisCursor},
        {cursor::PanHand, Qt::OpenHandCursor},
        {cursor::Panning, Qt::ClosedHandCursor},
        {56, Qt::ArrowCursor},
        {-1, Qt::ArrowCursor},
        {1000, Qt::ArrowCursor},
    };
    for (const auto& [code, shape] : system) {
        EXPECT_EQ(cursorForCode(code).shape(), shape) << "code " << code;
    }
}

TEST_F(Cursors, DrawnCursorsAreDistinctPictures) {
    const int drawn[] = {cursor::IconPointer, cursor::ZoomIn, cursor::ZoomOut, cursor::Identify,
                         cursor::HotLink};
    std::vector<QImage> images;
    for (int code : drawn) {
        const QCursor c = cursorForCode(code);
        // Stops at the first drawn code that is not a bitmap, since its pixmap checks would mean
        // nothing.
        ASSERT_EQ(c.shape(), Qt::BitmapCursor) << "code " << code;
        const QImage image = c.pixmap().toImage();
        ASSERT_FALSE(image.isNull()) << "code " << code;
        EXPECT_TRUE(image.rect().contains(c.hotSpot())) << "code " << code;
        // Something is drawn under the hot spot or next to it.
        EXPECT_GT(qAlpha(image.pixel(c.hotSpot())), 0) << "code " << code;
        // Each picture is compared with every earlier one, so any two identical cursors fail.
        for (const QImage& other : images) {
            EXPECT_NE(image, other) << "code " << code;
        }
        images.push_back(image);
    }
}

}  // namespace
}  // namespace tractview::ui
