/*
 * Shows a layer's records in a read-only, one-row-at-a-time grid through one of two models: a
 * lazily fetched cursor over a dBase table linked into the project database, or, when Records is
 * set, the layer's own record set. The host sets the public members, then calls Update, which
 * picks the model and links the table first when needed. ShowRecord moves the current row to the
 * first record an expression finds, and each row change flashes that record's feature on the map.
 * The link lives in db_ and linked_ and is removed by unlink, which both closeEvent and the
 * destructor call after the cursor is released.
 */
#include "viewer/dialogs/frmTable.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableView>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/SqlText.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"
#include "viewer/core/SelectionSql.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/LazyTableModel.h"
#include "viewer/dialogs/RecordSetTableModel.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs {

namespace {

// The grid leaves this much of the window free at the right and the bottom.
constexpr double kGridRightMargin = 155;
constexpr double kGridBottomMargin = 400;

// Long texts do not push the other columns out of sight.
constexpr int kWidestColumn = 280;

// Names the column the row number goes to when a record is looked for.
constexpr const char* kRowNumberColumn = "tractview_row_number";

// A record source is a query or, like a data control's, a bare table name.
std::string recordSourceSql(const std::string& source) {
    // Text with no whitespace is taken as a table name and wrapped in SELECT * FROM with the name
    // quoted, while any text with a space, such as a query of the selected records, is passed on
    // unchanged.
    const bool isName = source.find_first_of(" \t\r\n") == std::string::npos;
    return isName ? "SELECT * FROM " + projectdb::quoteIdentifier(source) : source;
}

}  // namespace

// Both models are children of the window, so switching the grid between them deletes neither.
frmTable::frmTable(core::frmMain* host)
    : QWidget(host, Qt::Window),
      host_(host),
      dbgTable_(new QTableView(this)),
      model_(new LazyTableModel(this)),
      recordsModel_(new RecordSetTableModel(this)) {
    // The window is deleted on close, so unlink runs in closeEvent and again in the destructor;
    // linked_ keeps the second call from touching the link.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Edit Table");
    resize(int(ui::twipsToPixelsX(9000)), int(ui::twipsToPixelsY(4500)));
    if (host) {
        ui::ownWindow(*this, *host, "Table");
    }
    dbgTable_->setObjectName("dbgTable");
    dbgTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font height plus 6 pixels of padding.
    dbgTable_->verticalHeader()->setDefaultSectionSize(dbgTable_->fontMetrics().height() + 6);
    showModel(model_);
}

void frmTable::showModel(QAbstractItemModel* model) {
    // Without this guard, a repeated call would connect currentRowChanged again and rowChanged
    // would run once more for each move.
    if (dbgTable_->model() == model) {
        return;
    }
    // setModel gives the view a new selection model, so the row signal is connected after each
    // switch.
    dbgTable_->setModel(model);
    connect(dbgTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    rowChanged(current.row());
                }
            });
}

frmTable::~frmTable() {
    unlink();
}

void frmTable::Update() {
    model_->setCursor(std::nullopt);  // the old records let go of the link
    recordsModel_->setRecords(Records);
    if (Records) {
        showModel(recordsModel_);
        fitColumns();
        return;
    }
    showModel(model_);
    try {
        // The database is opened once per window and reused by later Updates.
        if (!db_) {
            db_ = std::make_unique<projectdb::Database>(AccessDb);
        }
        // The table is linked under its own file name, which is the name RecSrc uses for it.
        db_->linkTable(DBaseFile, "DBase IV; DATABASE=" + DBaseDir + ";", DBaseFile);
        // linked_ is set only after a successful link, so unlink never removes a link that was not
        // made.
        linked_ = true;
    } catch (const projectdb::DatabaseError&) {
        // When linking fails, the grid stays on model_ with no cursor, so it is empty and its
        // columns are not fitted.
        return;
    }
    try {
        model_->setCursor(db_->openCursor(recordSourceSql(RecSrc)));
    } catch (const projectdb::DatabaseError&) {
        // A record source the engine refuses shows an empty grid.
    }
    fitColumns();
}

void frmTable::fitColumns() {
    // Columns are fitted to their contents and then capped: a 400-pixel column becomes 280, and a
    // 90-pixel one stays 90.
    dbgTable_->resizeColumnsToContents();
    for (int c = 0; c < dbgTable_->model()->columnCount(); ++c) {
        dbgTable_->setColumnWidth(c, std::min(dbgTable_->columnWidth(c), kWidestColumn));
    }
}

