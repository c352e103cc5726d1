#pragma once

// Whether the CAD data sources read drawings whole: besides what the
// feature tables take by default, hatches, splines, dimensions, leaders,
// multileaders, every element line of multilines and the contents of
// anonymous blocks inserted at the top level. Off unless set.
//
// The option "ReadWhole" of the "Cad" data sources (see DataSourceOptions.h)
// turns it on with the data "1"; a data source reads it when it is made. The
// environment variable, when set, decides instead for its process ("1" on,
// anything else off): dsinfo sets it for one run.

namespace draftsrc {

inline constexpr char kCadTypeName[] = "Cad";
inline constexpr char kReadWholeValue[] = "ReadWhole";
inline constexpr char kReadWholeEnvironment[] = "TRACTVIEW_CAD_READ_WHOLE";

bool ReadWholeDrawingsOption();

}  // namespace draftsrc
