#include "viewer/core/HtmlDisplay.h"

#include <QDesktopServices>

namespace tractview::core {

namespace {

class DesktopHtmlDisplay : public HtmlDisplay {
  public:
    bool showPage(const QUrl& page) override { return QDesktopServices::openUrl(page); }
};

HtmlDisplay* installed = nullptr;

}  // namespace

HtmlDisplay& htmlDisplay() {
    static DesktopHtmlDisplay desktop;
    return installed ? *installed : desktop;
}

HtmlDisplay* setHtmlDisplay(HtmlDisplay* display) {
    HtmlDisplay* previous = installed;
    installed = display;
    return previous;
}

}  // namespace tractview::core