void frmTable::ShowRecord(const std::string& expression) {
    // Features the search finds but the grid does not show, such as unselected ones, are passed
    // over until a shown one turns up.
    if (Records) {
        // The first record the expression finds among those the grid shows.
        const auto layer =
            Map ? Map->Layers().item(QString::fromStdString(ActiveLayerNm)) : nullptr;
        const auto* features = layer ? layer->asFeatureLayer() : nullptr;
        const mapcomponent::RecordSetPtr found =
            features ? features->SearchExpression(QString::fromStdString(expression)) : nullptr;
        for (const std::uint32_t feature :
             found ? found->features() : std::vector<std::uint32_t>{}) {
            if (const int row = recordsModel_->rowOf(feature); row >= 0) {
                const QModelIndex index = recordsModel_->index(row, 0);
                dbgTable_->setCurrentIndex(index);
                dbgTable_->scrollTo(index);
                return;
            }
        }
        return;
    }
    // Unlike the silent failure in Update, a search on a table that is not open throws.
    if (!db_ || !linked_) {
        throw std::runtime_error("the table is not open");
    }
    // The row's number in the record source's order, which the grid shows.
    projectdb::RecordSet found = db_->openRecordSet(
        std::string("SELECT ") + kRowNumberColumn + " FROM (SELECT row_number() OVER () - 1 AS " +
        kRowNumberColumn + ", * FROM (" + recordSourceSql(RecSrc) + ")) WHERE " + expression +
        " LIMIT 1");
    // The query numbers each row from 0 in the record source's order, so the third record gets 2,
    // the same index the grid uses; the expression goes into WHERE verbatim.
    if (found.eof()) {
        return;
    }
    const auto row = found.field(0).integer();
    // fetchUntil makes the lazy model load rows up to this one; when it returns false, the current
    // row stays where it was.
    if (!row || !model_->fetchUntil(int(*row))) {
        return;
    }
    const QModelIndex index = model_->index(int(*row), 0);
    dbgTable_->setCurrentIndex(index);
    dbgTable_->scrollTo(index);
}

void frmTable::rowChanged(int row) {
    if (Records) {
        // The row knows its feature: no identifier to look up.
        if (Map) {
            Map->flashShape(Records->store()->shape(recordsModel_->featureAt(row)), 2);
        }
        return;
    }
    // The id field's column in the linked table, or -1 when the table lacks it.
    const int column = model_->column(idFieldNm);
    const auto layer = Map ? Map->Layers().item(QString::fromStdString(ActiveLayerNm)) : nullptr;
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    if (column < 0 || !features) {
        return;
    }
    const auto field = features->Records()->Fields(QString::fromStdString(idFieldNm));
    const int type = field ? field->Type() : 0;
    // Only these three types can build the equality expression; any other type gets a message and
    // no flash.
    if (type != mapcomponent::IntegerField && type != mapcomponent::DoubleField &&
        type != mapcomponent::StringField) {
        ui::messageBox("Unsupported type for idField.", core::kProgramTitle);
        return;
    }
    // The cell's text is compared as a quoted string only for a string field.
    const std::string expression = core::idEqualsExpression(
        idFieldNm, model_->value(row, column).text(), type == mapcomponent::StringField);
    const mapcomponent::RecordSetPtr found =
        features->SearchExpression(QString::fromStdString(expression));
    // When several records share the id, only the first one found is flashed.
    if (found && !found->isEmpty()) {
        found->moveFirst();
        Map->flashShape(found->shape(), 2);
    }
}

void frmTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (host_) {
        host_->RefreshButtons();
    }
}

void frmTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Skipped while minimized; otherwise the grid sits at the origin and leaves 155 twips free at
    // the right and 400 at the bottom.
    if (!isMinimized()) {
        dbgTable_->setGeometry(0, 0, width() - int(ui::twipsToPixelsX(kGridRightMargin)),
                               height() - int(ui::twipsToPixelsY(kGridBottomMargin)));
    }
}

void frmTable::closeEvent(QCloseEvent* event) {
    // The link is removed before the host is told that the table closed.
    unlink();
    event->accept();
    if (host_) {
        host_->TableClosed(ActiveLayerNm);
    }
}

void frmTable::unlink() {
    // The cursor is released before the table is unlinked, and linked_ is cleared before the call,
    // so an unlink that fails is not tried again.
    model_->setCursor(std::nullopt);
    if (db_ && linked_) {
        linked_ = false;
        try {
            db_->unlinkTable(DBaseFile);
        } catch (const projectdb::DatabaseError&) {
            // Already gone: nothing to undo.
        }
    }
}

}  // namespace tractview::dialogs
