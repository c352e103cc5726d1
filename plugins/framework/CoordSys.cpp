/*
 * Builds coordinate systems from well-known text with GDAL's OGRSpatialReference. The constructor
 * marks a system valid only when the text parses, validates and is of the wanted kind, and the
 * factory picks that kind from the text's first keyword.
 */
#include "plugins/framework/CoordSys.h"

#include <ogr_spatialref.h>

ECoordSys::ECoordSys(std::string wkt, bool wantProjected) : m_wkt(std::move(wkt)) {
    OGRSpatialReference srs;
    if (srs.importFromWkt(m_wkt.c_str()) != OGRERR_NONE || srs.Validate() != OGRERR_NONE)
        return;
    if (wantProjected ? !srs.IsProjected() : !srs.IsGeographic())
        return;
    const char* name = srs.GetName();
    m_name = name ? name : "";
    m_valid = true;
}

std::unique_ptr<ECoordSys> MakeCoordSysFromWkt(const std::string& wkt) {
    std::unique_ptr<ECoordSys> system;
    // Only the leading keyword decides, so WKT2 text such as "PROJCRS" matches neither branch and
    // gives null.
    if (wkt.starts_with("PROJCS"))
        system = std::make_unique<EProjCoordSys>(wkt);
    else if (wkt.starts_with("GEOGCS"))
        system = std::make_unique<EGeoCoordSys>(wkt);
    if (system && !system->IsValid())
        system.reset();
    return system;
}
