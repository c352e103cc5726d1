/*
 * The Query dialog builds an expression for the active layer one token at a time (attribute,
 * operator, value, then And or Or) and runs it as a new selection or against the current one.
 * setStep enables only the controls that fit the next token, and append joins tokens onto the
 * expression label with separator_. When the layer's theme has a .dbf, linkTable links it into the
 * project database so loadValues can read distinct values with SQL; otherwise the values come from
 * the layer's own records. finishSearch stores a non-empty result as the theme's curRecs and ends
 * the dialog. done() releases the record sets and the linked table once.
 */
#include "viewer/dialogs/frmQuery.h"

#include <QSet>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/ExpressionText.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"

namespace tractview::dialogs {

namespace {

// The index is the button index. setStep relies on "=" being at 0 and "<>" at 5.
const char* const kOperators[] = {"=", ">", "<", ">=", "<=", "<>"};
const char* const kConnectors[] = {"And", "Or"};

// The map component adds these two to every record set; they are not table columns.
bool isTableField(const QString& name) {
    return name.compare("Shape", Qt::CaseInsensitive) != 0 &&
           name.compare("FeatureId", Qt::CaseInsensitive) != 0;
}

// Whether the project database already answers for the table (another window linked it).
bool tableIsReadable(projectdb::Database& db, const std::string& table) {
    try {
        // The condition matches no row, so only whether the query opens matters, not what it
        // returns.
        db.openRecordSet("select * from [" + table + "] where 0 = 1");
        return true;
    } catch (const projectdb::DatabaseError&) {
        return false;
    }
}

}  // namespace

frmQuery::frmQuery(core::frmMain& host) : QDialog(&host), host_(host) {
    setWindowTitle("Query");
    buildLayout();
    // Starts at the attribute step with an empty expression, so only the attribute list is usable.
    setStep(0);
    ui::ownWindow(*this, host, "Query");
}

void frmQuery::buildLayout() {
    lstAttribs = new QListWidget;
    lstAttribs->setObjectName("lstAttribs");
    lstAttribs->setToolTip("Fields in active layer");
    dblValues = new QListWidget;
    dblValues->setObjectName("dblValues");

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Attributes"), 0, 0);
    lists->addWidget(new QLabel("Values"), 0, 2);
    lists->addWidget(lstAttribs, 1, 0);
    lists->addWidget(dblValues, 1, 2);

    auto* operators = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        cmdOperator[i] = new QPushButton(kOperators[i]);
        cmdOperator[i]->setObjectName(QString("cmdOperator%1").arg(i));
        // Two buttons per row: index 4 (">=") goes to row 2, column 0. And and Or take row 3.
        operators->addWidget(cmdOperator[i], i / 2, i % 2);
        connect(cmdOperator[i], &QPushButton::clicked, this, [this, i] { cmdOperator_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        cmdLogicConn[i] = new QPushButton(kConnectors[i]);
        cmdLogicConn[i]->setObjectName(QString("cmdLogicConn%1").arg(i));
        operators->addWidget(cmdLogicConn[i], 3, i);
        connect(cmdLogicConn[i], &QPushButton::clicked, this, [this, i] { cmdLogicConn_Click(i); });
    }
    // The stretch in row 4 keeps the buttons at the top of the column.
    operators->setRowStretch(4, 1);
    lists->addLayout(operators, 1, 1);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);

    lblExpression = new QLabel;
    lblExpression->setObjectName("lblExpression");
    lblExpression->setToolTip("Expression");
    lblExpression->setWordWrap(true);
    lblExpression->setFrameShape(QFrame::Panel);
    lblExpression->setFrameShadow(QFrame::Sunken);
    lblExpression->setMinimumHeight(3 * fontMetrics().height());
    lblExpression->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblExpression->setBackgroundRole(QPalette::Base);
    lblExpression->setAutoFillBackground(true);

    cmdClear = new QPushButton("Clear");
    cmdClear->setToolTip("Clear Current Expression");
    cmdNewSet = new QPushButton("New Set");
    cmdNewSet->setToolTip("Creates a new set of selected features");
    cmdFromSet = new QPushButton("From Set");
    cmdFromSet->setToolTip("Reselects features from current set");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdClear);
    buttons->addStretch(1);
    buttons->addWidget(cmdNewSet);
    buttons->addWidget(cmdFromSet);
    for (QPushButton* b : {cmdClear, cmdNewSet, cmdFromSet}) {
        b->setAutoDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(lblExpression);
    layout->addLayout(buttons);

    connect(lstAttribs, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lstAttribs_DblClick(lstAttribs->row(item)); });
    connect(dblValues, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { dblValues_Click(dblValues->row(item)); });
    connect(cmdClear, &QPushButton::clicked, this, &frmQuery::cmdClear_Click);
    connect(cmdNewSet, &QPushButton::clicked, this, &frmQuery::cmdNewSet_Click);
    connect(cmdFromSet, &QPushButton::clicked, this, &frmQuery::cmdFromSet_Click);
}

