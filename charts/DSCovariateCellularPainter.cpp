/*
 * Draws columns as a stack of cells 60 points high above one shared legend, and answers clicks and
 * exports for the same cells. The first cell painter that accepts the columns does the work inside
 * the cells. A single column is split by one or two covariates: minimumSizeForColumns works out
 * and keeps their groups, and populateIndex turns those into a cell number per row, so measuring
 * must precede drawing and export. Several columns need no index. drawColumns keeps the objects
 * that mouseDownAtPoint later tests.
 */
#include "charts/DSCovariateCellularPainter.h"

#include "charts/DSCovariateCellBoxPlotPainter.h"
#include "charts/DSCovariateCellDotPlotPainter.h"
#include "charts/DSCovariateCellHistogramPainter.h"
#include "charts/DSCovariateCellPainter.h"
#include "charts/DSCovariateCellProportionBarPainter.h"
#include "charts/DSCovariateCellSurvivalCurvePainter.h"
#include "charts/DSCovariateCellTTestPainter.h"
#include "charts/DSCovariateCellTimelinePainter.h"
#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"
#include "charts/DSCovariateNumericCellPainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"

#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDateFormatter.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTextFormatter.h"
#include "model/DSTextPartition.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimePartition.h"
#include "model/ds_time_units.h"
#include "model/util/ds_histogram.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_stats.h"
#include "model/util/ds_text_drawing.h"

#include <algorithm>

namespace {

using Helper = DSCovariateCellularPainter::Helper;

// Every row of the table, each in no cell (`none`) for a start.
void resetIndex(std::vector<int32_t> &index, DSColumn *covariate, int32_t none)
{
    // A covariate without a table gives an empty index, and a negative row count is raised to 0
    // before it becomes a size.
    const DSTable *table = covariate->table();
    index.assign(size_t(std::max<qint64>(table ? table->num_records() : 0, 0)), none);
}

// The rows of the mask that have a value in the column; owned by the
// column until its next request.
struct Admitted
{
    const uint8_t *mask = nullptr;
    qint64 length = 0;
};
Admitted nonmissingRows(DSColumn *column, const uint8_t *mask, qint64 length)
{
    Admitted rows;
    rows.length = column->getNonmissingMask(&rows.mask, mask, length);
    return rows;
}

// The summary's category at the category's index, when it can have a
// cell: not the missing category and not empty.
std::shared_ptr<DSColumnCategory> cellCategory(const DSColumnSummary &summary, const DSColumnCategory &category)
{
    // The category is looked up again by its index because the one passed in may come from another
    // summary, with other counts.
    auto found = summary.categoryAtIndex(category.index());
    if (!found || found->is_missing() || found->nonempty_index() < 0)
        return nullptr;
    return found;
}

// Caps a count at the largest 32-bit number, since a plain cast could turn a larger one negative
// and thereby into a wrong cell.
int32_t cellNumber(qint64 n)
{
    return int32_t(std::min<qint64>(n, INT32_MAX));
}

constexpr double k_cellHeight = 60;

// Whether the point lies in the rectangle, its top and right edges left
// out, so a point on the line between two cells is in one of them.
bool hits(const DSRect &rect, DSPoint point)
{
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

// Pairs need at least two columns, and the setting is read from the first column's table.
bool showsPairedDifferences(const DSColumnSelection &columns)
{
    DSTable *table = columns.count() > 1 ? columns.columns().first()->table() : nullptr;
    return table && table->boolForKey(QStringLiteral("show_paired_differences"));
}

// The rows' cells for a painter: the cell index of one column's
// covariates, or none (cells by column) for several columns. With one
// column and no cell the painter is not asked.
struct Cells
{
    std::vector<int32_t> index;
    QStringList labels;
    // Cells are numbered from 0 to count - 1; a row with a higher number is in no cell. Remains 0
    // when the cells come from columns.
    qint64 count = 0;
    bool byIndex = false;
    // The index for a cell painter: never null while cells come from it,
    // also for a table without rows.
    const int32_t *data() const
    {
        static const int32_t none = 0;
        // A null index tells the painter to make one cell per column, so an empty index has to be
        // replaced by the address of a dummy value.
        return !byIndex ? nullptr : index.empty() ? &none : index.data();
    }
    bool askPainter() const { return !byIndex || count > 0; }
};

} // namespace

DSCovariateCellularPainter::DSCovariateCellularPainter()
{
    // The order is a ranking: painterForColumns takes the first painter that accepts the columns,
    // so moving an entry can change the chart wherever two painters accept the same ones.
    cell_painters.push_back(std::make_unique<DSCovariateCellTimelinePainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellProportionBarPainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellHistogramPainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellDotPlotPainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellTTestPainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellBoxPlotPainter>());
    cell_painters.push_back(std::make_unique<DSCovariateCellSurvivalCurvePainter>());
}

DSCovariateCellularPainter::~DSCovariateCellularPainter() = default;

// Answers a painter still owned by cell_painters, or null. The choice is not remembered, so
// measuring, drawing and clicking each ask again and agree only as long as the columns' settings
// stay the same.
DSCovariateCellPainter *DSCovariateCellularPainter::painterForColumns(const DSColumnSelection &columns) const
{
    for (const auto &painter : cell_painters)
        if (painter->willDrawColumns(columns))
            return painter.get();
    return nullptr;
}

bool DSCovariateCellularPainter::willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates)
{
    // A single column without a covariate would have nothing to split it into cells. More than two
    // covariates are refused because populateIndex combines two at most.
    if (columns.count() == 0 || covariates.count() > 2 || (columns.count() == 1 && covariates.count() == 0))
        return false;
    return painterForColumns(columns) != nullptr;
}

