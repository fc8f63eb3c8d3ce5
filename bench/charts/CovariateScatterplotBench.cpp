// What the covariate scatterplot costs on large tables: the whole picture
// (both passes over the rows, the merge, the density cloud, the line, the
// labels and the titles) of 1,000,000 and 10,000,000 rows redrawn into a
// 1500 x 1100 window bitmap.
//
// time_r_scatterplot.R times R's png(); smoothScatter(x, y); dev.off() on
// the same values: x(i) the normal quantile of (i + 0.5) / n taken in a
// scrambled order, y = x / 2 + the normal quantile of a second scramble.
//
// The residual scatterplot's density image of as many rows (residuals y
// against predicted values x, the same values) at 1500 x 1100 times the
// same work: the image rendered over the worker pool and drawn into the
// window bitmap.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/charts/covariate_scatterplot_bench

#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "charts/DSCovariateScatterplotPainter.h"
#include "charts/DSResidualScatterplotPainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "platform/graphics/DSBitmapContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// The normal quantile of the (i * step mod n)-th of n evenly spread
// probabilities: every quantile once, in a scrambled order.
double scrambledQuantile(int64_t i, int64_t step, int64_t n)
{
    const int64_t k = int64_t((__int128(i) * step) % n);
    int fault = 0;
    return ppnd((double(k) + 0.5) / double(n), &fault);
}

struct ScatterFixture
{
    explicit ScatterFixture(int64_t rows)
    {
        document = ds_bench_document();
        DSManagedObjectContext *context = document->managedObjectContext();
        table = ds_bench_new_table(document.get(), rows);
        table->setPrimitiveValue(qlonglong(1), QStringLiteral("covariate_graph_type"));
        table->setPrimitiveValue(qlonglong(1), QStringLiteral("show_best_fit_line_mode"));
        auto *x = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        auto *y = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        x->setName(QStringLiteral("x"));
        y->setName(QStringLiteral("y"));
        table->insertNewColumns({x, y}, 0);
        for (int64_t i = 0; i < rows; ++i) {
            const double xi = scrambledQuantile(i, 7919, rows);
            x->appendValue(xi);
            y->appendValue(xi / 2 + scrambledQuantile(i, 104729, rows));
        }
        x->saveAfterImport();
        y->saveAfterImport();
        columns = std::make_unique<DSColumnSelection>(table);
        columns->addColumn(y);
        covariates = std::make_unique<DSColumnSelection>(table);
        covariates->addColumn(x);
        style = ds_make_default_style(document.get());
    }

    std::unique_ptr<DSStatDocument> document;
    DSDataTable *table = nullptr;
    std::unique_ptr<DSColumnSelection> columns, covariates;
    std::unique_ptr<DSStyle> style;
};

ScatterFixture &fixture(int64_t rows)
{
    // One table at a time: ten million rows take their memory.
    static std::map<int64_t, std::unique_ptr<ScatterFixture>> fixtures;
    if (!fixtures.count(rows)) {
        fixtures.clear();
        fixtures.emplace(rows, std::make_unique<ScatterFixture>(rows));
    }
    return *fixtures.at(rows);
}

// The picture of range(0) rows redrawn in a 1500 x 1100 window.
void BM_ScatterplotRedraw(benchmark::State &state)
{
    ScatterFixture &f = fixture(state.range(0));
    const DSRect view = ds_rect_make(0, 0, 1500, 1100);
    const DSRect usable = ds_rect_make(0, 10, 1500, 1100 - 50);
    for (auto _ : state) {
        DSCovariateScatterplotPainter painter;
        DSBitmapContext window(1500, 1100, false);
        window.setFillColor({1, 1, 1, 1});
        window.fillRect(view);
        painter.drawColumns(*f.columns, *f.covariates, nullptr, 0, nullptr, 0, f.style.get(), usable, view, true,
                            &window);
        benchmark::DoNotOptimize(window.pixels().constBits());
    }
}
BENCHMARK(BM_ScatterplotRedraw)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ComputeStatistics("min", ds_bench_minimum);

// The residual density image of range(0) rows, as the residual picture of
// a 1500 x 1100 window draws it (margin 60): the image and its drawing into
// the window bitmap.
void BM_ResidualDensityRedraw(benchmark::State &state)
{
    const int64_t rows = state.range(0);
    std::vector<double> x(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
    for (int64_t i = 0; i < rows; ++i) {
        x[size_t(i)] = scrambledQuantile(i, 7919, rows);
        y[size_t(i)] = x[size_t(i)] / 2 + scrambledQuantile(i, 104729, rows);
    }
    const std::vector<float> weights(static_cast<size_t>(rows), 1.0f);
    const DSRect view = ds_rect_make(0, 0, 1500, 1100);
    const double m = 60;
    // The painter keeps the ranges from its last update.
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    const double reach = std::max(std::fabs(*ylo), std::fabs(*yhi));
    const DSRect values = ds_rect_make(*xlo, -reach, *xhi - *xlo, 2 * reach);
    for (auto _ : state) {
        DSBitmapContext window(1500, 1100, false);
        window.setFillColor({1, 1, 1, 1});
        window.fillRect(view);
        const QImage image = DSResidualScatterplotPainter::scatterplotForXValues(
            x.data(), y.data(), weights.data(), rows, values, NAN,
            QSize(int(view.width() - 2 * m + 6), int(view.height() - 2 * m + 6)), 3);
        window.drawImage(view.insetBy(m - 3, m - 3), image);
        benchmark::DoNotOptimize(window.pixels().constBits());
    }
}
BENCHMARK(BM_ResidualDensityRedraw)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ComputeStatistics("min", ds_bench_minimum);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
