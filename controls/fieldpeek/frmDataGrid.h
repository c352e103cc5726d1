// The table window: an editable grid over one dBase table, with a strip of
// buttons to read the table again, to ask for a sort or a filter (which a
// table cannot have) and to close.
#pragma once

#include "controls/fieldpeek/DataGridModel.h"
#include "platform/profile/AtomicFile.h"

#include <QDialog>

#include <string>

class QPushButton;
class QTableView;
class QWidget;

namespace tractview::fieldpeek {

class frmDataGrid : public QDialog {
  public:
    // The table `recordSource` in the folder `databaseName` (a stored path).
    // `ops` carries the system calls of file replacement; tests make them fail.
    frmDataGrid(std::string databaseName, std::string recordSource, QWidget* parent = nullptr,
                profile::FileOps& ops = profile::FileOps::system());

    // Reads the table into the grid and sets the caption. On failure shows the
    // error, closes the window and answers false.
    bool Load();

    // Asks "Delete Current Row?" for the grid's current row and deletes it on Yes.
    void DeleteCurrentRow();

    DataGridModel* Data1() const { return data1_; }
    QTableView* grdDataGrid() const { return grid_; }
    QWidget* picButtons() const { return picButtons_; }
    QPushButton* cmdRefresh() const { return cmdRefresh_; }
    QPushButton* cmdSort() const { return cmdSort_; }
    QPushButton* cmdFilter() const { return cmdFilter_; }
    QPushButton* cmdClose() const { return cmdClose_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void refuse(const char* message);

    std::string recordSource_;
    DataGridModel* data1_;
    QTableView* grid_;
    QWidget* picButtons_;
    QPushButton* cmdRefresh_;
    QPushButton* cmdSort_;
    QPushButton* cmdFilter_;
    QPushButton* cmdClose_;
};

}  // namespace tractview::fieldpeek
