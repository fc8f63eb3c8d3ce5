/*
 * Serves the covariate outline as an item model: columns at the top level, the categories of
 * expandable ones beneath, with their statistics against the active column. A cell being painted
 * looks for its numbers among the known ones and, if they are absent, asks the statistics queue
 * and shows nothing for now; the result is later kept and the row announced as changed. Known
 * results, outstanding requests and an epoch counter are shared by these steps and are reset
 * together when the mask, the store or its objects change. In the other direction, clicks on check
 * boxes change the table's covariate set, and the outline's selection is written to its covariate
 * selection.
 */
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/DSApplication.h"
#include "ui/document/DSColumnFitter.h"

#include "charts/DSStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/sterna/sterna.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QHeaderView>
#include <QEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTreeView>

#include <cmath>

namespace {

ds_corr_s noCovariateCorrelation()
{
    // The count stays 0 from the initialisation while the numbers become NaN. Callers test the
    // correlation for NaN to learn that a pair has none, so a plain zeroed record would pass for a
    // real correlation of 0.
    ds_corr_s record{};
    record.correlation = record.covariance = record.p_value = record.r_squared = record.z_score = NAN;
    return record;
}

// The style's formatter of each statistic column.
const char *covariateFormatterKey(const QString &identifier)
{
    if (identifier == QLatin1String("correlation"))
        return "CovariateCorrelationFormatter";
    if (identifier == QLatin1String("covariance"))
        return "CovariateCovarianceFormatter";
    if (identifier == QLatin1String("r-squared"))
        return "CovariateRSquaredFormatter";
    if (identifier == QLatin1String("p-value"))
        return "CovariatePValueFormatter";
    // Null also marks a column that shows no statistic; valueForItem() and textColorForItem() rely
    // on this to avoid asking for a computation.
    return nullptr;
}

} // namespace

const QStringList &DSCovariateOutlineDelegate::columnIdentifiers()
{
    // The order is that of the model's sections, and the titles in headerData() follow it by
    // position: a column added or moved here has to be added or moved there too.
    static const QStringList identifiers = {QStringLiteral("enabled"),     QStringLiteral("name"),
                                            QStringLiteral("correlation"), QStringLiteral("r-squared"),
                                            QStringLiteral("covariance"),  QStringLiteral("p-value")};
    return identifiers;
}

DSCovariateOutlineDelegate::DSCovariateOutlineDelegate(DSCovariateViewDelegate *owner)
    : DSStatDocumentOutlineDelegate(owner), m_owner(owner)
{
}

DSCovariateOutlineDelegate::~DSCovariateOutlineDelegate()
{
    // Jobs and the closures they return capture this object as a raw pointer, so what is queued is
    // cancelled before the object goes.
    DSStatisticsQueue::cancel(this);
}

DSTable *DSCovariateOutlineDelegate::active_table() const
{
    return m_owner->active_table();
}

void DSCovariateOutlineDelegate::attachOutline(QTreeView *outline)
{
    setTable(outline);
    outline->setModel(this);
    DSColumnFitter::attach(outline, outline->header());
    // Its cells show what is computed, and ask for what is not: it paints
    // beside a statistics job.
    DSApplication::markPaintsFromCaches(outline);
    // Mouse events of a tree view arrive at its viewport, so the filter for check-box clicks is
    // installed there and not on the outline.
    outline->viewport()->installEventFilter(this);
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel() above.
    QObject::connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { selectionDidChange(); });
}

void DSCovariateOutlineDelegate::reloadData()
{
    // The store is checked first, so numbers that belong to another document's objects are gone
    // before rows are listed and painted.
    followStore();
    m_owner->refreshFilteredColumns();
    // The pane's filtered columns are copied, which lets the lookups below compare the row a view
    // asks about with both the announced list and what the pane lists at that moment.
    m_listedColumns.clear();
    for (qint64 row = 0; row < m_owner->numberOfFilteredColumns(); ++row)
        m_listedColumns.append(m_owner->filteredColumnAtIndex(row));
    // Kept statistics hold for one mask. When it differs they are dropped, and when it is the same
    // they survive the reload and need no new computation.
    const DSRowMaskRef mask = active_table() ? m_owner->getMask() : nullptr;
    if (mask != m_mask) {
        m_mask = mask;
        forgetStatistics();
    } else {
        // What was asked for the rows shown before is asked again when
        // shown.
        DSStatisticsQueue::cancel(this);
        // Cancelled requests have to be forgotten as well: request() returns early for a row still
        // marked as asked, and its cells would stay empty.
        m_asked.clear();
    }
    // Rows are announced last, when the column list and the mask they are built from are both in
    // place.
    reloadRows();
}

