// What a user waits for in the pivot pane of a 10,000,000-record table:
// choosing another column in a pivot input's pop-up, and choosing another
// function for an aggregation in the function list's menu, each up to the
// grid drawn again. The pane regroups every record under the row mask and
// recomputes every aggregation at each refresh. The table: three inputs
// treated as categories (a of 5 levels, b of 12, c of 8) and x in tenths,
// missing every 37th record; pivot_pane_peers.R times data.table grouping
// the same records by two keys with the same functions.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/pivot/pivot_pane_bench

#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSPivot.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int64_t kRows = 10'000'000;

// k levels from the high bits of (i x a) mod 2^32; the peers compute the same.
double levels(int64_t i, int64_t a, int64_t k)
{
    return double(((uint64_t(i) * uint64_t(a)) % 4294967296ull * uint64_t(k)) >> 32);
}

double xValue(int64_t i)
{
    return i % 37 == 0 ? NAN : double(int64_t((uint64_t(i) * 7919u) % 2001u) - 1000) / 10;
}

struct Fixture
{
    Fixture()
    {
        document = ds_bench_shown_window(1300, 800);
        DSManagedObjectContext *context = document->managedObjectContext();
        table = ds_object_cast<DSDataTable>(document->active_table());
        const auto add = [&](const char *name, auto value, bool categories) {
            DSNumericDataColumn *column = ds_bench_numeric_column(table, QString::fromLatin1(name), kRows, value);
            column->setTreat_as_categories(categories);
            return column;
        };
        a = add("a", [](int64_t i) { return levels(i, 2654435761, 5); }, true);
        b = add("b", [](int64_t i) { return levels(i, 2246822519, 12); }, true);
        c = add("c", [](int64_t i) { return levels(i, 3266489917, 8); }, true);
        x = add("x", xValue, false);
        table->setNum_records(kRows);
        table->setPrimitiveValue(qlonglong(2), QStringLiteral("pivot_input_count"));
        pivot = ds_object_cast<DSPivot>(table->pivotAtIndex(0));
        pivot->addInput(0, a);
        pivot->addInput(1, b);
        // The row count every table starts with, and the mean of x.
        mean = ds_object_cast<DSColumnAggregation>(table->insertNewObjectOfEntity(QStringLiteral("DSColumnAggregation")));
        mean->setColumn(x);
        mean->setTag(0);
        mean->setIs_enabled(true);
        mean->setValue(QVariant::fromValue<DSManagedObject *>(table), QStringLiteral("table"));
        table->insertAggregation(mean, table->sortedAggregations().size() - 1);
        context->processPendingChanges();
        table->setShowTable(true);
        table->setShowPivot(true);
        document->refreshView(nullptr);
        pane = document->paneOf<DSPivotViewDelegate>();
        QApplication::processEvents();
    }

    // The grid drawn again after a change.
    void redraw() { pane->pivot_table()->viewport()->repaint(); }

    std::unique_ptr<DSStatDocumentWindow> document;
    DSDataTable *table = nullptr;
    DSNumericDataColumn *a = nullptr, *b = nullptr, *c = nullptr, *x = nullptr;
    DSPivot *pivot = nullptr;
    DSColumnAggregation *mean = nullptr;
    DSPivotViewDelegate *pane = nullptr;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Nine single runs, reported as their min, median and mean: the machine is
// shared, so the min says most about the code. The CPU time is the
// process's, the worker threads' included.
void minAndMedianOfNine(benchmark::internal::Benchmark *b)
{
    ds_bench_min_of_nine(b);
    b->Iterations(1);
}

// The second input's pop-up: b, then c, then b ...
void BM_ChangeInputColumn(benchmark::State &state)
{
    Fixture &f = fixture();
    DSPivotSelectViewDelegate *slot = f.pane->pivot_select_delegates().at(1).get();
    static int i = 0;
    for (auto _ : state) {
        slot->selectPivotInputColumn((i++ % 2 ? f.b : f.c)->index(), slot->pivot_button());
        f.redraw();
    }
    state.counters["rows"] = double(f.pivot->numberOfRows());
}
BENCHMARK(BM_ChangeInputColumn)->Apply(minAndMedianOfNine);

// The function list's menu on the mean of x: sum, then mean, then sum ...
void BM_ChangeFunction(benchmark::State &state)
{
    Fixture &f = fixture();
    f.pane->pivot_function_list_table()->clearSelection();
    static int i = 0;
    for (auto _ : state) {
        QAction item;
        item.setData(qlonglong(i++ % 2 ? 0 : 1));
        item.setProperty("represented_object", qlonglong(f.mean->index()));
        f.pane->setAggregationTagFromTable(&item);
        f.redraw();
    }
    state.counters["rows"] = double(f.pivot->numberOfRows());
}
BENCHMARK(BM_ChangeFunction)->Apply(minAndMedianOfNine);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
