// "Searching Tracts - Please wait": the small window with a progress bar shown
// while a list search of the rationale tool goes through the map's layers.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tractview::core {

class frmLoadingTree : public QWidget {
    Q_OBJECT

  public:
    explicit frmLoadingTree(QWidget* owner = nullptr);

    QLabel* Label1() const { return label_; }
    QProgressBar* ProgressBar1() const { return progress_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* label_;
    QProgressBar* progress_;
};

}  // namespace tractview::core