// Ties the cached statistics to the store of the current document. The early return for an
// unchanged store also keeps the signals from being connected a second time on each reload.
void DSCovariateOutlineDelegate::followStore()
{
    DSDocumentContext *document = m_owner->document();
    QObject *store = document ? document->managedObjectContext() : nullptr;
    if (store == m_followedStore)
        return;
    if (m_followedStore)
        disconnect(m_followedStore, nullptr, this, nullptr);
    m_followedStore = store;
    forgetStatistics();
    if (auto *context = qobject_cast<DSManagedObjectContext *>(store)) {
        connect(context, &DSManagedObjectContext::objectsDidChange, this, [this] { forgetStatistics(); });
        // The keys of the caches hold raw column pointers. Entries must go before the objects are
        // freed, or a later column at the same address could find the numbers of the old one.
        connect(context, &DSManagedObjectContext::objectsWillBeFreed, this, [this] { forgetStatistics(); });
    }
}

// Cancelling alone does not cover a result already on its way, so the epoch moves on too: one
// requested in epoch 4 and delivered in epoch 5 is discarded by keep().
void DSCovariateOutlineDelegate::forgetStatistics() const
{
    DSStatisticsQueue::cancel(this);
    m_known.clear();
    m_asked.clear();
    ++m_epoch;
}

// For a category's cell this is the column it stands under, since the top-level row is used. The
// announced item and the column the pane lists at that row are both passed on, as they can differ
// once the filter has changed.
DSColumn *DSCovariateOutlineDelegate::columnOfItem(const QModelIndex &item) const
{
    if (!item.isValid())
        return nullptr;
    // Only columns are listed.
    const int row = topLevelRowOfItem(item);
    return liveItem(itemOfTopLevelRow(row), m_owner->filteredColumnAtIndex(row), m_listedColumns);
}

QList<const void *> DSCovariateOutlineDelegate::topLevelItemsNow() const
{
    return QList<const void *>(m_listedColumns.cbegin(), m_listedColumns.cend());
}

QList<const void *> DSCovariateOutlineDelegate::childrenNow(const void *item) const
{
    DSColumn *column = liveItem(item, m_owner->filteredColumnAtIndex(rowOfTopLevelItem(item)), m_listedColumns);
    // Listing the children makes the column's summary if there is none yet. categoryOfItem()
    // depends on this when the queue is asynchronous, because it then reads the stored summary
    // without making one.
    return isColumnExpandable(column) ? keysOfCategories(*summaryOfColumn(column)) : QList<const void *>();
}

DSCovariateOutlineDelegate::Category DSCovariateOutlineDelegate::categoryOfItem(const QModelIndex &item) const
{
    // An internal id of 0 marks a top-level row, which has no category.
    if (!item.isValid() || item.internalId() == 0)
        return nullptr;
    DSColumn *column = columnOfItem(item);
    // The outline paints from what is computed: a summary dropped since
    // the rows were announced is made again by the next reload.
    const auto summary = !column                              ? nullptr
                         : DSStatisticsQueue::isAsynchronous() ? column->temp_summary()
                                                               : summaryOfColumn(column);
    return summary ? categoryOfChild(*summary, keyOfChild(item), item.row()) : nullptr;
}

QModelIndex DSCovariateOutlineDelegate::itemOfColumn(const DSColumn *column) const
{
    if (!column)
        return {};
    // The column's place in the pane's list is its row unless rows changed
    // since the last announcement; a row shows its column only where the
    // pane lists it now.
    const qint64 position = m_owner->filteredIndexOfColumnIndex(column->index());
    // The pane's position is tried first and the announced rows are searched only if another
    // column stands there. The check on the next line refuses a row whose column the pane no
    // longer lists at that place.
    const int row = itemOfTopLevelRow(int(position)) == column ? int(position) : rowOfTopLevelItem(column);
    return row >= 0 && columnOfItem(index(row, 0)) == column ? index(row, 0) : QModelIndex();
}

QModelIndex DSCovariateOutlineDelegate::itemOfCategory(const DSColumnCategory *category) const
{
    const QModelIndex parent = category ? itemOfColumn(category->column()) : QModelIndex();
    if (!parent.isValid() || !isColumnExpandable(category->column()))
        return {};
    const auto summary = summaryOfColumn(category->column());
    // Categories are matched by index and not by pointer, so one taken from an earlier summary
    // still finds its row. The row is the index among the nonempty categories: a category with
    // index 5 and nonempty index 3 is in row 3, and one that is not listed gives an invalid item.
    for (const auto &listed : summary->nonempty_categories())
        if (listed->index() == category->index())
            return index(int(listed->nonempty_index()), 0, parent);
    return {};
}

