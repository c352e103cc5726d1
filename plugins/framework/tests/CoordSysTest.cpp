/*
 * Tests building coordinate systems from well-known text. MakeCoordSysFromWkt gives a geographic
 * or projected system according to the text, and null for empty, truncated, malformed, unsupported
 * or local text. EGeoCoordSys and EProjCoordSys built directly are invalid when given text of the
 * other kind.
 */
#include <gtest/gtest.h>

#include "plugins/framework/CoordSys.h"

namespace {

// NAD83 geographic system on the GRS 1980 spheroid, in degrees.
const char kGeographic[] =
    "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,"
    "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

// The same datum under an Albers equal-area projection in metres; the expected name is the outer
// PROJCS name, not the inner GEOGCS one.
const char kProjected[] =
    "PROJCS[\"NAD83 / Conus Albers\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\","
    "SPHEROID[\"GRS 1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Albers_Conic_Equal_Area\"],"
    "PARAMETER[\"latitude_of_center\",23],PARAMETER[\"longitude_of_center\",-96],"
    "PARAMETER[\"standard_parallel_1\",29.5],PARAMETER[\"standard_parallel_2\",45.5],"
    "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

TEST(CoordSys, MadeFromWellKnownText) {
    std::unique_ptr<ECoordSys> geographic = MakeCoordSysFromWkt(kGeographic);
    ASSERT_NE(geographic, nullptr);
    EXPECT_FALSE(geographic->IsProjected());
    EXPECT_EQ(geographic->GetName(), "NAD83");
    // The clone must be valid on its own.
    EXPECT_TRUE(geographic->Clone()->IsValid());

    std::unique_ptr<ECoordSys> projected = MakeCoordSysFromWkt(kProjected);
    ASSERT_NE(projected, nullptr);
    EXPECT_TRUE(projected->IsProjected());
    EXPECT_EQ(projected->GetName(), "NAD83 / Conus Albers");
}

TEST(CoordSys, InvalidTextIsRefused) {
    // Cutting at 80 characters leaves the brackets unclosed.
    const std::string truncated = std::string(kProjected).substr(0, 80);
    const std::string unknownProjection = [] {
        std::string text = kProjected;
        // 23 is the length of "Albers_Conic_Equal_Area", so only the projection name changes and
        // the text stays well formed.
        text.replace(text.find("Albers_Conic_Equal_Area"), 23, "No_Such_Projection");
        return text;
    }();
    for (const std::string& text :
         {std::string(), std::string("PROJCS[]"), truncated, std::string("GEOGCS[\"x\",garbage]"),
          unknownProjection, std::string("LOCAL_CS[\"plan\",UNIT[\"metre\",1]]")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MakeCoordSysFromWkt(text), nullptr);
    }
    // A system of the other kind is not valid as this one.
    EXPECT_FALSE(EProjCoordSys(kGeographic).IsValid());
    EXPECT_FALSE(EGeoCoordSys(kProjected).IsValid());
    EXPECT_TRUE(EGeoCoordSys(kGeographic).IsValid());
}

}  // namespace
