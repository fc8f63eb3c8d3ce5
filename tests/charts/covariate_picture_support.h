#pragma once
// What the tests of the covariate picture share: a covariate pane that
// counts what the picture asks of it, and a picture of 480 by 360 points
// over a table of eight rows with numeric columns a, b, c, categorical
// columns u and v and a text column.
#include "one_variable_picture_support.h"

#include "charts/DSCovariatePictureOwner.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"

#include <cmath>

inline bool sameColour(const ds_rgba_s &x, const ds_rgba_s &y)
{
    return std::fabs(x.red - y.red) < 1e-9 && std::fabs(x.green - y.green) < 1e-9 && std::fabs(x.blue - y.blue) < 1e-9
           && std::fabs(x.alpha - y.alpha) < 1e-9;
}

// The covariate pane as the picture sees it: the test's table and counts of
// what the picture asks.
class CovariateOwner : public PictureOwner, public DSCovariatePictureOwner
{
public:
    CovariateOwner(DSStatDocument *document, DSTable *table) : PictureOwner(document), m_table(table) {}
    DSTable *pictureActiveTable() const override { return m_table; }
    void refreshSummaryPane(QObject *) override { ++summaryRefreshes; }
    void showHideFormattingOptions(QObject *) override { ++formattingToggles; }
    void scrollCovariateToVisible(DSColumn *covariate) override { scrolledTo = covariate; }
    DSRowMaskRef pictureMask() override { return mask; }

    // The document's row mask as the picture gets it (null: every row).
    DSRowMaskRef mask;

    int summaryRefreshes = 0;
    int formattingToggles = 0;
    DSColumn *scrolledTo = nullptr;

private:
    DSTable *m_table;
};

class CovariatePictureTest : public OneVariablePictureTest
{
protected:
    void SetUp() override
    {
        OneVariablePictureTest::SetUp();
        pane = std::make_unique<CovariateOwner>(document.get(), table);
        view = std::make_unique<DSCovariatePictureView>();
        view->setOwner(pane.get());
        view->awakeFromNib();
        view->setFrame(ds_rect_make(0, 0, 480, 360));
        table->setNum_records(8);
        a = addNumericColumn(table, QStringLiteral("a"), {1, 2, 3, 4, 5, 6, 7, 8});
        b = addNumericColumn(table, QStringLiteral("b"), {2, 2, 5, 3, 9, 4, 8, 11});
        c = addNumericColumn(table, QStringLiteral("c"), {3, 1, 4, 1, 5, 9, 2, 6});
        u = addNumericColumn(table, QStringLiteral("u"), {1, 1, 2, 2, 1, 2, 1, 2});
        u->setTreat_as_categories(true);
        v = addNumericColumn(table, QStringLiteral("v"), {0, 1, 0, 1, 0, 1, 1, 0});
        v->setTreat_as_categories(true);
        words = addTextColumn(table, QStringLiteral("words"), {"p", "q", "r", "s", "t", "u", "v", "w"});
        words->setTreat_as_categories(false);
    }

    void selectColumns(const QList<DSColumn *> &columns)
    {
        table->column_selection()->removeAllColumns();
        for (DSColumn *column : columns)
            table->column_selection()->addColumn(column);
    }
    void selectCovariates(const QList<DSColumn *> &covariates)
    {
        table->covariate_selection()->removeAllColumns();
        for (DSColumn *covariate : covariates)
            table->covariate_selection()->addColumn(covariate);
    }
    void tick(const QList<DSColumn *> &covariates)
    {
        for (DSColumn *column : table->sortedCovariateSet())
            table->removeColumnFromCovariateSet(column);
        for (DSColumn *covariate : covariates)
            table->addColumnToCovariateSet(covariate);
    }
    void showPairedDifferences(qint64 graphType)
    {
        table->setValue(true, QStringLiteral("show_paired_differences"));
        table->setValue(qlonglong(graphType), QStringLiteral("paired_differences_graph_type"));
    }

    DSRecordingContext draw()
    {
        DSRecordingContext context;
        view->drawRect(view->bounds(), style.get(), false, &context);
        return context;
    }

    std::unique_ptr<CovariateOwner> pane;
    std::unique_ptr<DSCovariatePictureView> view;
    DSNumericDataColumn *a = nullptr, *b = nullptr, *c = nullptr, *u = nullptr, *v = nullptr;
    DSTextDataColumn *words = nullptr;
};

