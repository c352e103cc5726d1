// A layer's attribute table: all its records or the selected ones, in a grid read
// through the dBase table linked into the project database, or, for a layer without a
// file (a drawing, a server layer), from the layer's record set. Moving to a row flashes
// its feature on the map.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "viewer/core/TableWindow.h"
#include "viewer/mapcomponent/RecordSet.h"

class QAbstractItemModel;
class QTableView;

namespace mapcomponent {
class Map;
}
namespace tractview::projectdb {
class Database;
}
namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class LazyTableModel;
class RecordSetTableModel;

class frmTable : public QWidget, public core::TableWindow {
    Q_OBJECT

  public:
    // The window belongs to the main window (null: a free window, for tests), which it
    // tells when it closes.
    explicit frmTable(core::frmMain* host);
    ~frmTable() override;

    // Set by the host before Update.
    std::string AccessDb;   // project database path
    std::string DBaseDir;   // folder of the layer's dBase table
    std::string DBaseFile;  // the table's name
    std::string conn;       // "Access"
    std::string ActiveLayerNm;
    mapcomponent::Map* Map = nullptr;
    std::string idFieldNm;
    int RecType = 2;     // snapshot
    int Excl = 0;        // not exclusive
    std::string RecSrc;  // the table name, or a query of the selected records
    // Set instead of the dBase members for a layer without a file: the records shown.
    mapcomponent::RecordSetPtr Records;

    // Links the table and shows RecSrc's records; stops silently when linking fails.
    // With Records set, shows those.
    void Update();
    void ShowRecord(const std::string& expression) override;

    QTableView* dbgTable() const { return dbgTable_; }
    LazyTableModel* model() const { return model_; }
    RecordSetTableModel* recordsModel() const { return recordsModel_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void rowChanged(int row);
    void unlink();
    void fitColumns();
    // The grid shows `model` (the linked table's or the record set's).
    void showModel(QAbstractItemModel* model);

    core::frmMain* host_;
    std::unique_ptr<projectdb::Database> db_;
    bool linked_ = false;
    QTableView* dbgTable_;
    LazyTableModel* model_;
    RecordSetTableModel* recordsModel_;
};

}  // namespace tractview::dialogs