// Indicator and time columns stay closed even when treated as categories.
bool DSCovariateOutlineDelegate::isColumnExpandable(const DSColumn *column)
{
    return column && column->treat_as_categories() && !ds_kind_cast<DSIndicatorColumn>(column)
           && !ds_kind_cast<DSTimeColumn>(column);
}

// Makes the column's summary on first use and stores it on the column. One already there is
// returned as it stands; the mask and the significance matter just when it is made.
std::shared_ptr<DSColumnSummary> DSCovariateOutlineDelegate::summaryOfColumn(DSColumn *column) const
{
    if (!column->temp_summary()) {
        const DSTable *owner = column->table();
        // The significance is the complement of the table's confidence level: 0.95 gives about
        // 0.05. A column without a table passes NaN.
        const double significance = owner ? 1 - owner->confidence_level() : NAN;
        column->setTemp_summary(column->summaryForMask(ds_mask_data(m_mask), ds_mask_length(m_mask), significance));
    }
    return column->temp_summary();
}

int DSCovariateOutlineDelegate::rowCount(const QModelIndex &parent) const
{
    return announcedRowCount(parent);
}

int DSCovariateOutlineDelegate::columnCount(const QModelIndex &) const
{
    return int(columnIdentifiers().size());
}

bool DSCovariateOutlineDelegate::hasChildren(const QModelIndex &parent) const
{
    // Answered without a summary: painting the open indicators of many rows
    // must not count each column's categories.
    if (!parent.isValid())
        return rowCount() > 0;
    // Children already announced settle the answer. Before that, an expandable column counts as
    // having some, and the real number is found when its children are listed.
    if (const std::optional<int> count = announcedChildCount(parent))
        return *count > 0;
    return parent.internalId() == 0 && parent.column() == 0 && isColumnExpandable(columnOfItem(parent));
}

QString DSCovariateOutlineDelegate::columnIdentifier(int section) const
{
    // A section out of range yields an empty identifier, which matches none of the columns.
    return columnIdentifiers().value(section);
}

QVariant DSCovariateOutlineDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles = {QString(),
                                       QStringLiteral("Name"),
                                       QStringLiteral("Correlation"),
                                       QStringLiteral("R²"),
                                       QStringLiteral("Covariance"),
                                       QStringLiteral("P-value")};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return titles.value(section);
}

// Chooses the calculation by which sides have a category: both correlate category with category,
// one correlates it with the other side's plain column, and none correlates the two columns. Where
// a side without a chosen category is itself treated as categories, there is no single number to
// correlate, and the empty record sends the row to the tests in PValueForColumn().
ds_corr_s DSCovariateOutlineDelegate::CorrelationStructForColumn(DSColumn *column, const Category &category,
                                                                 DSColumn *covariate,
                                                                 const Category &covariateCategory,
                                                                 const uint8_t *mask, qint64 length)
{
    if (!column || !covariate)
        return noCovariateCorrelation();
    if (covariateCategory && category)
        return category->calculateCategoryCorrelation(covariateCategory.get(), mask, length);
    if (covariateCategory) {
        // A time column is turned away here along with the categorical ones; its p-value comes
        // from the time independence test.
        if (ds_kind_cast<DSTimeColumn>(column) || column->treat_as_categories())
            return noCovariateCorrelation();
        return column->calculateCategoryCorrelation(covariateCategory.get(), mask, length);
    }
    if (category) {
        if (covariate->treat_as_categories())
            return noCovariateCorrelation();
        return covariate->calculateCategoryCorrelation(category.get(), mask, length);
    }
    if (column->treat_as_categories() || covariate->treat_as_categories())
        return noCovariateCorrelation();
    // A kind without values (a text column) answers a count of 0 and a
    // covariance of 0, which is no covariance at all.
    const ds_corr_s record = column->calculateCorrelation(covariate, mask, length);
    return record.count > 0 ? record : noCovariateCorrelation();
}

