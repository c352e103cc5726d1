// Screenshots of the legend and of the windows that tell more about the map: the renderer
// legend, identify, photo, About, map tip, inset drag, field lister and table window.
#pragma once

#include <QString>

namespace tractview::core {
class frmMain;
}

namespace tractview::bench {

// Works on a main window loaded with the sample project; writes PNG files into out.
void shootLegendWindows(core::frmMain& window, const QString& out);

}  // namespace tractview::bench
