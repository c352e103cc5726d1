// Draws a chart table as 2D bars, shaded (3D-looking) bars or pies, with an optional
// legend, and prints itself.
#pragma once

#include <QDialog>

#include "viewer/dialogs/ChartTable.h"

class QCheckBox;
class QRadioButton;
class QChartView;

namespace tractview::dialogs {

class frmChart : public QDialog {
    Q_OBJECT

  public:
    // The chart control's type codes.
    static constexpr int kBar3D = 0;
    static constexpr int kBar2D = 1;
    static constexpr int kPie = 14;

    explicit frmChart(QWidget* parent = nullptr);

    // The table becomes the chart's data; its first cell the chart's title.
    void setTable(const ChartTable& table);
    int chartType() const { return chartType_; }
    void setChartType(int type);
    void setLegendShown(bool shown);
    // Asks where to print and prints the window there; a cancel ends quietly.
    void print();

    QChartView* MSChart1() const { return view_; }
    QRadioButton* option(int type) const;
    QCheckBox* chkLegend() const { return chkLegend_; }

  private:
    void rebuild();

    ChartTable table_;
    int chartType_ = kBar2D;
    QChartView* view_;
    QRadioButton* opt2D_;
    QRadioButton* opt3D_;
    QRadioButton* optPie_;
    QCheckBox* chkLegend_;
};

}  // namespace tractview::dialogs
