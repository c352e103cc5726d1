/*
 * Turns a record set into CSV rows or into a GeoJSON FeatureCollection. WriteRecords treats only
 * the exact format "geojson" as GeoJSON and anything else as CSV. It writes the header or the
 * collection's opening, then walks the set with MoveFirst and MoveNext. Writer formats whichever
 * record is current, reading field values and the shape from the record set. Writer holds only
 * references, so the record set, field list and stream must outlive it.
 */
#include "tools/dsinfo/RecordWriter.h"

#include <cmath>
#include <cstdio>

#include "tools/dsinfo/ShapeText.h"

namespace {

// Quotes only when the text holds a comma, quote, CR or LF, and doubles inner quotes, so a"b
// becomes "a""b".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    json += escape;
                } else {
                    json += static_cast<char>(c);
                }
        }
    }
    return json + "\"";
}

// Integers and finite reals use the value's own text unquoted. NaN and infinities become null
// because JSON has no literal for them. Any other kind is written as a JSON string.
std::string JsonValue(const EDBValue& value) {
    switch (value.GetKind()) {
        case EDBValue::kNull:
            return "null";
        case EDBValue::kBoolean:
            return value.GetBoolean() ? "true" : "false";
        case EDBValue::kInteger:
            return value.GetString();
        case EDBValue::kReal:
            return std::isfinite(value.GetReal()) ? value.GetString() : "null";
        default:
            return JsonString(value.GetString());
    }
}

class Writer {
  public:
    Writer(ERecordSet& recordSet, const std::vector<ETableField>& fields, std::ostream& out)
        : m_recordSet(recordSet), m_fields(fields), m_out(out) {}

    void CsvHeader() {
        std::string line;
        for (const ETableField& field : m_fields)
            line += (line.empty() ? "" : ",") + CsvField(field.m_name);
        m_out << line << "\n";
    }

    void CsvRecord() {
        std::string line;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (i > 0)
                line += ",";
            line += CsvField(m_fields[i].IsShape()
                                 ? Wkt()
                                 : m_recordSet.GetFieldValue(m_fields[i].m_name).GetString());
        }
        m_out << line << "\n";
    }

    // The geometry stays null when no field is a shape field, and the feature id is the record
    // set's key value. `first` leaves out the ",\n" before the first feature, so features are
    // separated without a trailing comma.
    void GeoJsonRecord(bool first) {
        std::string geometry = "null", properties;
        for (const ETableField& field : m_fields) {
            if (field.IsShape()) {
                std::unique_ptr<EShape> shape = m_recordSet.GetShape();
                geometry = shape ? ShapeToGeoJson(*shape) : "null";
                continue;
            }
            properties += (properties.empty() ? "" : ",") + JsonString(field.m_name) + ":" +
                          JsonValue(m_recordSet.GetFieldValue(field.m_name));
        }
        m_out << (first ? "" : ",\n")
              << "{\"type\":\"Feature\",\"id\":" << JsonValue(m_recordSet.GetKeyValue())
              << ",\"geometry\":" << geometry << ",\"properties\":{" << properties << "}}";
    }

  private:
    std::string Wkt() {
        std::unique_ptr<EShape> shape = m_recordSet.GetShape();
        return shape ? ShapeToWkt(*shape) : std::string();
    }

    ERecordSet& m_recordSet;
    const std::vector<ETableField>& m_fields;
    std::ostream& m_out;
};

}  // namespace

long WriteRecords(ERecordSet& recordSet, const std::vector<ETableField>& fields,
                  const std::string& format, long limit, std::ostream& out) {
    Writer writer(recordSet, fields, out);
    bool json = format == "geojson";
    if (json)
        out << "{\"type\":\"FeatureCollection\",\"features\":[\n";
    else
        writer.CsvHeader();
    long written = 0;
    // Stops when a move fails, at EOF, or once `limit` records are out. For example, limit 2 over
    // five records writes two and answers 2, and limit 0 writes only the header or opening.
    for (bool ok = recordSet.MoveFirst();
         ok && !recordSet.IsEOF() && (limit < 0 || written < limit); ok = recordSet.MoveNext()) {
        if (json)
            writer.GeoJsonRecord(written == 0);
        else
            writer.CsvRecord();
        ++written;
    }
    if (json)
        out << (written ? "\n" : "") << "]}\n";
    return written;
}
