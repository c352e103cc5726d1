// The printed map page: one landscape page of 11 by 8.5 inches with a frame, a
// heading and a date set into its top edge, a centred title, the current map at a
// known scale factor, a north arrow, the program's logo, a scale of miles that
// matches the printed map, a credit line set into the bottom edge and a line of
// small print. Drawn on a printer (which gets landscape orientation and ends its
// job) or on any other paint device.
#pragma once

#include <QPointer>
#include <stdexcept>
#include <string>

#include "viewer/mapcomponent/Map.h"
#include "viewer/output/cScalebar.h"

class QPaintDevice;
class QPrinter;

namespace tractview::output {

class PageCanvas;

// Why a page could not be printed; the host shows "Error while printing" and what().
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class cPrintMap {
  public:
    cPrintMap() = default;
    cPrintMap(const cPrintMap&) = delete;
    cPrintMap& operator=(const cPrintMap&) = delete;

    // The texts of the page.
    std::string CreatedFor;   // heading, set into the top edge
    std::string DateCreated;  // under the heading
    std::string Message;      // credit line, set into the bottom edge, right-aligned
    std::string Copyright;    // small print below the frame
    std::string MapTitle;     // centred title
    std::string Agent;        // kept, never printed
    std::string Company;      // kept, never printed

    // Where the page finds its files and the program texts it uses: the data path
    // (joined by plain concatenation), the logo file under it and the text that
    // begins the missing-logo message.
    std::string DataPath;
    std::string LogoFile;
    std::string PrintTitle;

    mapcomponent::Map* MapControl() const { return map_; }
    void setMapControl(mapcomponent::Map* map) { map_ = map; }
    QPaintDevice* Device() const { return device_; }
    void setDevice(QPaintDevice* device) { device_ = device; }
    // The scale bar whose picture is printed; none prints no scale.
    cScalebar* Scalebar() const { return scalebar_; }
    void setScalebar(cScalebar* scalebar) { scalebar_ = scalebar; }

    // Draws the whole page; on a printer, ends the print job. Throws PrintError;
    // a printer's job is then abandoned and a PDF file removed.
    void PrintMap();

    // Printed inches per inch of the screen map, known once the map is placed.
    double scaleFactor() const { return g_; }

  private:
    void printPage(QPrinter* printer);
    void composePage(PageCanvas& page);
    void drawFrameAndTexts(PageCanvas& page);
    void drawMap(PageCanvas& page);
    void drawNorthArrow(PageCanvas& page);
    void drawLogo(PageCanvas& page);
    void drawScaleBar(PageCanvas& page, double centerX, double centerY);

    QPointer<mapcomponent::Map> map_;
    QPaintDevice* device_ = nullptr;
    cScalebar* scalebar_ = nullptr;
    double g_ = 1;
};

}  // namespace tractview::output