// Chooses the test for rows without a correlation: independence by chi-square for a time column, a
// column treated as categories or an active category, and analysis of variance for a plain numeric
// column against a categorical covariate. Combinations that match no branch, such as two plain
// numeric columns, keep the initial NaN and have no p-value here.
double DSCovariateOutlineDelegate::PValueForColumn(DSColumn *column, const Category &category, DSColumn *covariate,
                                                   const Category &covariateCategory, const uint8_t *mask,
                                                   qint64 length)
{
    if (!column || !covariate)
        return NAN;
    auto *time = ds_kind_cast<DSTimeColumn>(column);
    // The time unit is taken from the summary the column already has; none is made for it, and -1
    // is passed without one.
    const qint64 unit = time && column->temp_summary() ? column->temp_summary()->time_unit() : -1;
    // The statistic is computed first: it writes its degrees of freedom.
    qint64 df = 0;
    double chiSquare = NAN;
    if (covariateCategory) {
        // Two categories have their p-value in the correlation record, so no test is offered for
        // them.
        if (category)
            return NAN;
        if (time)
            chiSquare = time->calculateTimeIndependence(covariate, {covariateCategory}, &df, unit, mask, length);
        else if (column->treat_as_categories())
            chiSquare = column->calculateIndependence(covariate, {covariateCategory}, &df, mask, length);
    } else if (category) {
        // The sides change places here: the covariate is tested against the active column,
        // restricted to the chosen category.
        chiSquare = covariate->calculateIndependence(column, {category}, &df, mask, length);
    } else if (time) {
        chiSquare = time->calculateTimeIndependence(covariate, {}, &df, unit, mask, length);
    } else if (column->treat_as_categories()) {
        chiSquare = column->calculateIndependence(covariate, {}, &df, mask, length);
    } else if (auto *numeric = ds_kind_cast<DSNumericColumn>(column); numeric && covariate->treat_as_categories()) {
        // The F distribution needs two degrees of freedom, both written by the call, so this case
        // returns its own p-value instead of going on to the chi-square below.
        qint64 df1 = 0, df2 = 0;
        const double f = numeric->calculateANOVA(covariate, {}, &df1, &df2, mask, length);
        return std::isnan(f) ? NAN : ds_p_value_f(f, df1, df2);
    }
    return std::isnan(chiSquare) ? NAN : ds_p_value_chi_square(chiSquare, df);
}

double DSCovariateOutlineDelegate::pValueOfRow(const ds_corr_s &record, DSColumn *column, const Category &category,
                                               DSColumn *covariate, const Category &covariateCategory,
                                               const uint8_t *mask, qint64 length)
{
    // A row with a correlation uses the p-value computed with it; a test is run for the others.
    if (!std::isnan(record.correlation))
        return record.p_value;
    return PValueForColumn(column, category, covariate, covariateCategory, mask, length);
}

DSCovariateOutlineDelegate::RowKey DSCovariateOutlineDelegate::RowSides::key() const
{
    // The -1 keeps a column's own row apart from the row of its category with index 0. Both
    // columns are part of the key, so results for another active column can stay in the cache
    // beside these.
    return {active, activeCategory ? activeCategory->index() : -1, covariate,
            covariateCategory ? covariateCategory->index() : -1};
}

// Returns what is known for a row and asks for what is not. An empty result can mean that there is
// nothing to compute or that the answer is still to come; the known flag tells the two apart.
DSCovariateOutlineDelegate::RowStatistics DSCovariateOutlineDelegate::statisticsForItem(const QModelIndex &item,
                                                                                       bool withPValue,
                                                                                       bool *known) const
{
    const RowSides sides = sidesOfItem(item);
    const RowStatistics none{noCovariateCorrelation(), NAN};
    if (known)
        *known = true;
    if (!sides.active || !sides.covariate)
        return none;
    const Known *found = knownOf(sides);
    // An entry kept without its test is enough for a correlation cell but not for the p-value
    // cell, which has to ask again.
    if (!found || (withPValue && !found->hasPValue)) {
        request(item, sides, withPValue);
        // The lookup is repeated because the request may have stored its result before returning,
        // and because an insertion into the hash can invalidate the earlier pointer.
        found = knownOf(sides);
    }
    if (!found || (withPValue && !found->hasPValue)) {
        if (known)
            *known = false;
        return none;
    }
    return found->statistics;
}

// Gathers the two sides of a row: the table's active column and category on one, the column and
// category the row stands for on the other.
DSCovariateOutlineDelegate::RowSides DSCovariateOutlineDelegate::sidesOfItem(const QModelIndex &item) const
{
    DSTable *owner = active_table();
    return {owner ? owner->active_column() : nullptr, owner ? owner->active_column_category() : nullptr,
            columnOfItem(item), categoryOfItem(item)};
}

const DSCovariateOutlineDelegate::Known *DSCovariateOutlineDelegate::knownOf(const RowSides &sides) const
{
    // An entry counts only while both columns still have the statistics versions it was kept with.
    // An outdated one stays in the hash until a new result replaces it or everything is forgotten.
    const auto found = m_known.constFind(sides.key());
    if (found == m_known.cend() || found->activeVersion != sides.active->statisticsVersion()
        || found->covariateVersion != sides.covariate->statisticsVersion())
        return nullptr;
    return &*found;
}