QString DSCovariateCellularPainter::secondaryTitleForColumns(const DSColumnSelection &columns,
                                                             const DSColumnSelection &)
{
    return showsPairedDifferences(columns) ? QStringLiteral("Paired differences") : QString();
}

bool DSCovariateCellularPainter::willExportDataForColumns(const DSColumnSelection &columns)
{
    // Export depends on the painter that would draw the columns, so it can change with their
    // settings.
    DSCovariateCellPainter *painter = painterForColumns(columns);
    return painter && painter->hasInfoForColumns(columns);
}

bool DSCovariateCellularPainter::confidenceAffectsMinimumSize() const
{
    return true;
}

bool DSCovariateCellularPainter::confidenceAffectsDrawing() const
{
    return true;
}

QStringList DSCovariateCellularPainter::labelsForColumns(const DSColumnSelection &columns, bool longNames)
{
    QStringList labels;
    if (showsPairedDifferences(columns)) {
        // One label per pair, in the order of columnPairsForColumns; paintCells matches labels and
        // objects by position alone.
        for (const auto &pair : DSCovariateNumericCellPainter::columnPairsForColumns(columns))
            labels << DSCovariateNumericCellPainter::pairLabel(pair);
        return labels;
    }
    for (DSColumn *column : columns.columns())
        labels << (longNames ? column->longName() : column->name());
    return labels;
}

DSSize DSCovariateCellularPainter::minimumSizeForColumns(const DSColumnSelection &columns,
                                                         const DSColumnSelection &covariates, DSStyle *style,
                                                         const uint8_t *mask, qint64 length)
{
    // Helpers of an earlier measuring must not survive: populateIndex compares their number with
    // the covariates and would otherwise use groups of other columns.
    m_covariateTempObjects.clear();
    double n = 1;
    if (columns.count() == 1 && covariates.count() > 0) {
        const QList<DSColumn *> list = covariates.columns();
        for (qsizetype i = 0; i < list.size(); ++i) {
            qint64 cells = 0;
            // A covariate that cannot be grouped gives no helper and 0 cells. The list is then
            // shorter than the covariates, and populateIndex makes no cells either.
            const Helper helper = helperForCovariate(list[i], covariates.categoriesAtIndex(i), mask, length, &cells);
            if (helper.kind != Helper::Kind::None)
                m_covariateTempObjects.append(helper);
            // Covariates with 3 and 4 groups give 12 cells. The product is kept as a double so
            // that large counts do not overflow before the test below.
            n *= double(cells);
        }
        // As many cells as drawing makes: none past the cell index's range.
        if (n > double(INT32_MAX))
            n = 0;
    } else if (columns.count() > 1) {
        // One cell per column or column pair, whatever the covariates: the
        // drawing makes as many.
        n = double(columns.count() - (showsPairedDifferences(columns) ? 1 : 0));
    }
    DSCovariateCellPainter *painter = painterForColumns(columns);
    // Called for its side effect too: a painter may store what its legend needs here, as the
    // timeline painter does, even when it adds no height.
    const double extra = painter ? painter->extraHeightForColumns(columns, style, mask, length) : 0;
    // 12 cells without extra height need 60 * 12 + 50 + 10 = 780 points. Cells that are later not
    // drawn are counted as well; the room they leave goes to the legend. The width is left at 0.
    return {0, k_cellHeight * n + 50 + 10 + extra};
}

