#pragma once
// What the tests of the covariate cells share: mtcars from the fixture, the
// cells of one column split by one covariate, and a picture of a painter's
// cells stacked 60 points apart with their titles and the legend below, as
// the covariate picture stacks them.
#include "one_variable_picture_support.h"

#include "charts/DSCovariateCellPainter.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"

#include <QStringList>

#include <string>
#include <vector>

class DSNumericDataColumn;

class CovariateCellTest : public OneVariablePictureTest
{
protected:
    // Fields of the fixture's lines whose first field is `kind`.
    static std::vector<std::vector<std::string>> fixture(const char *kind);
    // mtcars' column of that name (mpg, cyl, gear, carb) in the table.
    DSNumericDataColumn *mtcars(const char *name);
    DSColumnSelection select(const std::vector<DSColumn *> &columns);

    // The cells of the covariate (its helper under every row), filling
    // `index` and `labels`; the cell count.
    qint64 cellsOf(DSColumn *covariate, std::vector<int32_t> &index, QStringList &labels,
                   const QList<std::shared_ptr<DSColumnCategory>> &selected = {});

    // mtcars' column split into the cells of a covariate treated as
    // categories.
    struct Split
    {
        DSNumericDataColumn *column = nullptr;
        DSNumericDataColumn *covariate = nullptr;
        std::vector<int32_t> index;
        QStringList labels;
        qint64 count = 0;
    };
    Split splitMtcars(const char *column, const char *covariate);

    // Draws the painter's objects as cells of `width` points stacked from
    // the top of a picture, the legend under them, into <binary
    // dir>/<name>.png at twice the size; answers the legend's answer.
    QVariant writeCellsPNG(DSCovariateCellPainter &painter, const DSColumnSelection &columns,
                           const QVariantList &objects, const QStringList &labels, double width, const QString &name);
};
