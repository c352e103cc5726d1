// The Query window: builds an attribute expression for the active layer by clicks alone
// (attribute, operator, value, And/Or) and makes its result the layer's selection, as a
// new set or within the current one. The values offered for an attribute are the distinct
// values of the layer's dBase table, which is linked into the project database while the
// window is open.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>

#include "platform/projectdb/RecordSet.h"
#include "viewer/core/Theme.h"
#include "viewer/mapcomponent/RecordSet.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class frmQuery : public QDialog {
    Q_OBJECT

  public:
    explicit frmQuery(core::frmMain& host);

    // The layer to query, as the host names it (a trailing "*" scale-range mark allowed).
    std::string activeLayer;

    // Opening: the caption, the attribute list and the table link. False when the window
    // closed itself because no layer was set.
    bool load();
    // The host's active layer changed: an open window turns to the new layer.
    void setActiveLayer(const std::string& name);

    // The clicks that build the expression.
    void lstAttribs_DblClick(int row);
    void cmdOperator_Click(int index);
    void dblValues_Click(int row);
    void cmdLogicConn_Click(int index);
    void cmdClear_Click();
    void cmdNewSet_Click();
    void cmdFromSet_Click();

    QString expression() const;
    // The name of the table this window linked, while it holds the link.
    const std::optional<std::string>& linkedTable() const { return linkedTable_; }

    QListWidget* lstAttribs = nullptr;
    QListWidget* dblValues = nullptr;
    std::array<QPushButton*, 6> cmdOperator{};
    std::array<QPushButton*, 2> cmdLogicConn{};
    QLabel* lblExpression = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdNewSet = nullptr;
    QPushButton* cmdFromSet = nullptr;

  protected:
    // Every way of closing ends here: the link is removed before the window goes.
    void done(int result) override;

  private:
    void buildLayout();
    void linkTable();
    void unlinkTable();
    void loadValues(const QString& field);
    // The distinct values of a field of a layer without a .dbf, from its records.
    void loadValuesFromRecords(const QString& field);
    void append(const QString& token);
    void setStep(int step);
    // The end of both searches: the result becomes the selection, the window closes.
    void finishSearch(const mapcomponent::RecordSetPtr& result);

    core::frmMain& host_;
    core::ThemePtr theme_;
    mapcomponent::RecordSetPtr layerRecords_;
    std::optional<std::string> linkedTable_;
    std::optional<projectdb::RecordSet> dataGeodataset_;  // the distinct values listed
    QString valueField_;
    int attributeType_ = 0;
    QString separator_;
    bool closedByProgram_ = false;
    bool finished_ = false;
};

}  // namespace tractview::dialogs
