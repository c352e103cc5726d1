// The identify window: the attributes of the feature found, one row per field.
#pragma once

#include <QWidget>

class QTreeWidget;

namespace tractview::core {

class frmIdentify : public QWidget {
    Q_OBJECT

  public:
    explicit frmIdentify(QWidget* owner = nullptr);

    // A report-style list with the columns "Item:" and "Value:".
    QTreeWidget* lviewIdentify() const { return lviewIdentify_; }
    void clear();
    void addRow(const QString& item, const QString& value);
    int rowCount() const;
    QString item(int row) const;
    QString value(int row) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTreeWidget* lviewIdentify_;
};

}  // namespace tractview::core