qint64 DSCovariateCellularPainter::populateIndex(std::vector<int32_t> &index, QStringList *labels,
                                                 const DSColumnSelection &covariates, const uint8_t *mask,
                                                 qint64 length) const
{
    index.clear();
    if (labels)
        labels->clear();
    const QList<DSColumn *> list = covariates.columns();
    // The helpers must match the covariates one to one, which holds only after
    // minimumSizeForColumns has run for this same selection.
    if (list.isEmpty() || list.size() > 2 || m_covariateTempObjects.size() != list.size())
        return 0;
    // The last covariate is written straight into the caller's index and labels, so with one
    // covariate the work ends here.
    const qint64 last = populateIndex(index, labels, list.last(), covariates.categoriesAtIndex(list.size() - 1),
                                      m_covariateTempObjects.last(), mask, length);
    if (list.size() == 1)
        return last;

    std::vector<int32_t> outer;
    QStringList outerLabels;
    // The first covariate goes into vectors of its own, as both numbers of a row are needed to
    // combine them. Its labels are made only when the caller wants labels.
    const qint64 first = populateIndex(outer, labels ? &outerLabels : nullptr, list.first(),
                                       covariates.categoriesAtIndex(0), m_covariateTempObjects.first(), mask, length);
    if (first * last > INT32_MAX || first <= 0 || last <= 0) {
        // No cells: every row's number is at or above the count of 0.
        std::fill(index.begin(), index.end(), 0);
        if (labels)
            labels->clear();
        return 0;
    }
    // The first number past the last cell, which is the mark for a row in no cell.
    const int32_t none = int32_t(first * last);
    for (size_t row = 0; row < index.size(); ++row) {
        // The first covariate's index can be shorter than the last one's; rows beyond its end
        // belong to no cell.
        const int32_t c1 = row < outer.size() ? outer[row] : none;
        const int32_t c2 = index[row];
        // The last covariate varies fastest. With 2 outer and 3 inner groups, outer 1 and inner 2
        // give 3 * 1 + 2 = 5, the last of 6 cells. A row missing from either covariate gets 6.
        index[row] = c1 >= 0 && c1 < first && c2 >= 0 && c2 < last ? int32_t(last * c1 + c2) : none;
    }
    if (labels) {
        // Copied before the list is cleared, as the combined labels are written back into it. The
        // nesting of the loops repeats the numbering above, so label k names cell k.
        const QStringList inner = *labels;
        labels->clear();
        for (const QString &l1 : outerLabels)
            for (const QString &l2 : inner)
                *labels << QStringLiteral("(%1, %2)").arg(l1, l2);
    }
    return first * last;
}

namespace {

// The cells of the selection for drawing (long names) or export (names).
Cells cellsFor(const DSCovariateCellularPainter &painter, const DSColumnSelection &columns,
               const DSColumnSelection &covariates, const uint8_t *include, qint64 includeLength, bool longNames)
{
    Cells cells;
    // Only a single column is split by the covariates; with several columns they have no part in
    // the cells.
    if (columns.count() == 1) {
        cells.byIndex = true;
        cells.count = painter.populateIndex(cells.index, &cells.labels, covariates, include, includeLength);
    } else {
        cells.labels = DSCovariateCellularPainter::labelsForColumns(columns, longNames);
    }
    return cells;
}

} // namespace

// Places count from 1 at the top, with y growing upwards: under a top edge of 1000, cell 1 spans
// 940 to 1000 and cell 2 spans 880 to 940.
DSRect DSCovariateCellularPainter::cellBounds(const DSRect &bounds, qint64 k)
{
    return ds_rect_make(bounds.minX(), bounds.maxY() - k_cellHeight * double(k), bounds.width(), k_cellHeight);
}

