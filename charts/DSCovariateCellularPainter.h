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

// The covariate picture of cells stacked from the top, 60 points each, one
// per category or interval of up to two covariates of one column (or one
// per selected column or column pair), all drawn by one cell painter
// (timelines, proportion bars, histograms, dot plots, t intervals, box
// plots or survival curves), with that painter's legend in the area left
// below them. Answers clicks on cells and on the legend with a category of
// the first column, and gives the cells' numbers as rows.
//
// A cell index holds one 32-bit cell number per table row; a number at or
// above the cell count puts the row in no cell. Missing values of a
// covariate never form a cell.
//
// The covariate picture measures before it draws: the minimum size keeps
// each covariate's helper, which drawing and export read; a drawing keeps
// its cell objects and the legend's answer for the clicks that follow.
// Main thread only.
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
    // Makes the cell painters, in the order they are asked.
    DSCovariateCellularPainter();
    ~DSCovariateCellularPainter() override;

    // One column with one or two covariates, or two or more columns (the
    // covariates then play no part), when a cell painter accepts the
    // columns.
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    // "Paired differences" for several columns while the table shows them.
    QString secondaryTitleForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    // Whether the cell painter of the columns gives rows.
    bool willExportDataForColumns(const DSColumnSelection &columns) override;
    // A header (the column's name, or "" for several, then the cell
    // labels), then the cell painter's rows: a label and one value per
    // cell object. Survival cells give the survival curves' rows. None
    // when the painter gives no rows or no objects.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;
    // Width 0; height 60 for each cell (the product of the covariates'
    // cell counts for one column, the columns or column pairs for several,
    // else one) + 60 + the cell painter's extra room. Keeps the covariates'
    // helpers under the mask for the drawing and export that follow.
    DSSize minimumSizeForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                 DSStyle *style, const uint8_t *mask, qint64 length) override;
    // The cells from the top of the bounds, then the legend in the rest.
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen, DSGraphicsContext *context) override;
    // The cell painter's answer for the drawn cell under the point, or its
    // legend's for a point in the area below the cells; null elsewhere.
    // Answers against the last drawing.
    std::shared_ptr<DSColumnCategory> mouseDownAtPoint(DSPoint point, const DSRect &bounds,
                                                       const DSColumnSelection &columns) override;
    // Yes: the summaries behind the cells depend on the confidence level.
    bool confidenceAffectsMinimumSize() const override;
    bool confidenceAffectsDrawing() const override;

    // The first cell painter that accepts the columns, or null.
    DSCovariateCellPainter *painterForColumns(const DSColumnSelection &columns) const;
    // The survival curves' rows of the cells: per covariate group of one
    // column, or per column.
    QList<QVariantList> infoForSurvivalColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                               const uint8_t *include, qint64 includeLength);
    // The cells of one or two covariates from their kept helpers: fills
    // `index` (one entry per row) and, when given, `labels` ("(%@, %@)" for
    // two, the first covariate's cells outer); answers the cell count. 0
    // cells when the helpers kept do not match the covariates, or when two
    // covariates' cells would number past 2^31 - 1.
    qint64 populateIndex(std::vector<int32_t> &index, QStringList *labels, const DSColumnSelection &covariates,
                         const uint8_t *mask, qint64 length) const;
    // The cells' titles for several columns: the column pairs' "second −
    // first" while the table shows paired differences, else each column's
    // long name (its name when `longNames` is false).
    static QStringList labelsForColumns(const DSColumnSelection &columns, bool longNames);

    // Paints the objects the painter draws as cells from the top of the
    // bounds down, without gaps for declined objects; only cells that meet
    // the dirty rectangle are painted. Answers the height the drawn cells
    // take.
    static qint64 paintCells(const QVariantList &objects, const QStringList &labels, DSCovariateCellPainter *painter,
                             DSColumn *column, DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect,
                             bool screen, DSGraphicsContext *context);
    // The rectangle of the k-th drawn cell (from 1) of the bounds.
    static DSRect cellBounds(const DSRect &bounds, qint64 k);

    // What the last measuring and drawing kept.
    const QList<Helper> &covariate_temp_objects() const { return m_covariateTempObjects; }
    const QVariantList &temp_cell_info() const { return m_tempCellInfo; }
    const QVariant &temp_legend_info() const { return m_tempLegendInfo; }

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

private:
    std::vector<std::unique_ptr<DSCovariateCellPainter>> cell_painters;
    QList<Helper> m_covariateTempObjects;
    QVariantList m_tempCellInfo;
    QVariant m_tempLegendInfo;
};
