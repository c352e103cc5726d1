/*
 * Turns a record set into comma-separated text, writes that text to a file and hands the file to
 * an editor program. exportText keeps the fields except "Shape" and "FeatureId", then builds a
 * header line from their names and one line per record from their values, each item passed through
 * quoted. writeExportText saves the result, and openInTextEditor opens the saved path.
 */
#include "viewer/core/TableExport.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/sys/ProcessStart.h"
#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::core {

namespace {

// Each double quote inside the item is written twice, and the whole item is wrapped in quotes, so
// He said "hi" becomes "He said ""hi""". The work runs over the UTF-8 bytes from toStdString.
std::string quoted(const QString& text) {
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// The name match ignores case, so "SHAPE" and "featureid" are dropped as well.
bool isExported(const QString& name) {
    return name.compare(QLatin1String("Shape"), Qt::CaseInsensitive) != 0 &&
           name.compare(QLatin1String("FeatureId"), Qt::CaseInsensitive) != 0;
}

}  // namespace

std::string exportText(mapcomponent::RecordSet& records) {
    std::vector<mapcomponent::Field> fields;
    for (int i = 0; i < records.fieldCount(); ++i) {
        // A null field at an index is skipped rather than exported as an empty column.
        if (const auto field = records.Fields(i); field && isExported(field->Name())) {
            fields.push_back(*field);
        }
    }
    std::string text;
    // Writes one line: the items are joined by commas with no comma before the first, and the line
    // ends with CR LF. The header and every record line use the same field order.
    const auto line = [&text, &fields](auto itemOf) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            text += (i > 0 ? "," : "") + quoted(itemOf(fields[i]));
        }
        text += "\r\n";
    };
    // Rewinds before the header so every record is read, even if the set was moved earlier.
    records.moveFirst();
    line([](const mapcomponent::Field& f) { return f.Name(); });
    for (; !records.eof(); records.moveNext()) {
        line([](const mapcomponent::Field& f) { return f.valueAsString(); });
    }
    return text;
}

bool writeExportText(const std::string& path, const std::string& text) {
    // Binary mode keeps the "\r\n" endings as written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text << "\r\n";
    // The stream is closed before its state is tested, so a failure while flushing also returns
    // false.
    out.close();
    return bool(out);
}

void openInTextEditor(const std::string& path) {
    const char* editor = std::getenv("TRACTVIEW_TEXT_EDITOR");
    // An unset or empty variable falls back to xdg-open.
    sys::startProgram({editor != nullptr && *editor != '\0' ? editor : "xdg-open", path}, false);
}

}  // namespace tractview::core
