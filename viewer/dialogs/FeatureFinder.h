// The search behind the find dialog: a text looked for in the text fields of layers,
// giving one row per matching value and the feature each row points to.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "viewer/mapcomponent/Geometry.h"
#include "viewer/mapcomponent/RecordSet.h"

namespace mapcomponent {
class FeatureLayer;
}

namespace tractview::dialogs {

// Text fields (type 8) of a record set, in field order.
QStringList textFields(const mapcomponent::RecordSet& records);

// The where clause that narrows a layer to records that may hold the text, in any case:
// one "ilike" term per text field, the first with the text in upper case, the others as
// typed. Empty without text fields.
QString findExpression(const QStringList& fields, const QString& searchText);

struct FindRow {
    int slot = 0;    // index of the searched layer
    int record = 0;  // record number within that layer's search result
    QString layer;
    QString field;
    QString value;
};

class FeatureFinder {
  public:
    void clear();
    // Searches one layer and appends its result and rows. A row is added for every text
    // value holding the text as typed (case-sensitive; "*", "?", "#" and "[...]" in the
    // text act as wildcards), so one record can give several rows.
    void searchLayer(const QString& layerName, const mapcomponent::FeatureLayer& layer,
                     const QString& searchText);

    const std::vector<FindRow>& rows() const { return rows_; }
    // The feature of a row, read by moving its layer's result to the record; nothing for a
    // row out of range.
    std::optional<mapcomponent::Shape> shapeOfRow(int row) const;

  private:
    struct Slot {
        QString layerName;
        mapcomponent::RecordSetPtr records;  // none for a layer without text fields
    };
    std::vector<Slot> slots_;
    std::vector<FindRow> rows_;
};

}  // namespace tractview::dialogs