// Stacks the cells that have something to show and answers the height they take, which the caller
// subtracts to find the legend.
qint64 DSCovariateCellularPainter::paintCells(const QVariantList &objects, const QStringList &labels,
                                              DSCovariateCellPainter *painter, DSColumn *column, DSStyle *style,
                                              const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                              DSGraphicsContext *context)
{
    qint64 k = 0;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // A skipped object takes no place, but its label is skipped with it. Of three objects with
        // the second one empty, labels 0 and 2 appear at places 1 and 2, and the answer is 120.
        if (!painter->willDrawCellForObject(objects[i]))
            continue;
        // The place is counted before the dirty test, so a partial redraw puts cells where a full
        // one does and answers the same height.
        const DSRect cell = cellBounds(bounds, ++k);
        if (!ds_rect_intersection(cell, dirtyRect).isEmpty())
            paintCell(objects[i], i, labels, painter, column, style, cell, screen, context);
    }
    return qint64(k_cellHeight) * k;
}

void DSCovariateCellularPainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                             const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                             qint64 zoomLength, DSStyle *style, const DSRect &bounds,
                                             const DSRect &dirtyRect, bool screen, DSGraphicsContext *context)
{
    // Cleared before any early return, so that a click cannot reach cells of an earlier drawing
    // once nothing is drawn.
    m_tempCellInfo.clear();
    m_tempLegendInfo = {};
    DSCovariateCellPainter *painter = painterForColumns(columns);
    if (!painter)
        return;
    const Cells cells = cellsFor(*this, columns, covariates, include, includeLength, true);
    if (!cells.askPainter())
        return;
    const QVariantList objects = painter->objectArrayForColumns(columns, cells.data(), cells.count, style, include,
                                                                includeLength, zoom, zoomLength);
    // The painter is handed the first column for every cell, also when the cells stand for
    // different columns.
    const qint64 height = paintCells(objects, cells.labels, painter, columns.columns().first(), style, bounds,
                                     dirtyRect, screen, context);
    // All objects are kept, including those not drawn; mouseDownAtPoint skips them by the same
    // test and so arrives at the same places.
    m_tempCellInfo = objects;
    // What the cells leave free at the bottom: of 500 points with two cells drawn, the lower 380.
    const DSRect legend = ds_rect_make(bounds.minX(), bounds.minY(), bounds.width(), bounds.height() - double(height));
    m_tempLegendInfo = painter->drawLegendForObjectArray(objects, columns, style, legend, dirtyRect, screen, context);
}

// Finds the cell from the objects of the last drawColumns, so it needs the same bounds and columns
// as that drawing. Null when the point hits nothing or the painter has no category for it.
std::shared_ptr<DSColumnCategory> DSCovariateCellularPainter::mouseDownAtPoint(DSPoint point, const DSRect &bounds,
                                                                               const DSColumnSelection &columns)
{
    DSCovariateCellPainter *painter = painterForColumns(columns);
    if (!painter)
        return nullptr;
    std::shared_ptr<DSColumnCategory> answer;
    qint64 k = 0;
    for (const QVariant &object : std::as_const(m_tempCellInfo)) {
        if (!painter->willDrawCellForObject(object))
            continue;
        // Must count places exactly as paintCells does, or clicks land in a neighbouring cell.
        const DSRect cell = cellBounds(bounds, ++k);
        if (hits(cell, point))
            answer = painter->mouseDownInCell(object, cell, point, columns);
    }
    // The same area that drawColumns gave the legend. A point on its top edge counts for the cell
    // above, since hits() leaves the top edge out.
    const DSRect legend =
        ds_rect_make(bounds.minX(), bounds.minY(), bounds.width(), bounds.height() - k_cellHeight * double(k));
    if (hits(legend, point))
        answer = painter->mouseDownInLegend(m_tempLegendInfo, point, columns);
    return answer;
}