// Submits the computation for a row, together with other shown rows where one pass can serve them.
// Results reach the caches through keep(), under the epoch read here.
void DSCovariateOutlineDelegate::request(const QModelIndex &item, const RowSides &sides, bool withPValue) const
{
    const RowKey key = sides.key();
    // A pending request is enough if it includes the p-value or none is wanted now. If just the
    // correlation was asked for and the p-value cell is painted next, the request goes on.
    if (const auto asked = m_asked.constFind(key); asked != m_asked.cend() && (*asked || !withPValue))
        return;
    const quint64 epoch = m_epoch;
    // The flag is set until this call returns. A result kept meanwhile does not announce a change,
    // since statisticsForItem() reads it straight afterwards, possibly in the middle of painting.
    const QScopedValueRollback<bool> requesting(m_requesting, true);
    auto *self = const_cast<DSCovariateOutlineDelegate *>(this);
    // The mask is held by the job for as long as it reads it.
    const DSRowMaskRef mask = m_mask;
    QList<RowSides> rows = withPValue ? QList<RowSides>() : shownCorrelationRowsFrom(item);
    // One row gains nothing from a shared pass and takes the single path below. The numeric cast
    // inside cannot fail, because shownCorrelationRowsFrom() returns no rows for an active column
    // of another kind.
    if (rows.size() >= 2) {
        // Pearson's r of the rows' plain columns with the plain active
        // column, in one pass; their p-values are their records'.
        auto *active = ds_kind_cast<DSNumericColumn>(sides.active);
        QList<DSColumn *> covariates;
        for (const RowSides &row : rows) {
            // Marked as asked with the p-value, which the records bring along, so the p-value
            // cells of these rows submit no jobs of their own.
            m_asked.insert(row.key(), true);
            covariates.append(row.covariate);
        }
        DSStatisticsQueue::submit(self, [self, active, covariates, rows, mask, epoch] {
            const QList<ds_corr_s> records =
                active->calculateCorrelations(covariates, ds_mask_data(mask), ds_mask_length(mask));
            return [self, rows, records, epoch] {
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    // Records and rows correspond by position. A pair without common values has a
                    // count of 0 and is kept as the empty record with a NaN p-value, so it counts
                    // as answered and is not computed again.
                    const ds_corr_s record = records[i].count > 0 ? records[i] : noCovariateCorrelation();
                    self->keep(rows[i], {record, record.p_value}, true, epoch);
                }
            };
        });
        return;
    }
    // Remembers whether the test was included, which the check at the top of this method reads.
    m_asked.insert(key, withPValue);
    DSStatisticsQueue::submit(self, [self, sides, withPValue, mask, epoch] {
        const uint8_t *bytes = ds_mask_data(mask);
        const qint64 length = ds_mask_length(mask);
        const ds_corr_s record = CorrelationStructForColumn(sides.active, sides.activeCategory, sides.covariate,
                                                            sides.covariateCategory, bytes, length);
        // A correlation's p-value is its record's; a test's only when
        // asked for.
        const bool hasPValue = withPValue || !std::isnan(record.correlation);
        const double p = hasPValue ? pValueOfRow(record, sides.active, sides.activeCategory, sides.covariate,
                                                 sides.covariateCategory, bytes, length)
                                   : NAN;
        // The job itself computes on copies of its inputs and leaves the caches alone; they are
        // written by the returned closure, through keep(). When the test was skipped the p-value
        // is a NaN marked as not known, so it can still be asked for.
        return [self, sides, record, p, hasPValue, epoch] { self->keep(sides, {record, p}, hasPValue, epoch); };
    });
}

