// The chooser's list of database definitions (ListView1): one row per
// definition after the "createNew" row, shown in one of four styles.
#pragma once

#include "controls/projpick/DbDef.h"

#include <QIcon>
#include <QPersistentModelIndex>
#include <QWidget>

#include <optional>
#include <string>

class QAbstractItemView;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

namespace tractview::projpick {

// Numbered as the project file's View key stores them.
enum class ViewStyle { LargeIcons = 0, SmallIcons = 1, List = 2, Details = 3 };

inline constexpr const char* kCreateNewKey = "createNew";

class DefinitionList : public QWidget {
    Q_OBJECT

  public:
    explicit DefinitionList(QWidget* parent = nullptr);

    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return style_; }
    // The view that shows the current style, and where a row lies in it.
    QAbstractItemView* activeView() const;
    QRect rowRect(int row) const;

    // Appends a row for `def`, keyed and titled by its name. Answers the row.
    int addDefinitionRow(const DbDef& def);
    void removeRow(int row);
    // Leaves only the "createNew" row.
    void removeDefinitionRows();

    int rowCount() const;
    std::string rowKey(int row) const;
    std::string rowText(int row) const;
    std::string rowPath(int row) const;
    std::string rowDescription(int row) const;
    // The definition a row shows; null for the "createNew" row.
    const DbDef* rowDefinition(int row) const;

    // The row last pressed with any mouse button, while it is in the list.
    std::optional<int> clickedRow() const;
    void setClickedRow(int row);

  signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);
    void rightButtonReleased(int row, QPoint globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int appendRow(const std::string& key, const std::string& text, const std::string& path,
                  const std::string& description, const DbDef* def);

    QStandardItemModel* model_;
    QListView* iconView_;    // large icons, small icons, list
    QTreeView* detailView_;  // details
    QStackedWidget* stack_;
    QIcon picture_;
    ViewStyle style_ = ViewStyle::LargeIcons;
    QPersistentModelIndex clicked_;
};

}  // namespace tractview::projpick
