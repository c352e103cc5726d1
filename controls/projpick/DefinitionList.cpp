/*
 * Shows the definitions through one three-column item model and two stacked views: a list view for
 * the large-icon, small-icon and list styles, and a tree view for details. The constructor adds
 * the createNew row first, so it is row 0, which removeDefinitionRows counts on. Each later row
 * holds a definition's name, path and description, with its key and a raw DbDef pointer kept as
 * data on the name cell. An event filter on both viewports turns presses, double-clicks and
 * right-button releases on the current view into row signals and records the pressed row.
 */
#include "controls/projpick/DefinitionList.h"

#include "controls/projpick/DatabaseIcon.h"

#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace tractview::projpick {

namespace {

// Custom data roles on the name cell: the lookup key, and the DbDef address stored as a quintptr.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kDefinitionRole = Qt::UserRole + 1;

// Column order matches the header labels set in the constructor.
enum Column { NameColumn, PathColumn, DescriptionColumn };

// Cells are read-only, and the views also turn off their edit triggers.
QStandardItem* textItem(const std::string& text) {
    auto* item = new QStandardItem(QString::fromStdString(text));
    item->setEditable(false);
    return item;
}

}  // namespace

DefinitionList::DefinitionList(QWidget* parent)
    : QWidget(parent),
      model_(new QStandardItemModel(0, 3, this)),
      iconView_(new QListView(this)),
      detailView_(new QTreeView(this)),
      stack_(new QStackedWidget(this)),
      picture_(databaseIcon()) {
    setObjectName(QStringLiteral("ListView1"));
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Description")});
    // Both views share one model, so rows added or removed show in whichever view is current. The
    // filter goes on each viewport because mouse events reach the viewport rather than the view.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                    static_cast<QAbstractItemView*>(detailView_)}) {
        view->setModel(model_);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->viewport()->installEventFilter(this);
    }
    // One selection for both views, so a change of style keeps the chosen row.
    detailView_->setSelectionModel(iconView_->selectionModel());
    detailView_->setRootIsDecorated(false);
    detailView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailView_->setIconSize(QSize(16, 16));
    detailView_->header()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    // The list view shows only the name column; path and description appear only in details.
    iconView_->setModelColumn(NameColumn);
    iconView_->setMovement(QListView::Static);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setWrapping(true);

    stack_->addWidget(iconView_);
    stack_->addWidget(detailView_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // Added before any definition, so it becomes row 0; its null pointer marks it as not a
    // definition.
    appendRow(kCreateNewKey, "Create a new Database Definition", {}, {}, nullptr);
    setViewStyle(ViewStyle::LargeIcons);
}

void DefinitionList::setViewStyle(ViewStyle style) {
    style_ = style;
    // Details only switches the page; the list view keeps the settings of the last icon style for
    // when it comes back.
    if (style == ViewStyle::Details) {
        stack_->setCurrentWidget(detailView_);
        return;
    }
    // Large: icon mode with 32-pixel icons in 100x72 cells and wrapped names. Small: list mode
    // with 16-pixel icons flowing left to right and wrapping into rows. List: the same, but
    // flowing top to bottom so names fill columns.
    const bool large = style == ViewStyle::LargeIcons;
    iconView_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    iconView_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // Large icons stand in cells wide enough for a wrapped name.
    iconView_->setGridSize(large ? QSize(100, 72) : QSize());
    iconView_->setWordWrap(large);
    iconView_->setFlow(style == ViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
    // Setting the view mode resets these.
    iconView_->setMovement(QListView::Static);
    iconView_->setWrapping(true);
    stack_->setCurrentWidget(iconView_);
}

QAbstractItemView* DefinitionList::activeView() const {
    // The stack holds only the two views, so the cast finds one of them.
    return qobject_cast<QAbstractItemView*>(stack_->currentWidget());
}

QRect DefinitionList::rowRect(int row) const {
    return activeView()->visualRect(model_->index(row, NameColumn));
}

int DefinitionList::addDefinitionRow(const DbDef& def) {
    // The row key is the definition's name, whatever key the bag filed it under.
    return appendRow(def.dbName, def.dbName, def.DbPath, def.dbDescription, &def);
}

int DefinitionList::appendRow(const std::string& key, const std::string& text,
                              const std::string& path, const std::string& description,
                              const DbDef* def) {
    QStandardItem* name = textItem(text);
    name->setIcon(picture_);
    name->setData(QString::fromStdString(key), kKeyRole);
    // The pointer is stored, not owned; it stays usable while the bag keeps the definition, since
    // DbDefBag keeps addresses until removal.
    name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(def)), kDefinitionRole);
    model_->appendRow({name, textItem(path), textItem(description)});
    // Rows are appended, so the new one is the last.
    return model_->rowCount() - 1;
}

void DefinitionList::removeRow(int row) {
    model_->removeRow(row);
}

void DefinitionList::removeDefinitionRows() {
    // Starts at 1 to keep the createNew row; with only that row present the count is 0 and nothing
    // is removed.
    model_->removeRows(1, model_->rowCount() - 1);
}

int DefinitionList::rowCount() const {
    return model_->rowCount();
}

std::string DefinitionList::rowKey(int row) const {
    return model_->index(row, NameColumn).data(kKeyRole).toString().toStdString();
}

std::string DefinitionList::rowText(int row) const {
    return model_->index(row, NameColumn).data().toString().toStdString();
}

std::string DefinitionList::rowPath(int row) const {
    return model_->index(row, PathColumn).data().toString().toStdString();
}

std::string DefinitionList::rowDescription(int row) const {
    return model_->index(row, DescriptionColumn).data().toString().toStdString();
}

const DbDef* DefinitionList::rowDefinition(int row) const {
    const QVariant held = model_->index(row, NameColumn).data(kDefinitionRole);
    // The createNew row stored a null pointer, which reads back as 0 and so as null.
    return reinterpret_cast<const DbDef*>(held.value<quintptr>());
}

std::optional<int> DefinitionList::clickedRow() const {
    // A persistent index turns invalid when its row is removed and follows the row when earlier
    // rows go, so the answer stays current.
    if (!clicked_.isValid()) {
        return std::nullopt;
    }
    return clicked_.row();
}

void DefinitionList::setClickedRow(int row) {
    clicked_ = QPersistentModelIndex(model_->index(row, NameColumn));
    // Selecting through the selection model both views share marks the row in either style.
    iconView_->selectionModel()->setCurrentIndex(
        clicked_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool DefinitionList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    QAbstractItemView* view = activeView();
    // Events of other kinds, or from the hidden view, pass straight on.
    if (!mouse || watched != view->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* mouseEvent = static_cast<QMouseEvent*>(event);
    const QModelIndex index = view->indexAt(mouseEvent->position().toPoint());
    // Clicks on empty space emit nothing.
    if (!index.isValid()) {
        return QWidget::eventFilter(watched, event);
    }
    const int row = index.row();
    if (type == QEvent::MouseButtonPress) {
        // A press of any button records the row, so a right-click also sets the row the Definition
        // menu acts on.
        clicked_ = QPersistentModelIndex(model_->index(row, NameColumn));
        emit rowClicked(row);
    } else if (type == QEvent::MouseButtonDblClick) {
        emit rowDoubleClicked(row);
    } else if (mouseEvent->button() == Qt::RightButton) {
        emit rightButtonReleased(row, mouseEvent->globalPosition().toPoint());
    }
    // The view still handles the event: selection and focus follow the mouse.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tractview::projpick
