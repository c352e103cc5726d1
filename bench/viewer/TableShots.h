// Screenshots of the attribute table and chart windows on the sample project.
#pragma once

#include <QString>

namespace tractview::core {
class frmMain;
}

namespace tractview::bench {

// Opens the deposits' table (all records, then those in a porphyry copper tract),
// the chart properties and each kind of chart of the tracts' deposit counts, and
// writes each window into OUTDIR/table/*.png.
void grabTableWindows(core::frmMain& window, const QString& outDir);

}  // namespace tractview::bench
