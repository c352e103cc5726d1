// What an open table holds: the GDAL dataset and layer, and a second handle
// on the file for the record flags GDAL does not show. Shared by the reader
// and the editor only.
#pragma once

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbase/DbaseField.h"
#include "platform/dbase/DbaseTable.h"

namespace tractview::dbase {

struct DbaseTable::Dataset {
    ~Dataset();
    // Flushes and closes the GDAL dataset; throws DbaseError when the driver
    // reports a failure while writing out.
    void close();

    bool isDeleted(std::int64_t record) const;

    std::filesystem::path file;  // the table as the caller named it
    std::string openPath;        // what GDAL opened (the file or an in-memory copy)
    std::string encoding;        // code page the driver decodes with; empty for none
    GDALDataset* gdal = nullptr;
    OGRLayer* layer = nullptr;
    VSILFILE* flags = nullptr;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::vector<DbaseField> fields;
};

}  // namespace tractview::dbase
