/*
 * Opens a table with the shapefile driver alone. When the driver finds no code page to decode
 * from, it closes the table and opens it again with kDefaultEncoding.
 */
#include "platform/dbase/DecodedOpen.h"

#include <ogrsf_frmts.h>

#include <mutex>

namespace tractview::dbase {

namespace {

GDALDataset* open(const std::string& path, unsigned int flags, CSLConstList options) {
    static std::once_flag once;
    // Drivers are registered once per process, even when several opens race.
    std::call_once(once, [] { GDALAllRegister(); });
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    return GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | flags, drivers, options, nullptr);
}

}  // namespace

GDALDataset* openDecoded(const std::string& path, unsigned int flags, CSLConstList options) {
    GDALDataset* dataset = open(path, flags, options);
    // A failed open, a caller's ENCODING or a wrong layer count is handed back untouched for the
    // caller to judge.
    if (dataset == nullptr || CSLFetchNameValue(options, "ENCODING") != nullptr ||
        dataset->GetLayerCount() != 1) {
        return dataset;
    }
    const char* used = dataset->GetLayer(0)->GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE");
    if (used != nullptr && *used != '\0') {
        return dataset;
    }
    // The driver would hand out the bytes as they are stored.
    GDALClose(dataset);
    CPLStringList withDefault(CSLDuplicate(options));
    withDefault.SetNameValue("ENCODING", kDefaultEncoding);
    return open(path, flags, withDefault.List());
}

}  // namespace tractview::dbase
