// Opening a dBase table (a lone .dbf or the attributes of a shapefile) through
// GDAL's shapefile driver so that its texts come out as UTF-8.
#pragma once

#include <cpl_string.h>
#include <gdal_priv.h>

#include <string>

namespace tractview::dbase {

// What a table that names no code page the driver knows is decoded from.
inline constexpr char kDefaultEncoding[] = "ISO-8859-1";

// Opens `path` with the shapefile driver and `flags` (GDAL_OF_...). Texts are
// decoded from the code page the table names: a .cpg file beside it, else the
// language driver byte of its header (offset 29); the driver encodes edits the
// same way. A table that names none, or one the driver does not know, is taken
// as kDefaultEncoding. `options` are further open options; an ENCODING among
// them decides alone. Null when the driver cannot open it; the caller owns the
// dataset.
GDALDataset* openDecoded(const std::string& path, unsigned int flags, CSLConstList options);

}  // namespace tractview::dbase
