#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include "model/DSRange.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class DSColumn;
class DSColumnSummary;
class DSCovariateCellPainter;
class DSNumericColumn;
class DSTextColumn;
class DSTimeColumn;

// The covariate picture of cells stacked one per category or interval of
// the covariates. Here: how one covariate splits the table's rows into
// cells (the cell index) and names them.
//
// A cell index holds one 32-bit cell number per table row; a number at or
// above the cell count puts the row in no cell. Missing values of a
// covariate never form a cell.
class DSCovariateCellularPainter : public DSCovariatePicturePainter
{
public:
    using Categories = QList<std::shared_ptr<DSColumnCategory>>;

    // What the measuring of a picture keeps of one covariate for its cells,
    // by the covariate's kind: its summary (treated as categories), its cut
    // values and their fixed width (numeric, NaN unless fixed), its cut
    // times (time) or its text positions with their ranges (text).
    struct Helper
    {
        enum class Kind { None, Categories, Numeric, Time, Text };
        Kind kind = Kind::None;
        std::shared_ptr<DSColumnSummary> summary;
        QList<double> cutoffs;
        double resolution = NAN;
        QList<qint64> textCutoffs;
        QList<DSRange> ranges;
    };

    // The covariate's helper under the row mask (no mask: every row; length
    // 0: none) and the number of cells it will make (selected categories
    // count with one more cell for the others); kind None and 0 cells for a
    // covariate that makes no cells.
    static Helper helperForCovariate(DSColumn *covariate, const Categories &categories, const uint8_t *mask,
                                     qint64 length, qint64 *cells);

    // Fills `index` (resized to the table's rows) with each row's cell and,
    // when `labels` is given, replaces them by one label per cell; answers
    // the cell count. Dispatches on the covariate's kind: treated as
    // categories, then numeric, time and text; 0 cells for another kind or
    // a helper of another kind. Rows outside the mask, or missing in the
    // covariate, are in no cell (categories: the cell painters apply the
    // mask).
    static qint64 populateIndex(std::vector<int32_t> &index, QStringList *labels, DSColumn *covariate,
                                const Categories &categories, const Helper &helper, const uint8_t *mask,
                                qint64 length);
    // The categories of the summary in its order, one cell each; with
    // selected categories only those, and one last cell "Other" for the
    // rest. The missing category has no cell.
    static qint64 populateIndexForCategoryCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                    DSColumn *covariate, const Categories &categories,
                                                    const DSColumnSummary &summary);
    // The intervals cut at `cutoffs`, the largest values' interval first
    // (top cell); labelled by ds_bin_label.
    static qint64 populateIndexForNumericCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                   DSNumericColumn *covariate, double resolution,
                                                   const QList<double> &cutoffs, const uint8_t *mask, qint64 length);
    // The spans between the cut times, earliest first.
    static qint64 populateIndexForTimeCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                DSTimeColumn *covariate, const QList<double> &cutoffs,
                                                const uint8_t *mask, qint64 length);
    // The groups of text positions cut at `cutoffs`, one a range.
    static qint64 populateIndexForTextCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                DSTextColumn *covariate, const QList<qint64> &cutoffs,
                                                const QList<DSRange> &ranges, const uint8_t *mask, qint64 length);
    // Paints one cell: the cell painter's label for the object at its
    // position, left-aligned 10 points from the view's left edge with its
    // baseline 19 points under the cell's top (cut to one line with "…"
    // when it is wider than the cell), the painter's secondary label
    // right-aligned 10 points from the cell's right edge on the same line
    // when it clears the label, both in "CovariateCellTitleTextStyle", and
    // the painter's drawing of the object in its inner bounds.
    static void paintCell(const QVariant &object, qint64 index, const QStringList &labels,
                          DSCovariateCellPainter *painter, DSColumn *column, DSStyle *style, const DSRect &cellBounds,
                          bool screen, DSGraphicsContext *context);
};