// Builds the export table: a header of cell labels, then one row per info row of the painter with
// one value per cell. An empty answer means there is nothing to export.
QList<QVariantList> DSCovariateCellularPainter::infoForColumns(const DSColumnSelection &columns,
                                                               const DSColumnSelection &covariates,
                                                               const uint8_t *include, qint64 includeLength,
                                                               const uint8_t *zoom, qint64 zoomLength)
{
    DSCovariateCellPainter *painter = painterForColumns(columns);
    if (!painter)
        return {};
    // Survival curves are exported by another class, so this test comes before the painter is
    // asked for info rows of its own.
    if (dynamic_cast<DSCovariateCellSurvivalCurvePainter *>(painter))
        return infoForSurvivalColumns(columns, covariates, include, includeLength);
    if (!painter->hasInfoForColumns(columns))
        return {};
    const Cells cells = cellsFor(*this, columns, covariates, include, includeLength, false);
    if (!cells.askPainter())
        return {};
    DSColumn *first = columns.columns().first();
    // The corner above the row labels names the column when there is just one; with several
    // columns the names stand in the header, and the corner is empty.
    QVariantList header{columns.count() == 1 ? first->name() : QString()};
    for (const QString &label : cells.labels)
        header << label;
    // No style exists during an export, so a painter's objectArrayForColumns has to cope with a
    // null one.
    const QVariantList objects = painter->objectArrayForColumns(columns, cells.data(), cells.count, nullptr, include,
                                                                includeLength, zoom, zoomLength);
    if (objects.isEmpty())
        return {};
    QList<QVariantList> rows{header};
    // The first object sets the number of rows and their labels for the whole table, which relies
    // on all objects having the same rows.
    const qint64 n = painter->numberOfInfoRowsForObject(objects.first(), first);
    for (qint64 r = 0; r < n; ++r) {
        QVariantList row{painter->infoLabelForObject(objects.first(), r, first)};
        // Cells that would not be drawn are exported too, which keeps the values under their
        // header labels.
        for (const QVariant &object : objects)
            row << painter->infoValueForObject(object, r, first);
        rows << row;
    }
    return rows;
}

QList<QVariantList> DSCovariateCellularPainter::infoForSurvivalColumns(const DSColumnSelection &columns,
                                                                       const DSColumnSelection &covariates,
                                                                       const uint8_t *include, qint64 includeLength)
{
    // Several columns are exported side by side without an index; one column is split by the
    // covariates, just as in the drawing.
    if (columns.count() != 1)
        return DSCovariateMultipleSurvivalCurvePainter::infoForMultipleColumns(columns, include, includeLength);
    std::vector<int32_t> index;
    QStringList labels;
    const qint64 count = populateIndex(index, &labels, covariates, include, includeLength);
    return DSCovariateMultipleSurvivalCurvePainter::infoForIndex(index.data(), labels, count, columns.columns().first(),
                                                                 include, includeLength);
}

// Works out how a covariate divides into groups and how many cells that makes. The count feeds the
// minimum size, while the helper keeps the cutoffs or the summary so that populateIndex later uses
// the same groups.
Helper DSCovariateCellularPainter::helperForCovariate(DSColumn *covariate, const Categories &categories,
                                                      const uint8_t *mask, qint64 length, qint64 *cells)
{
    Helper helper;
    qint64 n = 0;
    // Tested before the column's type, because a numeric column can be treated as categories as
    // well. populateIndex tests in the same order.
    if (covariate && covariate->treat_as_categories()) {
        helper.kind = Helper::Kind::Categories;
        helper.summary = covariate->summaryForMask(mask, length, NAN);
        if (helper.summary && !categories.isEmpty()) {
            for (const auto &category : categories) {
                const auto found = category ? cellCategory(*helper.summary, *category) : nullptr;
                // A chosen category counts only if it has rows under this mask.
                n += found && found->count() > 0;
            }
            // Room for "Other", added whenever categories were chosen, even if nothing ends up
            // pooled.
            ++n;
        } else if (helper.summary) {
            for (const auto &category : helper.summary->nonempty_categories())
                n += !category->is_missing() && category->count() > 0;
        }
    } else if (auto *numeric = ds_object_cast<DSNumericColumn>(covariate)) {
        helper.kind = Helper::Kind::Numeric;
        // Taken without the mask, so a changed mask does not move the cutoffs. The time branch
        // below measures the masked rows instead.
        const ds_stats_s extremes = numeric->calculateStatsWithMask(nullptr, 0, ds_stats_extremes);
        if (const auto *partition = ds_object_cast<DSNumericPartition>(numeric->covariate_partition()))
            helper.cutoffs = partition->cutoffValuesFromValue(extremes.min, extremes.max, &helper.resolution)
                                 .value_or(QList<double>());
        // Cutoffs separate intervals, so 3 of them make 4 cells; without a partition the one cell
        // holds all values.
        n = helper.cutoffs.size() + 1;
    } else if (auto *time = ds_object_cast<DSTimeColumn>(covariate)) {
        helper.kind = Helper::Kind::Time;
        const ds_time_stats_s stats = time->calculateStatsForMask(mask, length, 1);
        if (const auto *partition = ds_object_cast<DSTimePartition>(time->covariate_partition()))
            helper.cutoffs = partition->cutoffsForStats(stats, nullptr);
        // Time cutoffs are the edges of spans, outer ones included: 5 edges make 4 cells. No edges
        // would give -1, hence the lower limit.
        n = std::max<qint64>(helper.cutoffs.size() - 1, 0);
    } else if (auto *text = ds_object_cast<DSTextColumn>(covariate)) {
        helper.kind = Helper::Kind::Text;
        if (const auto *partition = ds_object_cast<DSTextPartition>(text->covariate_partition())) {
            helper.textCutoffs = partition->indexCutoffValues(nullptr).value_or(QList<qint64>());
            helper.ranges = partition->displayableTextRangesForIndexCutoffValues(helper.textCutoffs);
        }
        // The cells follow the displayable ranges, whose number need not be the number of cutoffs
        // plus one.
        n = helper.ranges.size();
    }
    if (cells)
        *cells = n;
    return helper;
}