bool frmQuery::load() {
    // Without a layer name the dialog rejects itself. The caller sees false and must not show it.
    if (activeLayer.empty()) {
        ui::messageBox("ActiveLayer property not set", core::kProgramTitle, ui::Icon::Critical);
        done(Rejected);
        return false;
    }
    // The title keeps the name as given. activeLayer is stripped afterwards, and setActiveLayer
    // compares names in that stripped form.
    setWindowTitle(QString::fromStdString("Query " + activeLayer));
    activeLayer = core::StripMark(activeLayer);

    lstAttribs->clear();
    dblValues->clear();
    // Clears the previous layer's values so dblValues_Click cannot read an old record set.
    dataGeodataset_.reset();
    lblExpression->clear();
    theme_ = host_.Themes.find(activeLayer);
    const auto layer = host_.MapArea()->Layers().item(QString::fromStdString(activeLayer));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    layerRecords_ = features ? features->Records() : nullptr;
    if (layerRecords_) {
        for (int i = 0; i < layerRecords_->fieldCount(); ++i) {
            const QString name = layerRecords_->Fields(i)->Name();
            if (isTableField(name)) {
                lstAttribs->addItem(name);
            }
        }
    }
    // Linked after the fields are listed. A failed link only loses the SQL values, not the
    // attribute list.
    linkTable();
    separator_.clear();
    setStep(0);
    return true;
}

void frmQuery::setActiveLayer(const std::string& name) {
    // Choosing the same layer again, once stripped, changes nothing.
    if (!activeLayer.empty() && core::StripMark(name) == activeLayer) {
        return;
    }
    activeLayer = name;
    // A hidden or finished dialog only stores the name. The old table is unlinked before load()
    // links the new layer's one.
    if (isVisible() && !finished_) {
        unlinkTable();
        load();
    }
}

void frmQuery::linkTable() {
    if (!theme_ || theme_->IsImage || !theme_->HasFile) {
        return;  // a layer without a .dbf offers its values from its records
    }
    const std::string table = theme_->GeodatasetNm;
    try {
        projectdb::Database* db = host_.ProjectDb();
        if (db == nullptr) {
            throw projectdb::DatabaseError("no project database");
        }
        // linkedTable_ stays empty here, so this dialog never unlinks a table it did not link.
        if (tableIsReadable(*db, table)) {
            return;  // linked by another window, which also removes it
        }
        db->linkTable(table, "DBase IV; DATABASE=" + theme_->Database + ";", table);
        linkedTable_ = table;
    } catch (const projectdb::DatabaseError&) {
        // After a failed link, linkedTable_ stays empty and loadValues later finds no table to
        // read.
        ui::messageBox("Attach of " + table + " to the Access db failed", core::kProgramTitle);
    }
}