QList<DSCovariateOutlineDelegate::RowSides>
DSCovariateOutlineDelegate::shownCorrelationRowsFrom(const QModelIndex &item) const
{
    // Pearson's r of two columns, none treated as categories and no
    // category on either side: the rows from this one to the last one
    // shown (the outline paints from the top) get theirs together.
    DSTable *owner = active_table();
    auto *active = owner ? ds_kind_cast<DSNumericColumn>(owner->active_column()) : nullptr;
    // A category on either side, or an active column treated as categories, rules out the shared
    // pass, and the empty list makes request() handle the row alone.
    if (!active || owner->active_column_category() || active->treat_as_categories() || item.internalId() != 0)
        return {};
    // Without an outline, or when the rows end above the bottom of the viewport and no item is
    // found there, the range reaches to the last row.
    int last = rowCount() - 1;
    if (const QTreeView *outline = table()) {
        const QModelIndex bottom = outline->indexAt(QPoint(0, outline->viewport()->height() - 1));
        // The bottom cell may belong to a category; its column's row is then the last one taken.
        if (bottom.isValid())
            last = topLevelRowOfItem(bottom);
    }
    QList<RowSides> rows;
    for (int row = item.row(); row <= last; ++row) {
        DSColumn *covariate = columnOfItem(index(row, 0));
        if (!covariate || covariate->treat_as_categories())
            continue;
        const RowSides sides{active, nullptr, covariate, nullptr};
        // Rows already answered or asked for are left out. If rows 4 to 9 are shown, 5 is treated
        // as categories and 7 is known, the list holds 4, 6, 8 and 9.
        if (!knownOf(sides) && !m_asked.contains(sides.key()))
            rows.append(sides);
    }
    return rows;
}

// Takes in a finished result: stores it, writes the p-value to the row's object and announces the
// row. It is the one place where m_known gains entries.
void DSCovariateOutlineDelegate::keep(const RowSides &sides, const RowStatistics &statistics, bool hasPValue,
                                      quint64 epoch) const
{
    // A result from before the last forgetStatistics() is dropped before its columns are touched,
    // as they may have been freed since.
    if (epoch != m_epoch)
        return;
    const RowKey key = sides.key();
    // The request is no longer pending even if it brought no p-value, so the p-value cell is free
    // to ask for the test.
    m_asked.remove(key);
    m_known.insert(key, {statistics, hasPValue, sides.active->statisticsVersion(),
                         sides.covariate->statisticsVersion()});
    // The colouring reads the p-value back from the row's object.
    if (hasPValue) {
        if (sides.covariateCategory)
            sides.covariateCategory->setTemp_p_value(statistics.p_value);
        else
            sides.covariate->setTemp_p_value(statistics.p_value);
    }
    if (m_requesting)
        return;
    // The row shows it now, if it is still listed.
    const QModelIndex item = sides.covariateCategory ? itemOfCategory(sides.covariateCategory.get())
                                                     : itemOfColumn(sides.covariate);
    // The whole row is announced, with its text colour, since the p-value also decides how the
    // correlation cells are coloured.
    if (item.isValid())
        Q_EMIT const_cast<DSCovariateOutlineDelegate *>(this)->dataChanged(
            item, item.siblingAtColumn(columnCount() - 1), {Qt::DisplayRole, Qt::ForegroundRole});
}

// Gives the raw value of a cell; numbers are formatted elsewhere. A statistic not computed yet
// comes back as NaN, and asking for it here is what starts its computation.
QVariant DSCovariateOutlineDelegate::valueForItem(const QModelIndex &item, const QString &identifier) const
{
    DSColumn *column = columnOfItem(item);
    if (!column)
        return {};
    const Category category = categoryOfItem(item);
    DSTable *owner = active_table();
    if (identifier == QLatin1String("enabled"))
        return owner && owner->covariateSetContainsColumn(column);
    if (identifier == QLatin1String("name")) {
        if (category)
            return category->longValue();
        const QString title = column->title();
        // A column named "age" with the title "Age in years" reads "age (Age in years)"; without a
        // title the name stands alone.
        return title.isEmpty() ? column->name() : QStringLiteral("%1 (%2)").arg(column->name(), title);
    }
    if (!covariateFormatterKey(identifier))
        return {};
    // Just the p-value column asks for a test. The other statistic cells are content with the
    // correlation, so a hidden p-value column costs no tests for rows that have none.
    const RowStatistics statistics = statisticsForItem(item, identifier == QLatin1String("p-value"));
    if (identifier == QLatin1String("correlation"))
        return statistics.record.correlation;
    if (identifier == QLatin1String("covariance"))
        return statistics.record.covariance;
    if (identifier == QLatin1String("r-squared"))
        return statistics.record.r_squared;
    return statistics.p_value;
}

QVariant DSCovariateOutlineDelegate::placeholderValueForItem(const QModelIndex &, const QString &identifier) const
{
    return identifier == QLatin1String("preview") ? QVariant() : QVariant(QStringLiteral(""));
}

// Decides whether a check box can be used; cells of other columns are enabled throughout. The box
// needs a column's own row, a kind that can enter the covariate set, and a table whose model
// building is unlocked. Text columns qualify once they are treated as categories.
bool DSCovariateOutlineDelegate::isItemEnabled(const QModelIndex &item, const QString &identifier) const
{
    if (identifier != QLatin1String("enabled") || !item.isValid())
        return true;
    DSColumn *column = columnOfItem(item);
    DSTable *owner = active_table();
    if (!column || !owner || item.internalId() != 0)
        return false;
    if (ds_kind_cast<DSTextColumn>(column) && !column->treat_as_categories())
        return false;
    return owner->build_model_unlocked();
}

