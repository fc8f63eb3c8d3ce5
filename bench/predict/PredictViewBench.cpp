// What a user waits for in the Predict view of a model fitted on a
// 1,000,000-row table: one assumed value changed by its slider, the
// document's refresh that follows, and the Predict view drawn again (the
// equation, the predicted value with its stripe, the coefficient, response
// and value pictures). No fit runs: the model is fitted once, before the
// timing, and the benchmark fails when its regression was replaced.
//
// The table: x1 .. x10 from bench_data.h's splitmix64 in [0, 1), and b, a
// binary outcome drawn from a logit of them; the model is a logit of b on
// the ten with a constant.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/predict/predict_view_bench

#include "bench_data.h"
#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int64_t kRows = 1000000;
constexpr int kRegressors = 10;

double benchValue(int c, int64_t r)
{
    return double(bench_splitmix64((uint64_t(c) << 32) | uint64_t(r)) >> 11) * 0x1.0p-53;
}

struct Fixture
{
    Fixture()
    {
        document = ds_bench_shown_window(1400, 900, &host);
        DSManagedObjectContext *context = document->managedObjectContext();
        auto *table = ds_object_cast<DSDataTable>(document->active_table());
        table->setNum_records(kRows);
        QList<DSNumericDataColumn *> xs;
        for (int c = 1; c <= kRegressors; ++c)
            xs.append(ds_bench_numeric_column(table, QStringLiteral("x%1").arg(c), kRows,
                                              [c](int64_t r) { return benchValue(c, r); }));
        DSNumericDataColumn *b = ds_bench_numeric_column(table, QStringLiteral("b"), kRows, [](int64_t r) {
            double eta = -2.5;
            for (int c = 1; c <= kRegressors; ++c)
                eta += 0.5 * benchValue(c, r);
            return benchValue(99, r) < 1 / (1 + std::exp(-eta)) ? 1.0 : 0.0;
        });
        model = context->insertNewObject<DSRegressionModel>(QStringLiteral("DSRegressionModel"));
        model->setName(QStringLiteral("Model"));
        table->insertRegressionModel(model, 0);
        model->setTable(table);
        for (DSNumericDataColumn *x : xs)
            model->insertNewExplanatoryVariableWithColumn(x);
        outcome = context->insertNewObject<DSOutcomeVariable>(QStringLiteral("DSOutcomeVariable"));
        outcome->setColumn(b);
        model->insertOutcomeVariable(outcome, 0);
        outcome->setModel(model);
        outcome->setTreat_as_categories(true);
        outcome->setBinary_model(DSOutcomeModelLogit);
        table->setActive_model(model);
        model->setActive_outcome(outcome);
        model->setNeeds_regression(true);
        context->processPendingChanges();
        document->showPane(DSPredictorViewDelegate::paneId, nullptr);
        pane = document->paneOf<DSPredictorViewDelegate>();
        regression = outcome->temp_regression();
        auto *prediction = pane ? pane->active_prediction() : nullptr;
        if (prediction)
            prediction->setActive_explanatory(model->sortedIncludedExplanatoryVariables().first());
        for (QWidget *control : pane ? pane->predictor_value_controls() : QList<QWidget *>())
            if (auto *found = qobject_cast<QSlider *>(control); found && !slider)
                slider = found;
        draw();
    }

    // The slider moved to the position, then the view drawn.
    void move(int position)
    {
        slider->setValue(position);
        draw();
    }

    void draw()
    {
        QApplication::processEvents();
        if (pane && pane->outlets().predictorView)
            pane->outlets().predictorView->repaint();
    }

    bool ready() const { return pane && slider && regression && !model->needs_regression(); }

    DSBenchFittingHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSRegressionModel *model = nullptr;
    DSOutcomeVariable *outcome = nullptr;
    DSPredictorViewDelegate *pane = nullptr;
    const void *regression = nullptr;
    QSlider *slider = nullptr;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// x1's slider moved (a new assumed value), the refresh and the drawing.
void BM_ChangeOneAssumedValue(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready()) {
        state.SkipWithError("the model was not fitted or the Predict view has no slider");
        return;
    }
    static int i = 0;
    for (auto _ : state)
        f.move(i++ % 2 ? 300 : 700);
    if (f.outcome->temp_regression() != f.regression || f.model->needs_regression())
        state.SkipWithError("the model was fitted again");
    state.counters["predicted"] = f.pane->active_prediction()->predictedValueForFittedValue(
        f.pane->active_prediction()->fittedValueForCoefficientSet(f.outcome->coefficient_offset()));
}
BENCHMARK(BM_ChangeOneAssumedValue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