// Hands the covariate to the method for its type. The helper's kind is compared again because the
// column may have been changed since it was measured; a mismatch gives no cells and an empty
// index.
qint64 DSCovariateCellularPainter::populateIndex(std::vector<int32_t> &index, QStringList *labels,
                                                 DSColumn *covariate, const Categories &categories,
                                                 const Helper &helper, const uint8_t *mask, qint64 length)
{
    if (labels)
        labels->clear();
    index.clear();
    if (!covariate)
        return 0;
    if (covariate->treat_as_categories())
        return helper.kind == Helper::Kind::Categories && helper.summary
                   ? populateIndexForCategoryCovariate(index, labels, covariate, categories, *helper.summary)
                   : 0;
    if (auto *numeric = ds_object_cast<DSNumericColumn>(covariate))
        return helper.kind == Helper::Kind::Numeric
                   ? populateIndexForNumericCovariate(index, labels, numeric, helper.resolution, helper.cutoffs,
                                                      mask, length)
                   : 0;
    if (auto *time = ds_object_cast<DSTimeColumn>(covariate))
        return helper.kind == Helper::Kind::Time
                   ? populateIndexForTimeCovariate(index, labels, time, helper.cutoffs, mask, length)
                   : 0;
    if (auto *text = ds_object_cast<DSTextColumn>(covariate))
        return helper.kind == Helper::Kind::Text
                   ? populateIndexForTextCovariate(index, labels, text, helper.textCutoffs, helper.ranges, mask,
                                                   length)
                   : 0;
    return 0;
}

// Gives each category worked on a cell of its own and, when a choice was made, pools the rest into
// "Other". With A, B and C present and B and C chosen, B is cell 0, C is cell 1, A goes into cell
// 2, and rows without a cell get 3. The mask is not applied to the rows here; the painter receives
// it along with the index.
qint64 DSCovariateCellularPainter::populateIndexForCategoryCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                                     DSColumn *covariate,
                                                                     const Categories &categories,
                                                                     const DSColumnSummary &summary)
{
    const Categories &working = categories.isEmpty() ? summary.nonempty_categories() : categories;
    // Every non-empty category is pooled into "Other" unless it is worked
    // on; the missing category is in no cell.
    enum class Place { Own, Pooled, Missing };
    const qsizetype nonempty = summary.numberOfNonEmptyCategories();
    // Indexed by the position among the non-empty categories, not by the category's own index.
    std::vector<Place> places(size_t(nonempty), Place::Pooled);
    for (qsizetype p = 0; p < nonempty; ++p)
        if (summary.categoryAtNonEmptyIndex(p)->is_missing())
            places[size_t(p)] = Place::Missing;
    qint64 own = 0;
    for (const auto &category : working) {
        const auto found = category ? summary.categoryAtIndex(category->index()) : nullptr;
        if (!found || found->nonempty_index() < 0 || found->nonempty_index() >= nonempty)
            continue;
        Place &place = places[size_t(found->nonempty_index())];
        // Only a pooled place can become an own one, so a category chosen twice is counted once
        // and the missing category never gets a cell.
        if (place == Place::Pooled) {
            place = Place::Own;
            ++own;
        }
    }
    const qint64 hasOther = categories.isEmpty() ? 0 : 1;
    const int32_t none = cellNumber(own + hasOther);

    const int32_t *values = nullptr;
    qint64 distinct = 0;
    const qint64 rows = covariate->getIndexedValues(&values, &distinct);
    // Translates a distinct value into its cell, so each row below costs one lookup. Values
    // without a non-empty category stay in no cell.
    std::vector<int32_t> cellOfValue(size_t(std::max<qint64>(distinct, 0)), none);
    int32_t next = 0;
    for (qsizetype p = 0; p < nonempty; ++p) {
        const qint64 value = summary.categoryAtNonEmptyIndex(p)->index();
        if (value < 0 || value >= distinct)
            continue;
        switch (places[size_t(p)]) {
        case Place::Missing: cellOfValue[size_t(value)] = none; break;
        // The pooled categories share the number after the last own cell.
        case Place::Pooled: cellOfValue[size_t(value)] = cellNumber(own); break;
        case Place::Own: cellOfValue[size_t(value)] = next++; break;
        }
    }
    resetIndex(index, covariate, none);
    // The column and its table may report different numbers of rows; the smaller one keeps both
    // arrays within bounds.
    const qint64 n = std::min<qint64>(rows, qint64(index.size()));
    for (qint64 row = 0; row < n; ++row) {
        const int32_t value = values[row];
        // A row whose value is outside the distinct values keeps the number that resetIndex gave
        // it.
        if (value >= 0 && value < distinct)
            index[size_t(row)] = cellOfValue[size_t(value)];
    }

    if (labels) {
        // A bare number says little as a title, so an unlabelled numeric category is shown with
        // its column: a column named Dose with the value 5 gives "Dose = 5".
        const bool numeric = ds_object_cast<DSNumericColumn>(covariate) != nullptr;
        for (const auto &category : working) {
            const auto found = category ? cellCategory(summary, *category) : nullptr;
            if (!found)
                continue;
            *labels << (found->label().isEmpty() && numeric
                            ? QStringLiteral("%1 = %2").arg(covariate->name(), found->formattedValue())
                            : found->formattedValue());
        }
        if (hasOther)
            *labels << QStringLiteral("Other");
    }
    return own + hasOther;
}

