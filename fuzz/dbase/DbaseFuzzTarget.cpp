// libFuzzer entry for the dBase reader: opens the input as a table kept in
// memory and reads every field and record, as the grid and the tables do.

#include <cpl_vsi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/dbase/DbaseError.h"
#include "platform/dbase/DbaseTable.h"

namespace {

using namespace tractview::dbase;

// A header may claim billions of records; a few hundred reads show how the
// reader meets the ones past the end, and keep each run short.
constexpr std::int64_t kMaxRecords = 256;

std::size_t touch(const DbaseValue& value) {
    return std::visit(
        [](const auto& v) -> std::size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v.size();
            } else {
                return sizeof(v);
            }
        },
        value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = "/vsimem/dbase-fuzz/table.dbf";
    // The buffer is only read: GDAL is told not to take or free it.
    VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(data), size, FALSE);
    if (file == nullptr) {
        return 0;
    }
    VSIFCloseL(file);
    std::size_t sum = 0;
    try {
        DbaseTable table(path);
        for (const DbaseField& field : table.fields()) {
            sum += field.name.size() + table.fieldIndex(field.name).value_or(0);
        }
        const std::int64_t records = std::min(table.recordCount(), kMaxRecords);
        for (std::int64_t record = 0; record < records; ++record) {
            try {
                if (auto values = table.readRecord(record)) {
                    if (values->size() != table.fields().size()) {
                        __builtin_trap();  // one value per field, always
                    }
                    for (const DbaseValue& value : *values) {
                        sum += touch(value);
                    }
                }
            } catch (const DbaseError&) {
                ++sum;
            }
        }
    } catch (const DbaseError&) {
    }
    VSIUnlink(path.c_str());
    volatile std::size_t keep = sum;  // the reads must not be optimised away
    (void)keep;
    return 0;
}