QColor DSCovariateOutlineDelegate::textColorForItem(const QModelIndex &item, const QString &identifier,
                                                    DSStyle *style) const
{
    const QTreeView *outline = table();
    const bool outlineDisabled = outline && !outline->isEnabled();
    DSTable *owner = active_table();
    if (identifier == QLatin1String("name")) {
        // Missing and empty categories are greyed whatever their statistics are.
        if (const Category category = categoryOfItem(item))
            return category->is_missing() || category->count() == 0 ? QColor(Qt::gray)
                                                                     : DSStatDocumentOutlineDelegate::textColorForItem(
                                                                           item, identifier, style);
        DSColumn *column = columnOfItem(item);
        // While model building is unlocked, a text column not treated as categories is greyed, in
        // line with isItemEnabled(), which refuses its check box.
        if (owner && owner->build_model_unlocked() && ds_kind_cast<DSTextColumn>(column))
            return column->treat_as_categories() ? DSStatDocumentOutlineDelegate::textColorForItem(item, identifier,
                                                                                                    style)
                                                 : QColor(Qt::gray);
        return outlineDisabled ? QColor(Qt::gray) : DSStatDocumentOutlineDelegate::textColorForItem(item, identifier,
                                                                                                    style);
    }
    if (!item.isValid())
        return outlineDisabled ? QColor(Qt::lightGray)
                               : DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
    // Only the statistic cells take the row's significance; a cell that
    // shows nothing needs none (an empty correlation cell never asks for
    // the row's test).
    if (!covariateFormatterKey(identifier))
        return DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
    const bool pValueCell = identifier == QLatin1String("p-value");
    const RowStatistics statistics = statisticsForItem(item, pValueCell);
    // A correlation cell uses the p-value just when there is a correlation to show; otherwise a
    // test result already known for the row would colour an empty cell.
    const double p = pValueCell || !std::isnan(statistics.record.correlation) ? statistics.p_value : NAN;
    // At a confidence level of 0.95 the threshold is about 0.05: a p-value of 0.2 is greyed and
    // one of 0.01 keeps the usual colour. A value equal to the threshold is greyed, while a NaN is
    // not.
    if (!std::isnan(p) && owner && !(p < 1 - owner->confidence_level()))
        return QColor(Qt::lightGray);
    return DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
}

bool DSCovariateOutlineDelegate::shouldFormatNumber(const QModelIndex &, const QString &identifier) const
{
    return identifier != QLatin1String("enabled");
}

const DSPlatformNumberFormatter *DSCovariateOutlineDelegate::numberFormatterForItem(const QModelIndex &item,
                                                                                  const QString &identifier,
                                                                                  DSStyle *style) const
{
    const char *key = covariateFormatterKey(identifier);
    // A style that lacks the formatter falls back on the base class, as do the columns without a
    // key.
    if (key && style)
        if (const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QString::fromLatin1(key)))
            return formatter;
    return DSStatDocumentOutlineDelegate::numberFormatterForItem(item, identifier, style);
}

bool DSCovariateOutlineDelegate::isCheckBoxCell(const QModelIndex &index) const
{
    // Category rows have a cell in this column too, but the internal id of 0 limits the box to the
    // columns' own rows.
    return index.isValid() && index.internalId() == 0 && columnIdentifier(index.column()) == QLatin1String("enabled");
}

QVariant DSCovariateOutlineDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString identifier = columnIdentifier(index.column());
    if (identifier == QLatin1String("enabled")) {
        // The check box is the cell: no text, and none under a category.
        if (role == Qt::CheckStateRole && isCheckBoxCell(index))
            return valueForItem(itemOfCell(index), identifier).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return {};
    }
    if (role == Qt::TextAlignmentRole)
        return identifier == QLatin1String("name") ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return DSStatDocumentOutlineDelegate::data(index, role);
}