// Numbers the intervals between the cutoffs from the top down. With cutoffs 10 and 20, a value of
// 25 lies in interval 2 and gets cell 0, while a value of 5 lies in interval 0 and gets cell 2.
// Rows left out keep 3, which the reversal does not touch.
qint64 DSCovariateCellularPainter::populateIndexForNumericCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                                    DSNumericColumn *covariate, double resolution,
                                                                    const QList<double> &cutoffs,
                                                                    const uint8_t *mask, qint64 length)
{
    const qint64 b = cutoffs.size();
    resetIndex(index, covariate, cellNumber(b + 1));
    const double *values = nullptr;
    const qint64 n = std::min<qint64>(covariate->getValues(&values), qint64(index.size()));
    const Admitted admitted = nonmissingRows(covariate, mask, length);
    if (n > 0)
        ds_index_by_double_cutoffs(values, index.data(), n, admitted.mask, admitted.length, cutoffs.constData(), b);
    // The interval of the largest values is the top cell, cell 0.
    for (int32_t &cell : index)
        if (cell <= b)
            cell = int32_t(b - cell);
    if (labels) {
        // These extremes follow the mask and serve the labels only; the cutoffs were fixed when
        // the covariate was measured.
        const ds_stats_s extremes = covariate->calculateStatsWithMask(mask, length, ds_stats_extremes);
        const std::unique_ptr<DSDurationFormatter> formatter = covariate->NSNumberFormatter();
        const std::vector<double> cuts(cutoffs.begin(), cutoffs.end());
        // Runs downwards to match the reversed numbers: interval b is labelled first, as cell 0.
        for (qint64 i = b; i >= 0; --i)
            *labels << ds_bin_label(int32_t(i), cuts, covariate->name(), formatter.get(), extremes.min, extremes.max,
                                    resolution);
    }
    return b + 1;
}

// Each pair of neighbouring cutoffs bounds one cell. The order is not reversed as it is for
// numbers, so the earliest span is cell 0.
qint64 DSCovariateCellularPainter::populateIndexForTimeCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                                 DSTimeColumn *covariate, const QList<double> &cutoffs,
                                                                 const uint8_t *mask, qint64 length)
{
    const qint64 m = cutoffs.size();
    const qint64 cells = std::max<qint64>(m - 1, 0);
    resetIndex(index, covariate, cellNumber(cells));
    const double *values = nullptr;
    const qint64 n = std::min<qint64>(covariate->getTimeValues(&values, nullptr), qint64(index.size()));
    const Admitted admitted = nonmissingRows(covariate, mask, length);
    // Fewer than two edges enclose no span, and the rows then keep the number for no cell.
    if (n > 0 && cells > 0)
        ds_bin_times(values, index.data(), n, admitted.mask, admitted.length, cutoffs.constData(), m);
    if (labels) {
        DSDateFormatter formatter;
        // Starts at 1 because label i - 1 covers the span from edge i - 1 to edge i; 4 edges give
        // 3 labels.
        for (qint64 i = 1; i < m; ++i)
            *labels << ds_time_span_label(&formatter, covariate->isTimeOfDay(), cutoffs[i - 1], cutoffs[i]);
    }
    return cells;
}

