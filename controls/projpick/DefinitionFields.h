// The three labelled text boxes of a database definition, shared by the add
// and the properties windows.
#pragma once

#include <QWidget>

#include <string>

class QGridLayout;
class QLineEdit;

namespace tractview::projpick {

class DefinitionFields : public QWidget {
  public:
    explicit DefinitionFields(QWidget* parent = nullptr);

    QLineEdit* txtName() const { return txtName_; }
    QLineEdit* txtDescription() const { return txtDescription_; }
    QLineEdit* txtPath() const { return txtPath_; }
    // The grid, so a window can put a button beside the path box.
    QGridLayout* grid() const { return grid_; }
    static constexpr int kPathRow = 2;

    std::string name() const;
    std::string description() const;
    std::string path() const;
    void setTexts(const std::string& name, const std::string& description, const std::string& path);

  private:
    QGridLayout* grid_;
    QLineEdit* txtName_;
    QLineEdit* txtDescription_;
    QLineEdit* txtPath_;
};

}  // namespace tractview::projpick