void frmQuery::unlinkTable() {
    if (!linkedTable_) {
        return;
    }
    try {
        if (projectdb::Database* db = host_.ProjectDb()) {
            db->unlinkTable(*linkedTable_);
        }
    } catch (const projectdb::DatabaseError&) {
        // Gone already: nothing left to remove.
    }
    // Cleared whether or not the unlink worked, so the table is never unlinked twice.
    linkedTable_.reset();
}

void frmQuery::loadValues(const QString& field) {
    dblValues->clear();
    // A null record set tells dblValues_Click to take the value from the list text.
    dataGeodataset_.reset();
    valueField_ = field;
    projectdb::Database* db = host_.ProjectDb();
    // Both value paths need a theme and a database; without either, the value list stays empty.
    if (!theme_ || db == nullptr) {
        return;
    }
    if (!theme_->HasFile) {
        loadValuesFromRecords(field);
        return;
    }
    // Brackets let the field and table names contain spaces.
    const std::string f = "[" + field.toStdString() + "]";
    try {
        dataGeodataset_ = db->openRecordSet("Select distinct " + f + " from [" +
                                            theme_->GeodatasetNm + "] order by " + f);
    } catch (const projectdb::DatabaseError&) {
        return;  // the table is not linked: no values to offer
    }
    // The list row matches the record position, which dblValues_Click uses to read the value back.
    for (; !dataGeodataset_->eof(); dataGeodataset_->moveNext()) {
        dblValues->addItem(QString::fromStdString(dataGeodataset_->field(std::size_t{0}).text()));
    }
}

void frmQuery::loadValuesFromRecords(const QString& field) {
    if (!layerRecords_) {
        return;
    }
    // Walks a separate RecordSet over the same store and features rather than moving layerRecords_
    // itself.
    auto records = std::make_shared<mapcomponent::RecordSet>(layerRecords_->store(),
                                                             layerRecords_->features());
    QStringList values;
    QSet<QString> seen;
    // Keeps the first copy of each text and skips invalid values, then sorts as text, so "10"
    // comes before "9".
    for (records->moveFirst(); !records->eof(); records->moveNext()) {
        const auto value = records->Fields(field);
        if (value && value->Value().isValid()) {
            const QString text = value->valueAsString();
            if (!seen.contains(text)) {
                seen.insert(text);
                values.push_back(text);
            }
        }
    }
    values.sort();
    dblValues->addItems(values);
}

QString frmQuery::expression() const {
    return lblExpression->text();
}

void frmQuery::append(const QString& token) {
    // separator_ is empty until the first attribute is picked. The first token then has no leading
    // space, and every later token is spaced.
    lblExpression->setText(lblExpression->text() + separator_ + token);
}

void frmQuery::lstAttribs_DblClick(int row) {
    const QListWidgetItem* item = lstAttribs->item(row);
    if (item == nullptr || !layerRecords_) {
        return;
    }
    const QString name = item->text();
    append("\"" + name + "\"");
    loadValues(name);
    const auto field = layerRecords_->Fields(name);
    // A missing field gives type 0, so setStep offers every operator and the value is appended
    // without quotes.
    attributeType_ = field ? field->Type() : 0;
    separator_ = " ";
    setStep(1);
}

void frmQuery::cmdOperator_Click(int index) {
    append(kOperators[index]);
    setStep(2);
}

void frmQuery::dblValues_Click(int row) {
    QString value;
    if (!dataGeodataset_) {
        // Values read from the records of a layer without a .dbf: the list holds them.
        const QListWidgetItem* item = dblValues->item(row);
        if (item == nullptr) {
            return;
        }
        value = item->text();
    } else {
        // A row outside the record set does nothing.
        if (row < 0 || std::size_t(row) >= dataGeodataset_->recordCount()) {
            return;
        }
        dataGeodataset_->moveTo(std::size_t(row));
        value = QString::fromStdString(dataGeodataset_->field(valueField_.toStdString()).text());
    }
    // Text values go through quotedText; numbers are appended as they are.
    append(attributeType_ == mapcomponent::StringField ? quotedText(value) : value);
    setStep(3);
}

