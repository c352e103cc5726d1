/*
 * Shows a ChartTable in a chart dialog. Row 0 holds the title in its first cell and one group
 * (series) name per later cell; each further row holds a record label and then one value per
 * group. setTable and the type radio buttons end in rebuild(), which builds a fresh QChart from
 * table_, chartType_ and the legend box, swaps it into the view and deletes the old chart. The
 * legend box only shows or hides the current chart's legend, and rebuild reads the box so the
 * choice carries over. print() renders the whole dialog, scaled, onto a landscape page.
 */
#include "viewer/dialogs/frmChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"

namespace tractview::dialogs {

namespace {

// The series colours, in the order of the groups.
const QColor kSeriesColors[] = {QColor(0x33, 0x66, 0xcc), QColor(0xdc, 0x39, 0x12),
                                QColor(0xff, 0x99, 0x00), QColor(0x10, 0x96, 0x18),
                                QColor(0x99, 0x00, 0x99), QColor(0x00, 0x99, 0xc6)};

// Wraps past the six colours, so group 7 gets 7 % 6 = 1, the second colour.
QColor seriesColor(int index) {
    return kSeriesColors[index % int(std::size(kSeriesColors))];
}

// Slice colours: hues a golden angle apart, so neighbouring slices never match.
QColor sliceColor(int index) {
    // Index 3 gives hue 411 % 360 = 51.
    return QColor::fromHsv((index * 137) % 360, 170, 215);
}

// Bars this many or more turn their labels so each stays readable.
constexpr int kSlantedLabelsFrom = 8;

// Light from the left, dark to the right: bars read as solid columns.
QBrush shadedBrush(const QColor& color) {
    // ObjectMode makes 0..1 span each bar's own bounding box, so one brush shades every bar from
    // its left edge to its right whatever its size.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, color.lighter(150));
    gradient.setColorAt(0.45, color);
    gradient.setColorAt(1, color.darker(200));
    return gradient;
}

// The header row's first cell is the title, so a header of 4 cells gives 3 groups. An empty table
// gives 0.
int groupCount(const ChartTable& table) {
    return table.empty() ? 0 : int(table.front().size()) - 1;
}

}  // namespace

// Every widget is parented to the dialog, which deletes them with it.
frmChart::frmChart(QWidget* parent)
    : QDialog(parent),
      view_(new QChartView(this)),
      opt2D_(new QRadioButton("2D", this)),
      opt3D_(new QRadioButton("3D", this)),
      optPie_(new QRadioButton("Pie", this)),
      chkLegend_(new QCheckBox("Legend", this)) {
    setWindowTitle("Chart");
    resize(720, 520);
    if (parent) {
        ui::ownWindow(*this, *parent, "Chart");
    }
    view_->setObjectName("MSChart1");
    view_->setRenderHint(QPainter::Antialiasing);
    // These are checked before any connect() below, so no rebuild runs here. The view shows no
    // table chart until setTable is called.
    opt2D_->setChecked(true);
    chkLegend_->setChecked(true);
    auto* cmdPrint = new QPushButton("Print", this);

    auto* types = new QGroupBox("Chart Types:", this);
    auto* typesLayout = new QHBoxLayout(types);
    typesLayout->addWidget(opt2D_);
    typesLayout->addWidget(opt3D_);
    typesLayout->addWidget(optPie_);
    auto* controls = new QHBoxLayout;
    controls->addWidget(types);
    controls->addWidget(chkLegend_);
    controls->addStretch();
    controls->addWidget(cmdPrint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(controls);

    // toggled fires both for the button turned on and for the one turned off. Only the "on" call
    // changes the type.
    const auto typeButton = [this](QRadioButton* button, int type) {
        connect(button, &QRadioButton::toggled, this, [this, type](bool on) {
            if (on) {
                setChartType(type);
            }
        });
    };
    typeButton(opt2D_, kBar2D);
    typeButton(opt3D_, kBar3D);
    typeButton(optPie_, kPie);
    // setLegendShown sets the box again; setChecked to the state it already has emits nothing, so
    // this does not loop.
    connect(chkLegend_, &QCheckBox::toggled, this, &frmChart::setLegendShown);
    connect(cmdPrint, &QPushButton::clicked, this, &frmChart::print);
}

QRadioButton* frmChart::option(int type) const {
    // An unknown code selects the 2D button. rebuild then draws plain bars, because it only tests
    // for kPie and kBar3D.
    return type == kBar3D ? opt3D_ : type == kPie ? optPie_ : opt2D_;
}

void frmChart::setTable(const ChartTable& table) {
    table_ = table;
    rebuild();
}

void frmChart::setChartType(int type) {
    // When the type comes from code, checking its button emits toggled(true), which calls this
    // method once more and rebuilds. That inner call finds the button already checked, so the
    // chain stops there.
    chartType_ = type;
    option(type)->setChecked(true);
    rebuild();
}

void frmChart::setLegendShown(bool shown) {
    chkLegend_->setChecked(shown);
    view_->chart()->legend()->setVisible(shown);
}

void frmChart::rebuild() {
    auto* chart = new QChart;
    // The title is the header's first cell. It is blank when the table or its header row is empty.
    chart->setTitle(table_.empty() || table_[0].empty() ? QString() : table_[0][0].toString());
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    const int groups = groupCount(table_);
    // An empty table gives -1 here, and every record loop below is then skipped.
    const int records = int(table_.size()) - 1;

    if (chartType_ == kPie) {
        // One ring per group, the first innermost.
        for (int g = 0; g < groups; ++g) {
            auto* series = new QPieSeries(chart);
            series->setName(table_[0][std::size_t(g + 1)].toString());
            // The rings share the radius evenly and each hole equals the previous ring's outer
            // edge. With 2 groups, ring 0 spans 0 to 0.425 and ring 1 spans 0.425 to 0.85.
            const double outer = 0.85 * (g + 1) / groups;
            series->setPieSize(outer);
            series->setHoleSize(g == 0 ? 0.0 : 0.85 * g / groups);
            for (int r = 1; r <= records; ++r) {
                auto* slice = series->append(table_[std::size_t(r)][0].toString().trimmed(),
                                             table_[std::size_t(r)][std::size_t(g + 1)].toDouble());
                // A record keeps its hue on every ring. Each outer ring is 25% lighter, so group 1
                // uses lighter(125).
                slice->setBrush(sliceColor(r - 1).lighter(100 + 25 * g));
                slice->setBorderColor(Qt::white);
                if (g > 0) {
                    slice->setLabelVisible(false);  // the legend names each record once
                }
            }
            chart->addSeries(series);
            // Qt creates a series' legend markers when the series is added to the chart, so they
            // can only be hidden after addSeries.
            if (g > 0) {
                for (QLegendMarker* marker : chart->legend()->markers(series)) {
                    marker->setVisible(false);
                }
            }
        }
    } else {
        auto* series = new QBarSeries(chart);
        QStringList categories;
        for (int r = 1; r <= records; ++r) {
            categories << table_[std::size_t(r)][0].toString();
        }
        // Both bounds start at 0, so the value axis always includes zero, whatever the sign of the
        // data.
        double low = 0;
        double high = 0;
        for (int g = 0; g < groups; ++g) {
            auto* set = new QBarSet(table_[0][std::size_t(g + 1)].toString(), series);
            for (int r = 1; r <= records; ++r) {
                const double v = table_[std::size_t(r)][std::size_t(g + 1)].toDouble();
                *set << v;
                low = std::min(low, v);
                high = std::max(high, v);
            }
            const QColor color = seriesColor(g);
            set->setColor(color);
            if (chartType_ == kBar3D) {
                set->setBrush(shadedBrush(color));
                set->setBorderColor(color.darker(250));
            }
            series->append(set);
        }
        chart->addSeries(series);
        auto* axisX = new QBarCategoryAxis(chart);
        axisX->append(categories);
        axisX->setTruncateLabels(false);
        if (records >= kSlantedLabelsFrom) {
            axisX->setLabelsAngle(-45);
        }
        auto* axisY = new QValueAxis(chart);
        // Values from 3 to 40 give a range of 0 to 42, which applyNiceNumbers then rounds out.
        // All-zero data gives 0 to 1. All-negative data keeps high at 0, so the range ends at 0.
        axisY->setRange(low, high > low ? high * 1.05 : low + 1);
        axisY->applyNiceNumbers();
        // The axes must belong to the chart before a series can be attached to them.
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        if (chartType_ == kBar3D) {
            chart->setBackgroundBrush(QBrush(QColor(0xf0, 0xf0, 0xf4)));
            chart->setPlotAreaBackgroundBrush(QBrush(QColor(0xe4, 0xe4, 0xec)));
            chart->setPlotAreaBackgroundVisible(true);
        }
    }
    // Taken from the box rather than the old chart, so the legend choice carries over to each new
    // chart.
    chart->legend()->setVisible(chkLegend_->isChecked());
    chart->legend()->setAlignment(Qt::AlignRight);
    // setChart does not delete the chart it replaces. The old chart is deleted only after the
    // swap, so the view never holds a deleted chart.
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}

void frmChart::print() {
    // No target means the user cancelled. The method returns without printing.
    const std::optional<ui::PrintTarget> target = ui::choosePrintTarget();
    if (!target) {
        return;
    }
    QPrinter printer;
    if (target->kind == ui::PrintTarget::Kind::PdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target->name));
    } else {
        printer.setPrinterName(QString::fromStdString(target->name));
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    // If the printer cannot be opened, the method returns without a message.
    if (!painter.begin(&printer)) {
        return;
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Fits the dialog to the page and keeps its aspect ratio. A 3000×2000 page and a 720×520
    // dialog give min(4.17, 3.85) = 3.85.
    const double scale = std::min(double(page.width()) / width(), double(page.height()) / height());
    painter.scale(scale, scale);
    // render() paints the dialog with all its children: the chart, the option buttons and the
    // Print button.
    render(&painter);
    painter.end();
}

}  // namespace tractview::dialogs
