// What the summary picture costs on large columns: the histogram picture of
// 1,000,000 values rendered at twice its size into a QImage (bins, the dot
// strip of 2000 fine bins, the t strip and the labels), and a pie of 1,000
// slices on screen drawn with its four parallel bitmap layers against every
// wedge as a path.
//
// time_r.R times R's png(); hist(x); dev.off() on the same values: x(i) =
// -10 log((i + 0.5) / 1e6), exponential quantiles, a skewed sample.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/charts/one_variable_picture_bench

#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "platform/graphics/DSBitmapContext.h"
#include "platform/store/DSManagedObjectContext.h"

#include <algorithm>
#include <QBuffer>

#include <cmath>
#include <memory>

namespace {

constexpr int64_t kRows = 1000000;

struct HistogramFixture
{
    HistogramFixture()
    {
        document = ds_bench_document();
        DSDataTable *table = ds_bench_new_table(document.get(), kRows);
        column = ds_bench_numeric_column(table, QStringLiteral("x"), kRows,
                                         [](int64_t i) { return -10 * std::log((double(i) + 0.5) / double(kRows)); });
        style = ds_make_default_style(document.get());
    }

    std::unique_ptr<DSStatDocument> document;
    DSNumericDataColumn *column = nullptr;
    std::unique_ptr<DSStyle> style;
};

HistogramFixture &histogramFixture()
{
    static HistogramFixture fixture;
    return fixture;
}

// A picture of 640 x 480 points at twice its size on white, as the PNG
// export draws it; with range(0) = 1 also encoded as PNG data, as R's
// png() device writes its file.
void BM_HistogramPictureOfAMillionValues(benchmark::State &state)
{
    HistogramFixture &f = histogramFixture();
    const DSRect bounds = ds_rect_make(0, 0, 640, 480);
    for (auto _ : state) {
        DSStatHistogramPainter painter;
        DSBitmapContext bitmap(1280, 960, false);
        bitmap.scaleCTM(2, 2);
        painter.drawColumn(f.column, nullptr, nullptr, 0, nullptr, 0, f.style.get(), bounds, bounds, false, &bitmap);
        if (state.range(0) == 1) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            bitmap.pixels().save(&buffer, "PNG");
            benchmark::DoNotOptimize(png.data());
        } else {
            benchmark::DoNotOptimize(bitmap.pixels().constBits());
        }
    }
}
BENCHMARK(BM_HistogramPictureOfAMillionValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ComputeStatistics("min", ds_bench_minimum);

// 1,000 slices of uneven sizes in a 700 x 420 point view: on screen (four
// layers, range(0) = 1) or as paths (range(0) = 0, what an export draws).
void BM_ThousandSlicePie(benchmark::State &state)
{
    ds_bench_window_application();
    const std::unique_ptr<DSStyle> style = ds_make_default_style(nullptr);
    std::vector<DSStatPieChartPainter::Slice> slices(1000);
    for (size_t i = 0; i < slices.size(); ++i) {
        slices[i].value = 1 + double((i * 2654435761u) % 97);
        slices[i].color = {double(i % 13) / 13, 0.6, 0.8, 1};
    }
    const bool screen = state.range(0) == 1;
    for (auto _ : state) {
        DSBitmapContext window(700, 420, false);
        std::vector<DSRect> labels;
        DSStatPieChartPainter::drawPieChart(slices, 0, &labels, QStringLiteral("Observed Sample"), 100, 70,
                                            style.get(), ds_rect_make(0, 0, 700, 420), screen, &window);
        benchmark::DoNotOptimize(labels.data());
    }
}
BENCHMARK(BM_ThousandSlicePie)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ComputeStatistics("min", ds_bench_minimum);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