void frmQuery::cmdLogicConn_Click(int index) {
    append(kConnectors[index]);
    setStep(0);
}

void frmQuery::cmdClear_Click() {
    lblExpression->clear();
    separator_.clear();
    setStep(0);
}

void frmQuery::setStep(int step) {
    // Steps: 0 expects an attribute, 1 an operator, 2 a value, and 3 means the expression can run
    // or take And/Or. Text attributes allow only "=" and "<>".
    const bool text = attributeType_ == mapcomponent::StringField;
    lstAttribs->setEnabled(step == 0);
    for (int i = 0; i < 6; ++i) {
        const bool textOperator = i == 0 || i == 5;  // "=" and "<>"
        cmdOperator[i]->setEnabled(step == 1 && (!text || textOperator));
    }
    if (step != 1) {  // right after an attribute And/Or keep their state
        for (QPushButton* b : cmdLogicConn) {
            b->setEnabled(step == 3);
        }
    }
    dblValues->setEnabled(step == 2);
    // Only a finished comparison can run, which keeps a trailing And or Or out of the search.
    const bool runnable = step == 3 && !expression().isEmpty();
    cmdNewSet->setEnabled(runnable);
    cmdFromSet->setEnabled(runnable);
    cmdClear->setEnabled(!expression().isEmpty());
}

void frmQuery::cmdNewSet_Click() {
    // If the layer is missing or is not a feature layer, result stays null and the user is told
    // that nothing matched.
    const auto layer = host_.MapArea()->Layers().item(QString::fromStdString(activeLayer));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    mapcomponent::RecordSetPtr result;
    if (features) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = features->SearchExpression(expression());
        QApplication::restoreOverrideCursor();
    }
    finishSearch(result);
}

void frmQuery::cmdFromSet_Click() {
    const auto layer = host_.MapArea()->Layers().item(QString::fromStdString(activeLayer));
    const auto* features = layer ? layer->asFeatureLayer() : nullptr;
    mapcomponent::RecordSetPtr result;
    if (features) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // With a current selection, the expression is limited to features that meet it spatially:
        // polygon layers test the centroid, and others test area intersection. Without one, it
        // searches the whole layer like New Set.
        if (theme_ && theme_->curRecs) {
            const int method = features->shapeType() == mapcomponent::PolygonShape
                                   ? mapcomponent::CentroidInPolygon
                                   : mapcomponent::AreaIntersect;
            result = features->SearchShape(*theme_->curRecs, method, expression());
        } else {
            result = features->SearchExpression(expression());
        }
        QApplication::restoreOverrideCursor();
    }
    finishSearch(result);
}

void frmQuery::finishSearch(const mapcomponent::RecordSetPtr& result) {
    // The current selection is kept when nothing matches.
    if (!result || result->isEmpty()) {
        ui::messageBox("No features match criteria", core::kProgramTitle);
    } else {
        if (theme_) {
            theme_->curRecs = result;
        }
        host_.MapArea()->Refresh();
    }
    // Set whether or not anything matched, so done() shows the layer attributes in both cases.
    closedByProgram_ = true;
    done(Accepted);
}

void frmQuery::done(int result) {
    // The release runs once, even if done() is called again after the dialog has finished.
    if (!finished_) {
        finished_ = true;
        layerRecords_.reset();
        dataGeodataset_.reset();
        unlinkTable();
    }
    // The flag is cleared before QDialog::done, so a later user close does not open the attribute
    // table.
    core::frmMain& host = host_;
    const bool showTable = closedByProgram_;
    closedByProgram_ = false;
    QDialog::done(result);
    if (showTable) {
        host.ShowLyrAttribs();
    }
}

}  // namespace tractview::dialogs
