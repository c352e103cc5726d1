// The field lister control: lists the field names of one dBase table in the
// table's own order, lets the user pick one, and opens the table in the
// editable table window. A host may also keep it hidden and only ask it for
// the field names.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

namespace tractview::fieldpeek {

class FieldLister : public QWidget {
    Q_OBJECT

  public:
    explicit FieldLister(QWidget* parent = nullptr);

    // The folder that holds the table, as stored (backslashes allowed).
    const std::string& DataPath() const { return dataPath_; }
    void setDataPath(std::string path);
    // The table within the folder, as a file name; ".dbf" may be left off.
    const std::string& DbaseFile() const { return dbaseFile_; }
    void setDbaseFile(std::string file);
    // The field chosen with Select; empty at first and after Cancel.
    const std::string& SelectedField() const { return selectedField_; }

    // Adds the table's field names to the list, in table order, after what
    // the list already holds.
    void LoadFields();
    // The table's n field names in table order followed by one empty element,
    // so the last index is n; nothing when the table cannot be read.
    std::optional<std::vector<std::string>> EnumDbfFields();

    QListWidget* lstFields() const { return lstFields_; }
    QLabel* lblDb() const { return lblDb_; }
    QPushButton* cmdSelect() const { return cmdSelect_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QPushButton* cmdViewTable() const { return cmdViewTable_; }

    // Runs the table window; the default shows it modally. Tests drive the
    // window here instead.
    using DialogRunner = std::function<void(QDialog&)>;
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

  signals:
    // A property was set: "DataPath" or "DbaseFile".
    void PropertyChanged(const QString& name);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The table's field names, or nothing after telling the user why not.
    std::optional<std::vector<std::string>> readFieldNames() const;
    void select();
    void cancel();
    void viewTable();

    std::string dataPath_;
    std::string dbaseFile_;
    std::string selectedField_;
    QListWidget* lstFields_;
    QLabel* lblDb_;
    QPushButton* cmdSelect_;
    QPushButton* cmdCancel_;
    QPushButton* cmdViewTable_;
    DialogRunner runDialog_;
};

}  // namespace tractview::fieldpeek
