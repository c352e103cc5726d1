/*
 * Opens the data a layer draws from through the viewer's data-source plug-ins, reports its shape
 * kind, feature count and fields, and reads field values for checks. The free functions sort out a
 * stored ShapePath: whether it names a drawing file, carries a drawing prefix or names a server
 * connection, and what folder or source name it stands for. SourceTable connects, finds the table
 * and keeps its feature store; values() hands out closures that capture that store and read whole
 * columns from it.
 */
#include "tools/tvproject/SourceLayer.h"

#include <QString>
#include <QVariant>
#include <cctype>
#include <set>

#include "platform/sys/FileSystemPath.h"
#include "plugins/framework/TextCompare.h"
#include "tools/tvproject/ProjectError.h"
#include "viewer/mapcomponent/FeatureStore.h"
#include "viewer/mapcomponent/GeoDataset.h"

namespace tractview::tvproject {

namespace fs = std::filesystem;
using gisfiles::FieldKind;
using gisfiles::ShapeKind;

namespace {

// Field types without a match become FieldKind::Other.
FieldKind kindOf(int type) {
    switch (type) {
        case mapcomponent::IntegerField:
            return FieldKind::Integer;
        case mapcomponent::DoubleField:
            return FieldKind::Real;
        case mapcomponent::DateField:
            return FieldKind::Date;
        case mapcomponent::StringField:
            return FieldKind::Text;
        default:
            return FieldKind::Other;
    }
}

// Shape types other than point, line and polygon become ShapeKind::Other, which the SourceTable
// constructor refuses.
ShapeKind shapeOf(int shapeType) {
    switch (shapeType) {
        case mapcomponent::PointShape:
            return ShapeKind::Point;
        case mapcomponent::LineShape:
            return ShapeKind::Line;
        case mapcomponent::PolygonShape:
            return ShapeKind::Polygon;
        default:
            return ShapeKind::Other;
    }
}

// A value as text; null apart from every text.
std::string valueText(const QVariant& value) {
    // A valid value becomes "=" followed by its text and a null becomes the empty string, so an
    // empty text value ("=") and a null never compare equal.
    return value.isValid() ? "=" + value.toString().toStdString() : std::string();
}

}  // namespace

bool isDrawingFile(const fs::path& file) {
    // The extension is compared in lower case, so "Site.DXF" counts.
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".dxf" || extension == ".dgn" || extension == ".dwg";
}

std::string drawingPrefix(const std::string& shapePath) {
    // Returns the prefix as written in shapePath, keeping its case, so the caller can strip
    // exactly that many characters; "[CAD]" is tried after every entry of kDrawingFeatures, and no
    // match gives empty text.
    for (const DrawingFeatures& features : kDrawingFeatures) {
        if (StartsWithIgnoreCase(shapePath, features.prefix)) {
            return shapePath.substr(0, std::string_view(features.prefix).size());
        }
    }
    return StartsWithIgnoreCase(shapePath, "[CAD]") ? shapePath.substr(0, 5) : std::string();
}

// True for text of the form "name:key=value": a letter, then letters, digits or underscores up to
// the first colon, and an '=' somewhere after it; "C:\maps" fails because it has no '='.
bool namesServer(const std::string& shapePath) {
    const std::size_t colon = shapePath.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(shapePath[0]))) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(shapePath[i]);
        if (!std::isalnum(c) && c != '_') {
            return false;
        }
    }
    return shapePath.find('=', colon) != std::string::npos;
}

fs::path drawingFolder(const ProjectFolder& project, const std::string& shapePath) {
    // Once the prefix is removed, an absolute folder is used as it is, and any other folder goes
    // below DataPath through dataFile.
    const std::string folder = shapePath.substr(drawingPrefix(shapePath).size());
    const bool absolute = folder.starts_with('/') || folder.starts_with('\\') ||
                          (folder.size() > 1 && folder[1] == ':');
    return absolute ? fs::path(sys::toFileSystemPath(folder)) : dataFile(project, folder);
}

std::string sourceName(const ProjectFolder& project, const std::string& shapePath) {
    const std::string prefix = drawingPrefix(shapePath);
    // A path without a drawing prefix passes through unchanged; with one, the prefix is kept and
    // the folder after it is resolved on this file system.
    return prefix.empty() ? shapePath : prefix + drawingFolder(project, shapePath).string();
}

SourceTable::SourceTable(const std::string& sourceName, const std::string& table)
    : label_(sourceName + "|" + table) {
    mapcomponent::DataConnection connection;
    connection.setDatabase(QString::fromStdString(sourceName));
    // A failed connection with no error text is reported as no plug-in accepting the source.
    if (!connection.connect()) {
        const std::string reason = connection.lastError().toStdString();
        throw ProjectError(sourceName + (reason.empty()
                                             ? ": no registered data-source plug-in accepts it"
                                             : ": cannot connect: " + reason));
    }
    const mapcomponent::GeoDatasetPtr dataset =
        connection.findGeoDataset(QString::fromStdString(table));
    if (!dataset) {
        throw ProjectError(label_ + ": the data source has no table " + table);
    }
    // The values() closures capture a copy of this store_.
    store_ = dataset->features();
    source_.shape = shapeOf(dataset->shapeType());
    // A table whose shapes are not points, lines or polygons is refused.
    if (source_.shape == ShapeKind::Other) {
        throw ProjectError(label_ + ": the table does not read or has no shapes");
    }
    source_.featureCount = store_->featureCount();
    for (const mapcomponent::FieldInfo& field : store_->fields()) {
        source_.fields.push_back({field.name.toStdString(), kindOf(field.type)});
    }
}

SourceTable::~SourceTable() = default;

LayerValues SourceTable::values() const {
    // Each call looks the column up again by field name through fieldIndex.
    const auto column = [store = store_](const std::string& field) -> const std::vector<QVariant>& {
        return store->column(store->fieldIndex(QString::fromStdString(field)));
    };
    LayerValues values;
    // Stops once more than limit distinct texts are gathered, so at most limit + 1 come back, and
    // a result longer than limit shows the field has more.
    values.distinct = [column](const std::string& field, std::size_t limit) {
        std::vector<std::string> distinct;
        std::set<std::string> seen;
        for (const QVariant& value : column(field)) {
            if (distinct.size() > limit) {
                break;
            }
            std::string text = value.toString().toStdString();
            if (seen.insert(text).second) {
                distinct.push_back(std::move(text));
            }
        }
        return distinct;
    };
    // Counts the values equal to an earlier one, so the values a, b, a, a give 2; values are
    // compared by valueText, so nulls are counted apart from empty text.
    values.repeats = [column](const std::string& field) {
        std::set<std::string> seen;
        long long repeats = 0;
        for (const QVariant& value : column(field)) {
            repeats += seen.insert(valueText(value)).second ? 0 : 1;
        }
        return repeats;
    };
    return values;
}

}  // namespace tractview::tvproject
