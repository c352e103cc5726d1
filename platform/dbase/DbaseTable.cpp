/*
 * Opens a dBase table through the shapefile driver and caches its field list, code page and header
 * lengths in a Dataset. It also keeps a second raw handle on the same path for the deletion flags.
 * readRecord checks the range and the deletion flag, then reads the feature through GDAL and
 * converts each field by its cached type. The editor reuses the same Dataset and the private
 * constructor to open its memory copy for update.
 */
#include "platform/dbase/DbaseTable.h"

#include <cpl_string.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/dbase/DbaseDataset.h"
#include "platform/dbase/DbaseError.h"
#include "platform/dbase/DecodedOpen.h"
#include "platform/dbase/FieldValue.h"
#include "platform/dbase/GdalErrorCapture.h"

namespace tractview::dbase {

namespace {

namespace fs = std::filesystem;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

DbaseFieldType fieldTypeOf(const OGRFieldDefn& field) {
    switch (field.GetType()) {
        // Both integer widths the driver reports map to Integer; any type not listed falls to
        // Text.
        case OFTInteger:
        case OFTInteger64:
            return DbaseFieldType::Integer;
        case OFTReal:
            return DbaseFieldType::Real;
        case OFTDate:
            return DbaseFieldType::Date;
        default:
            return DbaseFieldType::Text;
    }
}

std::vector<DbaseField> fieldsOf(OGRLayer& layer) {
    std::vector<DbaseField> fields;
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        fields.push_back(
            {field->GetNameRef(), fieldTypeOf(*field), field->GetWidth(), field->GetPrecision()});
    }
    return fields;
}

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    // Builds the value from the last byte down, so the bytes 0x41 0x01 give 0x0141 = 321.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::string dateOf(const OGRFeature& feature, int field) {
    CalendarDate date;
    int hour = 0, minute = 0, zone = 0;
    float second = 0;
    // Only the date part is kept; the time parts are read and dropped.
    feature.GetFieldAsDateTime(field, &date.year, &date.month, &date.day, &hour, &minute, &second,
                               &zone);
    return dateText(date);
}

DbaseValue valueOf(const OGRFeature& feature, int field, DbaseFieldType type) {
    // An unset or null field gives the empty DbaseValue, whatever its type.
    if (!feature.IsFieldSetAndNotNull(field)) {
        return {};
    }
    switch (type) {
        case DbaseFieldType::Integer:
            return static_cast<std::int64_t>(feature.GetFieldAsInteger64(field));
        case DbaseFieldType::Real:
            return feature.GetFieldAsDouble(field);
        case DbaseFieldType::Date:
            return dateOf(feature, field);
        case DbaseFieldType::Text:
            break;
    }
    return std::string(feature.GetFieldAsString(field));
}

}  // namespace

DbaseTable::Dataset::~Dataset() {
    if (gdal != nullptr) {
        // Errors while closing in the destructor are captured and dropped; close() is the call
        // that reports them.
        GdalErrorCapture quiet;
        GDALClose(gdal);
    }
    if (flags != nullptr) {
        VSIFCloseL(flags);
    }
}

void DbaseTable::Dataset::close() {
    GdalErrorCapture errors;
    // Nulling gdal first means the destructor will not close it again, and the editor sees the
    // table as finished even if this throws.
    GDALClose(std::exchange(gdal, nullptr));
    layer = nullptr;
    if (errors.failed()) {
        throw DbaseError("Cannot write " + file.string() + ": " + errors.message());
    }
}

bool DbaseTable::Dataset::isDeleted(std::int64_t record) const {
    // The first byte of each record is its deletion flag. With a 97-byte header and 50-byte
    // records, record 2's flag sits at 97 + 2 × 50 = 197.
    const auto offset =
        static_cast<vsi_l_offset>(headerLength) + static_cast<vsi_l_offset>(record) * recordLength;
    unsigned char flag = 0;
    // A failed seek or read counts as not deleted.
    return VSIFSeekL(flags, offset, SEEK_SET) == 0 && VSIFReadL(&flag, 1, 1, flags) == 1 &&
           flag == '*';
}

