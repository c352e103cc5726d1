/*
 * Tests cPrintMap's landscape page: the frame and its gaps, the map box, the map picture scaled
 * from the screen map, the texts, the optional scale bar, the logo and north arrow, and the errors
 * that end a print. Most tests print onto a RecordingPaintDevice at 100 dpi, so recorded positions
 * read as hundredths of an inch, and check the geometry it recorded. Others render the page into
 * an image or a PDF and check pixels or the file. The fixture gives the page its texts, a data
 * folder and a 6 x 3 inch screen map. print() installs a recording UI service so messages can be
 * checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "OutputTestSupport.h"
#include "RecordingPaintDevice.h"
#include "platform/ui/RecordingUiService.h"
#include "viewer/output/MapPlacement.h"
#include "viewer/output/PictureBox.h"
#include "viewer/output/cPrintMap.h"

namespace tractview::output {
namespace {

using mapcomponent::Rectangle;
using test::RecordedLine;
using test::RecordingPaintDevice;

constexpr int kDpi = 100;  // the page's inches read as hundreds of device pixels
constexpr double kInch = kDpi;

// placeMap fits the screen map into a 6.8 x 5.1 inch area at (2.1, 1.8) and centres it. For 4 x 2,
// g = min(6.8/4, 5.1/2) = 1.7, the map is 6.8 x 3.4 and its top is 1.8 + (5.1-3.4)/2 = 2.65. For 2
// x 10, g = 0.51 and the left is 2.1 + (6.8-1.02)/2 = 4.99.
TEST(MapPlacement, KeepsTheScreenProportions) {
    struct Case {
        double width, height;
        double g;
        QRectF rect;
    };
    const Case cases[] = {
        {4, 2, 1.7, QRectF(2.1, 2.65, 6.8, 3.4)},     // twice as wide as high
        {3, 3, 1.7, QRectF(2.95, 1.8, 5.1, 5.1)},     // square
        {6.8, 5.1, 1, QRectF(2.1, 1.8, 6.8, 5.1)},    // the area's own proportions
        {2, 10, 0.51, QRectF(4.99, 1.8, 1.02, 5.1)},  // tall and narrow
    };
    for (const Case& c : cases) {
        const MapPlacement placement = placeMap(c.width, c.height);
        EXPECT_NEAR(placement.scaleFactor, c.g, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(placement.rect.left(), c.rect.left(), 1e-12);
        EXPECT_NEAR(placement.rect.top(), c.rect.top(), 1e-12);
        EXPECT_NEAR(placement.rect.width(), c.rect.width(), 1e-12);
        EXPECT_NEAR(placement.rect.height(), c.rect.height(), 1e-12);
    }
}

class PrintedPage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        // The data path ends in a separator; the page joins the logo's relative path to it.
        dataPath_ = QDir::toNativeSeparators(data_.path()).toStdString() + "/";
        ASSERT_TRUE(QDir(data_.path()).mkpath("images"));
        // A map of 6 x 3 inches on screen: printed 6.8 x 3.4 at g = 6.8 / 6.
        map_ = test::makeMap(6 * 1440, 3 * 1440, Rectangle(0, 5000, 10000, 0));
        map_->setBackColor(mapcomponent::rgbColor(0, 128, 255));
        page_.CreatedFor = "Ferrow Aurelith";
        page_.DateCreated = "5/14/2024";
        page_.Message = "Korvath Vantor";
        page_.Copyright = "Owned by the survey. Ferrow Aurelith";
        page_.MapTitle = "Gold tracts";
        page_.DataPath = dataPath_;
        // The logo path uses a backslash, and the missing-logo test expects it to be reported with
        // a forward slash.
        page_.LogoFile = "images\\ferrow_print_logo.bmp";
        page_.PrintTitle = "Ferrow Aurelith";
        page_.setMapControl(map_.get());
    }

    void writeLogo() {
        // A readable 20 x 9 bitmap at the logo path, so the print raises no missing-logo message.
        QImage logo(20, 9, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        ASSERT_TRUE(logo.save(data_.filePath("images/ferrow_print_logo.bmp"), "BMP"));
    }

    // Prints on a recording page and answers the questions it asks from ui.
    RecordingPaintDevice& print() {
        page_.setDevice(&device_);
        // The recording service stands in for the UI only while this print runs.
        ui::ScopedUiService installed(ui_);
        page_.PrintMap();
        return device_;
    }

    // Whether a line was drawn from (x1, y1) to (x2, y2), in page inches.
    bool hasLine(double x1, double y1, double x2, double y2) const {
        // Both ends must lie within 0.01 device pixel, counting both coordinates, so a line drawn
        // in the opposite direction does not match.
        const QLineF wanted(x1 * kInch, y1 * kInch, x2 * kInch, y2 * kInch);
        for (const RecordedLine& line : device_.lines) {
            if ((line.line.p1() - wanted.p1()).manhattanLength() < 0.01 &&
                (line.line.p2() - wanted.p2()).manhattanLength() < 0.01) {
                return true;
            }
        }
        return false;
    }

    QTemporaryDir data_;
    std::string dataPath_;
    std::unique_ptr<mapcomponent::Map> map_;
    // 1100 x 850 pixels at 100 dpi is 11 x 8.5 inches, a landscape letter page.
    RecordingPaintDevice device_{QSize(1100, 850), kDpi};
    ui::RecordingUiService ui_;
    cPrintMap page_;
};

TEST_F(PrintedPage, MapBoxAndMapPicture) {
    writeLogo();
    print();
    // The map box runs from (2, 1.7) to (9, 7) inches and is drawn as four lines in turn.
    EXPECT_TRUE(hasLine(2, 1.7, 9, 1.7));
    EXPECT_TRUE(hasLine(9, 1.7, 9, 7));
    EXPECT_TRUE(hasLine(9, 7, 2, 7));
    EXPECT_TRUE(hasLine(2, 7, 2, 1.7));
    // g = min(6.8/6, 5.1/3) = 6.8/6, because the map's width is the limit.
    EXPECT_NEAR(page_.scaleFactor(), 6.8 / 6, 1e-12);

    // The map picture, g times the screen map, fills its place in the box.
    std::vector<test::RecordedImage> maps;
    for (const auto& image : device_.images) {
        // Only the map picture is wider than 3 inches; the logo and the arrow are smaller.
        if (image.target.width() > 300) {
            maps.push_back(image);
        }
    }
    ASSERT_EQ(maps.size(), 1u);
    // 6 x 3 inches at g gives 6.8 x 3.4, left at 2.1 and top at 1.8 + (5.1-3.4)/2 = 2.65.
    EXPECT_EQ(maps[0].target, QRectF(210, 265, 680, 340));
    EXPECT_EQ(maps[0].size, QSize(int(std::lround(map_->width() * 6.8 / 6)),
                                  int(std::lround(map_->height() * 6.8 / 6))));
    EXPECT_TRUE(ui_.calls().empty()) << "the logo is there: no message";
}

TEST_F(PrintedPage, FrameGapsFollowTheTexts) {
    writeLogo();
    page_.CreatedFor.clear();
    page_.Message = std::string(60, 'W');
    print();
    // 0.05 inch at 100 dpi is 5 device pixels.
    const double lineWidth = 0.05 * kDpi;
    EXPECT_TRUE(hasLine(0.5, 1, 0.5, 7.7));
    EXPECT_TRUE(hasLine(10.5, 1, 10.5, 7.7));
    // The top edge breaks 0.2 inch either side of the heading at 1 inch; with an empty heading the
    // break runs from 0.8 to 1.2.
    EXPECT_TRUE(hasLine(0.5, 1, 0.8, 1));
    EXPECT_TRUE(hasLine(1.2, 1, 10.5, 1)) << "an empty heading leaves a gap of 0.4 inch";
    // The credit's right end at 10 inches, plus the 0.2 inch gap, leaves only 10.2..10.5 of the
    // bottom edge on that side.
    EXPECT_TRUE(hasLine(10.2, 7.7, 10.5, 7.7));
    for (const RecordedLine& line : device_.lines) {
        // Lines are picked by an exact y, so only the top and bottom edges are checked for the
        // frame's width.
        if (line.line.y1() == 1 * kInch || line.line.y1() == 7.7 * kInch) {
            EXPECT_DOUBLE_EQ(line.width, lineWidth);
        }
    }

    const auto credit = device_.textsEqualTo(QString::fromStdString(page_.Message));
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_NEAR(credit[0].baseline.x() + credit[0].width, 10 * kInch, 0.01);
    const double creditLeft = credit[0].baseline.x() / kInch;
    EXPECT_TRUE(hasLine(0.5, 7.7, creditLeft - 0.2, 7.7))
        << "the bottom edge stops 0.2 inch before the credit";
}

TEST_F(PrintedPage, TextsInPlace) {
    writeLogo();
    // Agent and Company are set only so the last loop can show they never reach the page.
    page_.Agent = "AGENT-never-printed";
    page_.Company = "COMPANY-never-printed";
    print();

    const auto heading = device_.textsEqualTo("Ferrow Aurelith");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_NEAR(heading[0].baseline.x(), 1 * kInch, 0.01);
    EXPECT_TRUE(heading[0].font.bold());
    EXPECT_EQ(heading[0].font.family(), "Arial");
    EXPECT_NEAR(heading[0].font.pointSizeF(), 14, 0.01);
    // The rest of the top edge starts 0.2 inch after the heading.
    EXPECT_TRUE(hasLine((heading[0].baseline.x() + heading[0].width) / kInch + 0.2, 1, 10.5, 1));

    const auto title = device_.textsEqualTo("Gold tracts");
    ASSERT_EQ(title.size(), 1u);
    // The title's middle is at 5.5 inches, the middle of the 11-inch page.
    EXPECT_NEAR(title[0].baseline.x() + title[0].width / 2, 5.5 * kInch, 0.01);
    EXPECT_NEAR(title[0].font.pointSizeF(), 18, 0.01);

    const auto date = device_.textsEqualTo("5/14/2024");
    ASSERT_EQ(date.size(), 1u);
    EXPECT_NEAR(date[0].baseline.x(), 1 * kInch, 0.01);
    // y grows downward, so the date is printed below the top edge.
    EXPECT_GT(date[0].baseline.y(), 1 * kInch);

    const auto small = device_.textsEqualTo(QString::fromStdString(page_.Copyright));
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR(small[0].baseline.x(), 0.5 * kInch, 0.01);
    EXPECT_GT(small[0].baseline.y(), 7.75 * kInch);
    EXPECT_NEAR(small[0].font.pointSizeF(), 6, 0.01);

    for (const auto& text : device_.texts) {
        EXPECT_FALSE(text.text.contains("never-printed")) << text.text.toStdString();
    }
}

TEST_F(PrintedPage, NoScaleWithoutScaleBar) {
    writeLogo();
    print();
    // With no scale bar set there is neither its title nor any horizontal line between the map
    // box's bottom at 7 and the frame's bottom at 7.7.
    EXPECT_TRUE(device_.textsEqualTo("Scale of Miles").empty());
    for (const RecordedLine& line : device_.lines) {
        EXPECT_FALSE(line.line.y1() > 7 * kInch && line.line.y1() < 7.7 * kInch &&
                     line.line.y1() == line.line.y2())
            << "a bar line at y " << line.line.y1();
    }
}

TEST_F(PrintedPage, ScaleBarAtTheMapsFactor) {
    writeLogo();
    PictureBox box;
    box.resizeTwips(4605, 525);
    cScalebar bar;
    bar.setMap(map_.get());
    bar.setPicturebox(&box);
    bar.setMinTicSpace(0.5f);
    bar.setMapUnits("METERS");
    page_.setScalebar(&bar);
    print();

    const double g = 6.8 / 6;
    // The bar's surface in twips, divided by 1440 for inches and scaled by g, centred on (4.5,
    // 7.3) inches.
    const QSizeF surface = bar.surfaceSizeTwips();
    const QRectF printed(4.5 - surface.width() / 1440 * g / 2,
                         7.3 - surface.height() / 1440 * g / 2, surface.width() / 1440 * g,
                         surface.height() / 1440 * g);
    const auto title = device_.textsEqualTo("Scale of Miles");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].baseline.x() + title[0].width / 2, 4.5 * kInch, 0.5);

    // An interval of the bar spans one tick of the printed map.
    std::vector<RecordedLine> bar_lines;
    for (const RecordedLine& line : device_.lines) {
        // Bar lines are horizontal, start inside the printed surface and lie within 0.6 device
        // pixel of its middle.
        if (printed.contains(line.line.p1() / kInch) && line.line.y1() == line.line.y2() &&
            std::abs(line.line.y1() - printed.center().y() * kInch) < 0.6) {
            bar_lines.push_back(line);
        }
    }
    ASSERT_FALSE(bar_lines.empty());
    // 10 000 m across a 6-inch screen map is about 1.036 miles per screen inch; enlarged by g,
    // that is about 0.914 miles per printed inch.
    const double milesPerPrintedInch = 10000 * 0.0006213711922 / 6 / g;
    // The tick comes from the screen scale: 0.5 x 1.036 is about 0.518, and the next pleasant
    // value is 1. That gives an interval of about 1 / 0.914 = 1.09 printed inches.
    const double tick = cScalebar::NiceTickValue(0.5 * bar.MilesPerInch());
    EXPECT_NEAR(bar_lines[0].line.length() / kInch, tick / milesPerPrintedInch, 0.01);

    EXPECT_EQ(bar.ScaleText(), OneInchEquals) << "the bar's own title comes back";
}

TEST_F(PrintedPage, MissingLogoIsReportedAndPrintingGoesOn) {
    // An answer for the message box is queued, so the print can go on after reporting.
    ui_.answerMessage(ui::Answer::Ok);
    print();
    ASSERT_EQ(ui_.messages().size(), 1u);
    // The heading text is joined directly to "logo not valid: " and the full path of the logo.
    EXPECT_EQ(ui_.messages()[0].text,
              "Ferrow Aurelithlogo not valid: " + dataPath_ + "images/ferrow_print_logo.bmp");
    EXPECT_EQ(ui_.messages()[0].icon, ui::Icon::Critical);
    // The title is still drawn, so a missing logo does not stop the print.
    EXPECT_FALSE(device_.textsEqualTo("Gold tracts").empty());
}

TEST_F(PrintedPage, PicturesFromTheDataFolderOrBuiltIn) {
    writeLogo();
    print();
    // Our own north arrow and logo when the data folder has no arrow.
    auto drawnWithin = [&](const QRectF& inches) {
        const QRectF area(inches.topLeft() * kInch, inches.size() * kInch);
        for (const auto& shape : device_.shapes) {
            if (area.adjusted(-1, -1, 1, 1).contains(shape.bounds)) {
                return true;
            }
        }
        return false;
    };
    // The built-in north arrow is drawn in a 0.75-inch square at (7, 7) and the logo in 1 x 0.45
    // inches at (0.75, 7.1).
    EXPECT_TRUE(drawnWithin(QRectF(7, 7, 0.75, 0.75)));
    EXPECT_TRUE(drawnWithin(QRectF(0.75, 7.1, 1, 0.45)));

    // A metafile Qt cannot read gives way to the picture of the same name.
    QFile wmf(data_.filePath("images/north2.wmf"));
    ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
    // Bytes that Qt cannot read as a metafile, next to a readable PNG of the same base name.
    wmf.write("\xd7\xcd\xc6\x9a not a picture Qt reads");
    wmf.close();
    QImage arrow(12, 12, QImage::Format_RGB32);
    arrow.fill(Qt::red);
    ASSERT_TRUE(arrow.save(data_.filePath("images/north2.png")));
    // Cleared so only images from the second print are searched.
    device_.images.clear();
    print();
    bool found = false;
    for (const auto& image : device_.images) {
        // The PNG is drawn in the arrow's place, 75 device pixels square at (700, 700), and keeps
        // its own 12 x 12 size.
        found |= image.target == QRectF(700, 700, 75, 75) && image.size == QSize(12, 12);
    }
    EXPECT_TRUE(found);
}

TEST_F(PrintedPage, ErrorsEndThePrint) {
    // Without a map control the print throws, and so does a page that was given nothing at all.
    page_.setMapControl(nullptr);
    EXPECT_THROW(print(), PrintError);
    cPrintMap nowhere;
    EXPECT_THROW(nowhere.PrintMap(), PrintError);

    // A PDF whose page failed is not left behind as if it were the map.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("page.pdf"));
    // The map control is still unset, so this print fails too, and the PDF file must not be left
    // on disk.
    page_.setDevice(&printer);
    EXPECT_THROW(page_.PrintMap(), PrintError);
    EXPECT_FALSE(QFile::exists(out.filePath("page.pdf")));
}

// The page rendered to an image: the map picture lands in the map box and the frame
// is drawn where the recorded geometry says.
TEST_F(PrintedPage, RenderedPageRegions) {
    writeLogo();
    QImage image(1100, 850, QImage::Format_RGB32);
    // 100 dpi is 100 / 0.0254, about 3937 dots per metre, so the page's inches map to the same
    // pixels as on the recording device.
    image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    image.fill(Qt::white);
    page_.setDevice(&image);
    ui::ScopedUiService installed(ui_);
    page_.PrintMap();

    const QColor mapColor(0, 128, 255);
    // The printed map spans pixels 210..890 across and 265..605 down, so both points lie in the
    // map's colour.
    EXPECT_EQ(image.pixelColor(550, 450), mapColor) << "centre of the map";
    EXPECT_EQ(image.pixelColor(215, 270), mapColor) << "top-left of the printed map";
    // The box starts at y 170 but the 2:1 map starts at 265, so y 240 is empty box.
    EXPECT_EQ(image.pixelColor(550, 240), QColor(Qt::white)) << "above the 2:1 map, in the box";
    // The 5-pixel frame lines are centred on x = 50 and x = 1050.
    EXPECT_EQ(image.pixelColor(50, 400), QColor(Qt::black)) << "the frame's left side";
    EXPECT_EQ(image.pixelColor(1050, 400), QColor(Qt::black)) << "the frame's right side";
    // x = 90 is 0.9 inch on the top edge, inside the gap that runs from 0.8 inch.
    EXPECT_EQ(image.pixelColor(90, 100), QColor(Qt::white)) << "the gap before the heading";
    EXPECT_EQ(image.pixelColor(20, 400), QColor(Qt::white)) << "outside the frame";
}

TEST_F(PrintedPage, PdfOnALandscapeLetterPage) {
    writeLogo();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("page.pdf"));
    page_.setDevice(&printer);
    ui::ScopedUiService installed(ui_);
    page_.PrintMap();

    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QFile pdf(out.filePath("page.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const QRegularExpression mediaBox(R"(/MediaBox \[0 0 792(\.0+)? 612(\.0+)?\])");
    // At 72 points per inch, 792 x 612 points is 11 x 8.5 inches.
    EXPECT_TRUE(mediaBox.match(QString::fromLatin1(bytes)).hasMatch()) << "11 x 8.5 inches";
}

}  // namespace
}  // namespace tractview::output