qint64 DSCovariateCellularPainter::populateIndexForTextCovariate(std::vector<int32_t> &index, QStringList *labels,
                                                                 DSTextColumn *covariate,
                                                                 const QList<qint64> &cutoffs,
                                                                 const QList<DSRange> &ranges, const uint8_t *mask,
                                                                 qint64 length)
{
    const qint64 cells = ranges.size();
    // Has to lie above both the cells and the groups that the cutoffs can produce. With 3 ranges
    // and 1 cutoff the groups are 0 and 1, and rows left out get 2, which would pass for the third
    // cell; they are moved to 3.
    const int32_t none = cellNumber(std::max<qint64>(cells, cutoffs.size() + 1));
    resetIndex(index, covariate, none);
    const int32_t *positions = nullptr;
    qint64 entries = 0;
    const qint64 n = std::min<qint64>(covariate->getIndexedValues(&positions, &entries), qint64(index.size()));
    // Narrowed to 32 bits to match the positions they are compared with.
    const std::vector<int32_t> cuts(cutoffs.begin(), cutoffs.end());
    const Admitted admitted = nonmissingRows(covariate, mask, length);
    if (n > 0 && positions)
        ds_index_by_int_cutoffs(positions, index.data(), n, admitted.mask, admitted.length, cuts.data(),
                                qint64(cuts.size()));
    // Rows left out get the group past the last cut, which more ranges
    // than groups would turn into a cell.
    for (int32_t &cell : index)
        if (cell > cutoffs.size())
            cell = none;
    if (labels) {
        auto *formatter = ds_object_cast<DSTextFormatter>(covariate->text_formatter());
        // Without a formatter each range still gets an empty label, so the labels stay in step
        // with the cells.
        for (const DSRange &range : ranges)
            *labels << (formatter ? formatter->formatAndTruncateRange(range) : QString());
    }
    return cells;
}

// Draws the title line and then the painter's content into the inner bounds. Without a style, or
// without the title's text style, only the content is drawn.
void DSCovariateCellularPainter::paintCell(const QVariant &object, qint64 index, const QStringList &labels,
                                           DSCovariateCellPainter *painter, DSColumn *column, DSStyle *style,
                                           const DSRect &cellBounds, bool screen, DSGraphicsContext *context)
{
    const QString label = painter->labelForObject(object, index, labels);
    const QString secondary = painter->secondaryLabelForObject(object, column, style);
    const DSRect inner = painter->innerBoundsForCellBounds(cellBounds);
    if (const auto text = style ? style->textStyleForKey(QStringLiteral("CovariateCellTitleTextStyle")) : nullptr) {
        const DSFont &font = text->font();
        const double y = cellBounds.maxY() - 19;
        // The width of the title plus 20 points: 10 to its left and 10 kept clear to its right.
        const double titleRight = ds_text_rect(label, font, DSTextAlignLeft, 10, y).width() + 20;
        // A title too wide for the cell is drawn into a box 20 points narrower than the cell
        // instead of running on as a free line.
        if (titleRight > cellBounds.width())
            ds_draw_text_in_rect(label, 1, DSTextAlignLeft, font, &text->color(), context,
                                 ds_rect_make(10, y - 88, cellBounds.width() - 20, 100));
        else
            ds_draw_text_line(label, DSTextAlignLeft, font, &text->color(), context, 10, y, ds_affine_identity());
        // The secondary label gives way to the title. In a cell whose right edge is at 300, a
        // label 60 wide starts at 230, so it appears only if titleRight is below 230.
        if (!secondary.isNull() && cellBounds.maxX() - 10 - ds_text_width(secondary, font) > titleRight)
            ds_draw_text_line(secondary, DSTextAlignRight, font, &text->color(), context, cellBounds.maxX() - 10, y,
                              ds_affine_identity());
    }
    painter->drawCellForObject(object, column, style, inner, screen, context);
}