DbaseTable::DbaseTable(const fs::path& file)
    : DbaseTable(file, file.string(), std::nullopt, false) {}

DbaseTable::DbaseTable(const fs::path& file, const std::string& openPath,
                       const std::optional<std::string>& encoding, bool forUpdate)
    : dataset_(std::make_unique<Dataset>()) {
    Dataset& d = *dataset_;
    d.file = file;
    d.openPath = openPath;

    const std::string failure = "Cannot open the dBase table " + file.string();
    CPLStringList options;
    // Deleted records keep their place, so the table stays in step with its shapes.
    options.SetNameValue("AUTO_REPACK", "NO");
    // With no encoding given, openDecoded picks the one the table names, or the default.
    if (encoding) {
        options.SetNameValue("ENCODING", encoding->c_str());
    }
    GdalErrorCapture errors;
    d.gdal = openDecoded(openPath,
                         GDAL_OF_VERBOSE_ERROR | (forUpdate ? GDAL_OF_UPDATE : GDAL_OF_READONLY),
                         options.List());
    if (d.gdal == nullptr || d.gdal->GetLayerCount() != 1) {
        throw DbaseError(failure + ": " + errors.messageOr("not a dBase table"));
    }
    d.layer = d.gdal->GetLayer(0);
    // Only the attributes are wanted, even when the table belongs to a shapefile.
    const char* ignored[] = {"OGR_GEOMETRY", nullptr};
    d.layer->SetIgnoredFields(ignored);
    const char* used = d.layer->GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE");
    // Kept so the editor can reopen its copy with the same code page; empty when the driver
    // reports none.
    d.encoding = used != nullptr ? used : "";
    d.fields = fieldsOf(*d.layer);

    unsigned char header[12];
    // This handle reads the same path as GDAL, so for an editor it reads the memory copy.
    d.flags = VSIFOpenL(openPath.c_str(), "rb");
    if (d.flags == nullptr || VSIFReadL(header, 1, sizeof header, d.flags) != sizeof header) {
        throw DbaseError(failure + ": the header cannot be read");
    }
    // Bytes 8–9 of a dBase header hold the header length and bytes 10–11 the record length.
    d.headerLength = littleEndian(header + 8, 2);
    d.recordLength = littleEndian(header + 10, 2);
}

DbaseTable::~DbaseTable() = default;
DbaseTable::DbaseTable(DbaseTable&&) noexcept = default;
DbaseTable& DbaseTable::operator=(DbaseTable&&) noexcept = default;

const fs::path& DbaseTable::path() const {
    return dataset_->file;
}

const std::vector<DbaseField>& DbaseTable::fields() const {
    return dataset_->fields;
}

std::optional<std::size_t> DbaseTable::fieldIndex(std::string_view name) const {
    const auto& fields = dataset_->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // When names differ only in case, the lowest index wins.
        if (equalIgnoringCase(fields[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

std::int64_t DbaseTable::recordCount() const {
    GdalErrorCapture quiet;
    // TRUE asks for an exact count even if the driver must scan; any errors raised are captured
    // and dropped.
    return dataset_->layer->GetFeatureCount(TRUE);
}

std::optional<std::vector<DbaseValue>> DbaseTable::readRecord(std::int64_t record) const {
    const Dataset& d = *dataset_;
    // The range is checked before the deletion flag, so isDeleted only seeks within the table's
    // records.
    if (record < 0 || record >= recordCount()) {
        throw DbaseError("Record " + std::to_string(record) + " does not exist in " +
                         d.file.string());
    }
    if (d.isDeleted(record)) {
        return std::nullopt;
    }
    GdalErrorCapture errors;
    std::unique_ptr<OGRFeature> feature(d.layer->GetFeature(record));
    if (!feature || errors.failed()) {
        throw DbaseError("Cannot read record " + std::to_string(record) + " of " + d.file.string() +
                         ": " + errors.messageOr("read error"));
    }
    std::vector<DbaseValue> values;
    values.reserve(d.fields.size());
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        values.push_back(valueOf(*feature, static_cast<int>(i), d.fields[i].type));
    }
    return values;
}

}  // namespace tractview::dbase
