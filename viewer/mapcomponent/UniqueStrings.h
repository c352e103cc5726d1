#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace mapcomponent {

// Distinct texts in the order first seen; feeds value-map renderers.
class UniqueStrings {
  public:
    // False when the text was already there.
    bool add(const QString& text);
    int count() const { return int(order_.size()); }
    QString item(int i) const { return i >= 0 && i < count() ? order_[i] : QString(); }
    bool contains(const QString& text) const { return seen_.contains(text); }
    void clear();

  private:
    QStringList order_;
    QSet<QString> seen_;
};

}  // namespace mapcomponent