// Checks or unchecks a covariate. Both the view and eventFilter() come through here, so the
// conditions for a change are tested here again.
bool DSCovariateOutlineDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !isCheckBoxCell(index) || !isItemEnabled(itemOfCell(index), QStringLiteral("enabled")))
        return false;
    DSTable *owner = active_table();
    DSColumn *column = columnOfItem(index);
    if (!owner || !column)
        return false;
    // Any value other than checked removes the column from the set.
    if (value.toInt() == Qt::Checked)
        owner->addColumnToCovariateSet(column);
    else
        owner->removeColumnFromCovariateSet(column);
    // The cell is announced before the pane is refreshed, so the box shows its new state even if
    // the refresh leaves this row alone.
    dataChanged(index, index, {Qt::CheckStateRole});
    m_owner->refreshView(table());
    // The tutorial's step 31 waits for exactly these three covariates.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() == 31) {
        QStringList names;
        for (const DSColumn *each : owner->sortedCovariateSet())
            names << each->name();
        // Sorting makes the order of checking irrelevant, and comparing whole lists means that a
        // fourth covariate holds the step back as much as a missing one.
        names.sort();
        if (names == QStringList{QStringLiteral("fisherman"), QStringLiteral("material"), QStringLiteral("species")})
            tutorial->stepForward(table());
    }
    return true;
}

Qt::ItemFlags DSCovariateOutlineDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = DSStatDocumentOutlineDelegate::flags(index);
    if (isCheckBoxCell(index)) {
        flags |= Qt::ItemIsUserCheckable;
        // The check box greys as its own cell; the row stays selectable.
        if (!isItemEnabled(itemOfCell(index), QStringLiteral("enabled")))
            flags &= ~Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool DSCovariateOutlineDelegate::shouldSelectItem(const QModelIndex &, int clickedColumn) const
{
    // The tutorial tells when to choose a covariate: from step 23 on.
    if (const DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() < 23)
        return false;
    DSTable *owner = active_table();
    // While model building is unlocked, a click in the check-box column is meant for the box and
    // does not select; when it is locked, that column selects like the others.
    return !owner || !owner->build_model_unlocked() || clickedColumn != sectionOfIdentifier(QStringLiteral("enabled"));
}

// Keeps clicks that must not select away from the tree view. Returning true consumes the event,
// and false lets the view handle it as usual.
bool DSCovariateOutlineDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Only clicks are looked at: the viewport also gets events while the
    // outline is being destroyed, when it is no longer a tree view.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    QTreeView *outline = table();
    if (!outline || watched != outline->viewport())
        return false;
    // The event was sent to the viewport, so its position is already in the coordinates indexAt()
    // expects.
    const QModelIndex cell = outline->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (!cell.isValid() || shouldSelectItem(itemOfCell(cell), cell.column()))
        return false;
    // A press in the check-box column checks or unchecks its column and
    // leaves the selection alone.
    if (type == QEvent::MouseButtonPress && isCheckBoxCell(cell)
        && isItemEnabled(itemOfCell(cell), QStringLiteral("enabled"))) {
        // The toggle happens on the press alone. The release and the double-click event are
        // swallowed without effect, so a double click changes the box once.
        const bool checked = data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
        setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}

// Rebuilds the table's covariate selection from the outline's selected rows, then brings the
// picture and the summary up to date.
void DSCovariateOutlineDelegate::selectionDidChange()
{
    DSTable *owner = active_table();
    QTreeView *outline = table();
    // A refresh of the pane may itself change the outline's selection; writing that back would
    // overwrite the table's selection while it is being shown.
    if (m_owner->is_refreshing() || !owner || !outline)
        return;
    // Read before the selection is cleared, to tell further down whether another covariate has
    // become active.
    DSColumn *previous = owner->active_covariate();
    DSColumnSelection *selection = owner->covariate_selection();
    selection->removeAllColumns();
    // The selection lists cells, several to a row, so they are reduced to row items first. A
    // category row adds its category and a column row the column itself.
    for (const QModelIndex &row : itemsOfCells(outline->selectionModel()->selectedIndexes())) {
        if (const Category category = categoryOfItem(row))
            selection->addCategory(category);
        else if (DSColumn *column = columnOfItem(row))
            selection->addColumn(column, {});
    }
    DSSummaryViewDelegate *summary = m_owner->summary_delegate();
    // The table already has the new selection at this point; what is left out during a summary
    // refresh is the redrawing and the tutorial step.
    if (summary && summary->is_refreshing())
        return;
    m_owner->refreshCovariateScatterplotAndButtons(outline);
    if (summary)
        summary->refreshTheBottomLine(outline);
    // The picture goes back to its top for a newly active covariate. Extending the selection while
    // the same one stays active keeps the scroll position.
    if (DSColumn *active = owner->active_covariate(); active && active != previous)
        m_owner->scrollCovariatePictureToTop();
    // The tutorial's step 23 waits for a covariate to be chosen.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() == 23 && !selection->columns().isEmpty())
        tutorial->stepForward(outline);
}
