/*
 * Feeds a tree view whose top rows are the listed columns of a table and whose child rows are a
 * column's categories, with a statistic in each cell. reloadData() takes the column list and the
 * row masks from the owning pane. Cells are then read through valueForItem(), which has
 * refreshSummaryForColumn() fill what the column's caches lack, either at once or by a queued job
 * that announces the row when it ends. Edits, deletions and drops change the table first and then
 * have the pane or the document refresh.
 */
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/DSApplication.h"
#include "ui/document/DSColumnFitter.h"

#include "charts/DSMiniChartBuilder.h"
#include "charts/DSStyle.h"
#include "derived/DSNumericRecodeColumn.h"
#include "model/DSColumn.h"
#include "model/DSColumnCondition.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSDate.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSRange.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/DSTextColumnCategory.h"
#include "model/DSTextFormatter.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimeColumnCategory.h"
#include "platform/calendar/DSPlatformDateFormatter.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/sterna/sterna.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDataSourceMimeData.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSDataSourceMimeData.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/panes/ImageAndTextCell.h"
#include "ui/panes/ds_summary_table_columns.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isOneOf(const QString &identifier, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *name) { return identifier == QLatin1String(name); });
}

// Each list names the cells served by one cache of a column, so that missingStatistics() can turn
// a cell's identifier into the group of statistics to compute. A new statistic has to be entered
// in its group's list, or its cell will not ask for the computation it depends on.
const auto k_extremes = {"count", "min", "max", "range"};
const auto k_moments = {"mean", "stddev", "stderr", "confidence-interval"};
const auto k_quantiles = {"median", "lower-quartile", "upper-quartile", "iqr", "mad"};
const auto k_timeStatistics = {"count", "min", "max", "lower-quartile", "median", "upper-quartile"};

// The statistics outline's colour for the placeholder and the missing
// category.
const QColor k_grey = Qt::gray;

QVariant number(double value)
{
    return QVariant(value);
}

QVariant date(double seconds)
{
    // An invalid variant tells the outline that the cell has no value; textColorForItem() greys
    // such a cell.
    return std::isnan(seconds) ? QVariant() : QVariant::fromValue(DSDate::dateWithTimeIntervalSinceReferenceDate(seconds, 0));
}

// The value a category stands for, as a cell shows it in a pair: a number
// for a numeric category, the text (through the column's text formatter)
// for the others.
QVariant valueOfCategory(const DSColumnCategory *category)
{
    if (!category)
        return {};
    // Stays a number rather than text, so that a number formatter can still be applied to it.
    if (const auto *numeric = ds_kind_cast<DSNumericColumnCategory>(category))
        return numeric->value();
    return category->formattedValue();
}

// The key of the category's value in the column's labels and orders; null
// for a category without one.
QCborValue keyOfCategory(const DSColumnCategory *category)
{
    // A double even for a whole value such as 3. That matters where a map holds the integer as its
    // key; recodedCategoryTint() allows for it.
    if (const auto *numeric = ds_kind_cast<DSNumericColumnCategory>(category))
        return QCborValue(numeric->value());
    if (const auto *text = ds_kind_cast<DSTextColumnCategory>(category))
        return QCborValue(text->value());
    if (const auto *time = ds_kind_cast<DSTimeColumnCategory>(category))
        return QCborValue(time->value());
    return {};
}

DSRange multinomialInterval(qint64 count, qint64 total, double confidence)
{
    double bounds[2];
    // The call takes the significance and not the confidence: 0.95 is passed on as 0.05.
    ds_multinomial_confidence_interval(count, total, 1 - confidence, bounds);
    return DSRange(bounds[0], bounds[1]);
}

} // namespace

DSStatsOutlineDelegate::DSStatsOutlineDelegate(DSSummaryViewDelegate *owner)
    : DSStatDocumentOutlineDelegate(owner), m_owner(owner),
      m_charts(std::make_unique<DSMiniChartBuilder>([this] {
          // Evaluated each time the builder asks for its inputs, so charts are drawn under the
          // masks, table and style of that moment and not those at construction.
          refreshStaleMasks();
          return DSMiniChartInputs{active_table(), m_includeMask, m_zoomMask, m_owner->previewStyle()};
      }))
{
}

DSStatsOutlineDelegate::~DSStatsOutlineDelegate()
{
    // Queued jobs hold this pointer, so they are cancelled before the object goes.
    DSStatisticsQueue::cancel(this);
}

DSTable *DSStatsOutlineDelegate::active_table() const
{
    return m_owner->active_table();
}

QLabel *DSStatsOutlineDelegate::number_of_columns_label() const
{
    // Null until the pane's view exists, so callers have to test it.
    return m_owner->summary_view() ? m_owner->outlets().numberOfColumnsLabel : nullptr;
}

void DSStatsOutlineDelegate::attachOutline(QTreeView *outline)
{
    setTable(outline);
    // setModel() gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it; made earlier, it would listen to the wrong object.
    outline->setModel(this);
    const int preview = sectionOfIdentifier(QStringLiteral("preview"));
    outline->setItemDelegateForColumn(preview, new ImageAndTextCell(outline));
    DSColumnFitter::attach(outline, outline->header(), {preview});
    // Its cells show what is computed, and ask for what is not: it paints
    // beside a statistics job.
    DSApplication::markPaintsFromCaches(outline);
    QObject::connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { selectionDidChange(); });
    QObject::connect(outline, &QTreeView::collapsed, this, [this](const QModelIndex &item) { itemWillCollapse(item); });
}

// Rebuilds the rows from the pane's current filter. The column list and the masks are fetched
// before the rows are announced, because the view may ask for cells as soon as it hears of them.
void DSStatsOutlineDelegate::reloadData()
{
    // The formatters are filed under the column's address and carry its settings. Both may be out
    // of date by now, as settings change and an address can be used again.
    m_formatters.clear();
    const qint64 count = m_owner->refreshFilteredColumns();
    m_listedColumns.clear();
    for (qint64 row = 0; row < m_owner->numberOfFilteredColumns(); ++row)
        m_listedColumns.append(m_owner->columnAtFilteredIndex(row));
    // Holding the former mask keeps it alive during the refresh, so the comparison below is
    // between two snapshots that both still exist.
    const DSRowMaskRef before = m_includeMask;
    refreshMasks();
    // Statistics asked for under other rows would be dropped on arrival.
    if (m_includeMask != before) {
        DSStatisticsQueue::cancel(this);
        // Emptied together with the jobs: a column left in the set would be refused a new job by
        // refreshSummaryForColumn().
        m_asked.clear();
    }
    // Hidden before the rows' cells are announced as changed, so that no
    // hidden statistic is computed to fit a column's width; and again after,
    // as a reset shows every column.
    showColumnsOfMask();
    reloadRows();
    showColumnsOfMask();
    if (QLabel *label = number_of_columns_label()) {
        const DSDocumentContext *document = m_owner->document();
        // The document's formatter writes the count; without a document it is written plain. Just
        // a count of 1 takes the singular, so an empty list reads "0 columns".
        const DSPlatformNumberFormatter *decimal = document ? document->decimal_formatter() : nullptr;
        const QString text = decimal ? decimal->stringFromNumber(double(count)) : QString::number(count);
        label->setText(count == 1 ? QStringLiteral("1 column") : QStringLiteral("%1 columns").arg(text));
    }
}

void DSStatsOutlineDelegate::showColumnsOfMask()
{
    QTreeView *outline = table();
    DSTable *owner = active_table();
    if (!outline || !owner)
        return;
    qint64 mask = owner->integerForKey(QStringLiteral("summary_table_column_mask"));
    // A stored 0 would hide every section, so it is read as 7, the three lowest bits. A section is
    // shown when it shares a bit with the mask: under 7, an info.mask of 4 stays visible and one
    // of 8 is hidden.
    if (mask == 0)
        mask = 7;
    // Sections are counted in the order of ds_summary_table_columns(), the same order in which
    // columnIdentifier() and headerData() look them up.
    int section = 0;
    for (const ds_table_column_info_s &info : ds_summary_table_columns())
        outline->setColumnHidden(section++, (mask & info.mask) == 0);
}

void DSStatsOutlineDelegate::refreshMasks()
{
    // Dropped before the test, so that without a document or an active table the outline holds
    // null masks and not those of a former table.
    m_includeMask = m_zoomMask = nullptr;
    DSDocumentContext *document = m_owner->document();
    if (!document || !active_table())
        return;
    m_includeMask = document->getMask();
    m_zoomMask = document->getZoomMask();
}

void DSStatsOutlineDelegate::refreshStaleMasks() const
{
    // Painting (which alone reads the masks between reloads) must not
    // build a mask beside a statistics job: the reload fetched them.
    if (DSStatisticsQueue::isAsynchronous())
        return;
    // The mask held stays readable however the table rebuilds its own, but
    // a row added by the records grid (its Tab past the last record) or a
    // rebuild after a refresh makes the table's mask another snapshot: the
    // outline reads the current one.
    DSDocumentContext *document = m_owner->document();
    // Just the include mask is compared; when it differs, the zoom mask is fetched anew along with
    // it. The const_cast is needed because cells are read through const methods, and the masks act
    // as a cache for them.
    if (document && active_table() && document->getMask() != m_includeMask)
        const_cast<DSStatsOutlineDelegate *>(this)->refreshMasks();
}

const uint8_t *DSStatsOutlineDelegate::temp_include_mask() const
{
    refreshStaleMasks();
    // The bytes belong to the snapshot in m_includeMask. They must not be kept across a reload,
    // which may let that snapshot go, and they have to be read with the length of the same
    // snapshot.
    return ds_mask_data(m_includeMask);
}

qint64 DSStatsOutlineDelegate::temp_include_mask_len() const
{
    refreshStaleMasks();
    return ds_mask_length(m_includeMask);
}

const uint8_t *DSStatsOutlineDelegate::temp_zoom_mask() const
{
    refreshStaleMasks();
    return ds_mask_data(m_zoomMask);
}

qint64 DSStatsOutlineDelegate::temp_zoom_mask_len() const
{
    refreshStaleMasks();
    return ds_mask_length(m_zoomMask);
}

int DSStatsOutlineDelegate::rowOfColumn(const DSColumn *column) const
{
    if (!column)
        return -1;
    // The column's place in the pane's list is its row unless rows changed
    // since the last announcement; a row shows its column only where the
    // pane lists it now.
    const qint64 position = m_owner->filteredIndexOfColumnIndex(column->index());
    // The pane's position is used when the row there was announced for this very column; otherwise
    // the announced rows are searched. The last test then rejects a row whose column the pane no
    // longer lists there, so -1 means that the column is not shown.
    const int row = itemOfTopLevelRow(int(position)) == column ? int(position) : rowOfTopLevelItem(column);
    return row >= 0 && columnOfItem(index(row, 0)) == column ? row : -1;
}

QModelIndex DSStatsOutlineDelegate::itemOfColumn(const DSColumn *column) const
{
    const int row = rowOfColumn(column);
    return row < 0 ? QModelIndex() : index(row, 0);
}

QModelIndex DSStatsOutlineDelegate::itemOfCategory(const DSColumn *column, qint64 nonemptyIndex) const
{
    const QModelIndex parent = itemOfColumn(column);
    // The child row is the category's place among the non-empty ones and not its index(): if two
    // categories before it are empty, the one with index 4 sits in row 2.
    return parent.isValid() ? index(int(nonemptyIndex), 0, parent) : QModelIndex();
}

bool DSStatsOutlineDelegate::isColumnExpandable(const DSColumn *column)
{
    // An indicator column can be opened and a time column cannot, whatever treat_as_categories()
    // says about either. Other columns open when they are treated as categories.
    if (ds_kind_cast<DSIndicatorColumn>(column))
        return true;
    if (!column || ds_kind_cast<DSTimeColumn>(column))
        return false;
    return column->treat_as_categories();
}

DSColumn *DSStatsOutlineDelegate::columnOfItem(const QModelIndex &item) const
{
    if (!item.isValid())
        return nullptr;
    // Only columns are listed.
    const int row = topLevelRowOfItem(item);
    // The row carries a pointer from the time it was announced, and liveItem() holds it against
    // what the pane lists now. The result may be null, so callers test it. For a category row the
    // answer is the column it belongs to.
    return liveItem(itemOfTopLevelRow(row), m_owner->columnAtFilteredIndex(row), m_listedColumns);
}

QList<const void *> DSStatsOutlineDelegate::topLevelItemsNow() const
{
    // This is the list that reloadData() gathered and that columnOfItem() checks against, so the
    // announced rows and the look-up of their columns share one source.
    return QList<const void *>(m_listedColumns.cbegin(), m_listedColumns.cend());
}

QList<const void *> DSStatsOutlineDelegate::childrenNow(const void *item) const
{
    // The number of child rows has to be known here, so a missing summary is computed on the spot,
    // even where the statistics queue is asynchronous. That is why this takes summaryOfColumn()
    // and not cachedSummaryOf().
    DSColumn *column = liveItem(item, m_owner->columnAtFilteredIndex(rowOfTopLevelItem(item)), m_listedColumns);
    return isColumnExpandable(column) ? keysOfCategories(*summaryOfColumn(column)) : QList<const void *>();
}

std::shared_ptr<DSColumnCategory> DSStatsOutlineDelegate::categoryOfItem(const QModelIndex &item) const
{
    // An internalId() of 0 marks a column's row and any other value a category's row; the rest of
    // the code tells the two apart by the same test.
    if (!item.isValid() || item.internalId() == 0)
        return nullptr;
    DSColumn *column = columnOfItem(item);
    const auto summary = column ? cachedSummaryOf(column) : nullptr;
    return summary ? categoryOfChild(*summary, keyOfChild(item), item.row()) : nullptr;
}

std::shared_ptr<DSColumnSummary> DSStatsOutlineDelegate::cachedSummaryOf(DSColumn *column) const
{
    // The outline paints from what is computed: a summary the cells need is
    // asked for by refreshSummaryForColumn().
    return DSStatisticsQueue::isAsynchronous() ? column->temp_summary() : summaryOfColumn(column);
}

std::shared_ptr<DSColumnSummary> DSStatsOutlineDelegate::summaryOfColumn(DSColumn *column) const
{
    // The summary is kept on the column, so later callers get the same object until the column
    // drops it.
    if (!column->temp_summary()) {
        refreshStaleMasks();
        const DSTable *owner = column->table();
        // The summary takes a significance: a confidence level of 0.95 becomes 0.05. A column
        // without a table has no level to offer and passes NAN.
        const double significance = owner ? 1 - owner->confidence_level() : NAN;
        column->setTemp_summary(column->summaryForMask(ds_mask_data(m_includeMask), ds_mask_length(m_includeMask), significance));
    }
    return column->temp_summary();
}

int DSStatsOutlineDelegate::rowCount(const QModelIndex &parent) const
{
    return announcedRowCount(parent);
}

int DSStatsOutlineDelegate::columnCount(const QModelIndex &) const
{
    return int(ds_summary_table_columns().size());
}

bool DSStatsOutlineDelegate::hasChildren(const QModelIndex &parent) const
{
    // Answered without making a summary: painting the open indicators of
    // many rows must not count each column's categories.
    if (!parent.isValid())
        return rowCount() > 0;
    // A count that was already announced decides. Before that, an expandable column is taken to
    // have children, so that it can be opened and its categories counted then. Child rows hang on
    // column 0 of a column's row; category rows have none.
    if (const std::optional<int> count = announcedChildCount(parent))
        return *count > 0;
    return parent.internalId() == 0 && parent.column() == 0 && isColumnExpandable(columnOfItem(parent));
}

QString DSStatsOutlineDelegate::columnIdentifier(int section) const
{
    const auto columns = ds_summary_table_columns();
    // A section outside the list gives an empty string, which matches none of the identifiers
    // tested below.
    return section >= 0 && size_t(section) < columns.size() ? QString::fromLatin1(columns[size_t(section)].identifier)
                                                            : QString();
}

QVariant DSStatsOutlineDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto columns = ds_summary_table_columns();
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns.size())
        return {};
    return QString::fromUtf8(columns[size_t(section)].title);
}

void DSStatsOutlineDelegate::reloadPreview(DSColumn *column)
{
    // The chart may arrive after its column was filtered out; there is no item then, and nothing
    // to repaint.
    if (const QModelIndex item = itemOfColumn(column); item.isValid()) {
        const QModelIndex cell = item.siblingAtColumn(sectionOfIdentifier(QStringLiteral("preview")));
        Q_EMIT dataChanged(cell, cell);
    }
}

DSStatsOutlineDelegate::ColumnStatistics DSStatsOutlineDelegate::missingStatistics(DSColumn *column,
                                                                                  const QString &identifier) const
{
    // Works out what a cell needs without computing it. A count below 0 marks a cache as not
    // filled yet; a filled cache over no rows holds 0 and is not asked for again.
    ColumnStatistics plan;
    if (ds_kind_cast<DSIndicatorColumn>(column)) {
        plan.indicator = column->temp_stats_minmax().count < 0;
    } else if (auto *numeric = ds_kind_cast<DSNumericColumn>(column)) {
        struct Group {
            std::initializer_list<const char *> identifiers;
            uint64_t options;
            bool missing;
        };
        // The moments of a numeric column treated as categories are never reported missing,
        // because valueForItem() leaves its mean and deviation cells empty and the pass would be
        // wasted.
        const Group groups[] = {
            {k_extremes, ds_stats_extremes, numeric->temp_stats_minmax().count < 0},
            {k_moments, ds_stats_moments, !numeric->treat_as_categories() && numeric->temp_stats_moments().count < 0},
            {k_quantiles, ds_stats_quartiles, numeric->temp_stats_quantiles().count < 0},
        };
        // The asking cell has to lack its own group before anything is planned. If the median is
        // asked for, the mean is on show and both caches are empty, the plan carries
        // ds_stats_quartiles and ds_stats_moments together. If the quantiles are there already, a
        // request for the median plans nothing, even though the moments are missing.
        const bool asked = std::any_of(std::begin(groups), std::end(groups),
                                       [&](const Group &g) { return g.missing && isOneOf(identifier, g.identifiers); });
        // One pass over the values serves every group the column lacks that
        // the outline shows: each group on its own passed over them again
        // (and the extremes' pass sums the moments anyway). The numbers are
        // the same.
        if (asked)
            for (const Group &g : groups)
                if (g.missing && (isOneOf(identifier, g.identifiers) || showsAnyOf(g.identifiers)))
                    plan.numericOptions |= g.options;
    } else if (auto *time = ds_kind_cast<DSTimeColumn>(column)) {
        plan.time = isOneOf(identifier, k_timeStatistics) && time->temp_time_stats().count < 0;
    }
    // Wanted whichever cell asks: for a column treated as categories the range and quartile pairs
    // come from the summary, and for an indicator the confidence interval does.
    plan.summary = (ds_kind_cast<DSIndicatorColumn>(column) || column->treat_as_categories()) && !column->temp_summary();
    return plan;
}

void DSStatsOutlineDelegate::computeStatistics(ColumnStatistics &plan, DSColumn *column, const uint8_t *mask,
                                               qint64 length)
{
    // Results go into the plan, and the column's temp_ caches are not set here. A queued job can
    // therefore run this while cells are painted from those caches, and storeStatistics() moves
    // the results over later. The casts below fit the column because missingStatistics() set each
    // flag after the same kind test.
    if (plan.indicator)
        plan.indicatorStats = ds_kind_cast<DSIndicatorColumn>(column)->calculateStatsWithMask(mask, length);
    if (plan.numericOptions)
        plan.numeric = ds_kind_cast<DSNumericColumn>(column)->calculateStatsWithMask(mask, length, plan.numericOptions);
    if (plan.time)
        plan.timeStats = ds_kind_cast<DSTimeColumn>(column)->calculateStatsForMask(mask, length, ds_time_stats_all);
    if (plan.summary) {
        const DSTable *owner = column->table();
        plan.summaryValue = column->summaryForMask(mask, length, owner ? 1 - owner->confidence_level() : NAN);
    }
}

void DSStatsOutlineDelegate::storeStatistics(DSColumn *column, const ColumnStatistics &done)
{
    // Only into empty caches: what is there was computed under the same
    // statistics of the column.
    if (done.indicator && column->temp_stats_minmax().count < 0) {
        // One pass over an indicator yields a single record that serves the extremes, the moments
        // and the quantiles, so it goes into each of the three caches that is still empty.
        column->setTemp_stats_minmax(done.indicatorStats);
        if (column->temp_stats_moments().count < 0)
            column->setTemp_stats_moments(done.indicatorStats);
        if (column->temp_stats_quantiles().count < 0)
            column->setTemp_stats_quantiles(done.indicatorStats);
    }
    // The record holds the groups that were asked for and no promise about the rest. Each cache is
    // therefore filled under its own option bit; without that test a group could be marked as
    // computed when it was not.
    if ((done.numericOptions & ds_stats_extremes) && column->temp_stats_minmax().count < 0)
        column->setTemp_stats_minmax(done.numeric);
    if ((done.numericOptions & ds_stats_moments) && column->temp_stats_moments().count < 0)
        column->setTemp_stats_moments(done.numeric);
    if ((done.numericOptions & ds_stats_quartiles) && column->temp_stats_quantiles().count < 0)
        column->setTemp_stats_quantiles(done.numeric);
    if (auto *time = ds_kind_cast<DSTimeColumn>(column); time && done.time && time->temp_time_stats().count < 0)
        time->setTemp_time_stats(done.timeStats);
    if (done.summary && !column->temp_summary())
        column->setTemp_summary(done.summaryValue);
}

void DSStatsOutlineDelegate::refreshSummaryForColumn(DSColumn *column, const QString &identifier)
{
    // Sees to it that the caches hold what the cell needs, or will hold it. Without an
    // asynchronous queue the values are there on return. With one, the caller goes on with what
    // exists, and the row is announced again when the job has stored its result.
    refreshStaleMasks();
    ColumnStatistics plan = missingStatistics(column, identifier);
    if (plan.empty())
        return;
    // Held for as long as the statistics read it.
    const DSRowMaskRef snapshot = m_includeMask;
    if (!DSStatisticsQueue::isAsynchronous()) {
        computeStatistics(plan, column, ds_mask_data(snapshot), ds_mask_length(snapshot));
        storeStatistics(column, plan);
        return;
    }
    // One job a column at a time; it computes what the cells asked for by
    // then.
    if (m_asked.contains(column))
        return;
    m_asked.insert(column);
    // The version and the mask snapshot record what the result is computed under. Both are
    // compared again before anything is stored.
    const quint64 version = column->statisticsVersion();
    // The outer function computes on its own copy of the plan, which is why it is mutable, and
    // returns a second function that stores. m_asked, the column's caches and the model's signals
    // are touched just in that second one.
    DSStatisticsQueue::submit(this, [this, column, plan, snapshot, version]() mutable {
        computeStatistics(plan, column, ds_mask_data(snapshot), ds_mask_length(snapshot));
        // remove() has to be the first test. It frees the column for another job even when this
        // result is dropped, and a column no longer in the set is not dereferenced for its
        // version.
        return [this, column, plan, snapshot, version] {
            // A column purged or destroyed meanwhile, or a list under
            // another row mask, asks again when painted.
            if (!m_asked.remove(column) || column->statisticsVersion() != version || snapshot != m_includeMask)
                return;
            storeStatistics(column, plan);
            // The whole row is announced because one job may have filled several of its cells. A
            // cell whose group was not part of this plan asks for it when it is painted again.
            if (const QModelIndex item = itemOfColumn(column); item.isValid())
                Q_EMIT dataChanged(item, item.siblingAtColumn(columnCount() - 1));
        };
    });
}

bool DSStatsOutlineDelegate::showsAnyOf(std::initializer_list<const char *> identifiers) const
{
    const QTreeView *outline = table();
    // Without a view nothing counts as shown, and the plan is limited to the group of the asking
    // cell.
    if (!outline)
        return false;
    int section = 0;
    for (const ds_table_column_info_s &info : ds_summary_table_columns()) {
        if (!outline->isColumnHidden(section) && isOneOf(QString::fromLatin1(info.identifier), identifiers))
            return true;
        ++section;
    }
    return false;
}

QVariant DSStatsOutlineDelegate::valueForNumericOrIndicatorColumn(DSColumn *column, const QString &identifier)
{
    // Reads the caches and computes nothing, so refreshSummaryForColumn() has to be called first,
    // as valueForItem() does.
    const ds_stats_s extremes = column->temp_stats_minmax();
    const ds_stats_s moments = column->temp_stats_moments();
    const ds_stats_s quantiles = column->temp_stats_quantiles();
    // A column without a table has no confidence level to ask for, so 95 % is assumed.
    const double confidence = column->table() ? column->table()->confidence_level() : 0.95;
    const double standardError = ds_standard_deviation(moments.count, moments.var_unbiased);
    if (identifier == QLatin1String("count"))
        return qlonglong(extremes.count);
    if (identifier == QLatin1String("min"))
        return number(extremes.min);
    if (identifier == QLatin1String("max"))
        return number(extremes.max);
    if (identifier == QLatin1String("lower-quartile"))
        return number(quantiles.q1);
    if (identifier == QLatin1String("median"))
        return number(quantiles.med);
    if (identifier == QLatin1String("upper-quartile"))
        return number(quantiles.q3);
    if (identifier == QLatin1String("mean"))
        return number(moments.avg);
    if (identifier == QLatin1String("stddev"))
        return number(std::sqrt(moments.var_unbiased));
    if (identifier == QLatin1String("stderr"))
        return number(standardError);
    if (identifier == QLatin1String("confidence-interval")) {
        // An indicator's interval is that of a proportion: the count of the category at index 1
        // among the non-missing rows. The cell stays empty while no summary is cached.
        if (ds_kind_cast<DSIndicatorColumn>(column)) {
            const auto &summary = column->temp_summary();
            const auto category = summary ? summary->categoryAtIndex(1) : nullptr;
            if (!category)
                return {};
            return QVariant::fromValue(multinomialInterval(category->count(), summary->nonmissing_count(), confidence));
        }
        double bounds[2];
        // An interval about the mean from the t distribution, with one degree of freedom fewer
        // than there are values: ten values give nine.
        ds_confidence_interval_t(moments.avg, standardError, confidence, NAN, moments.count - 1, bounds);
        return QVariant::fromValue(DSRange(bounds[0], bounds[1]));
    }
    if (identifier == QLatin1String("range"))
        return number(extremes.max - extremes.min);
    // Quartiles of 2 and 5 give 3 here. A column treated as categories, unless it is an indicator,
    // gets the pair 2 and 5 from valueForItem() instead.
    if (identifier == QLatin1String("iqr"))
        return number(quantiles.q3 - quantiles.q1);
    if (identifier == QLatin1String("mad"))
        return number(quantiles.mad);
    return {};
}

QVariant DSStatsOutlineDelegate::valueForTimeColumn(DSColumn *column, const QString &identifier)
{
    const auto *time = ds_kind_cast<DSTimeColumn>(column);
    if (!time)
        return {};
    // The record must have been stored before this is read. With a count of 100 that includes 4
    // missing rows, the count cell shows 96.
    const ds_time_stats_s &stats = time->temp_time_stats();
    // The time record counts the missing rows too; the cell counts rows with
    // a value, as it does for every other kind.
    if (identifier == QLatin1String("count"))
        return qlonglong(stats.count - stats.missing_count);
    // The record keeps seconds from the reference date. date() turns them into a date and a NaN
    // into an empty value, so that the cell shows its placeholder.
    if (identifier == QLatin1String("min"))
        return date(stats.min_start);
    if (identifier == QLatin1String("max"))
        return date(stats.max_start);
    if (identifier == QLatin1String("lower-quartile"))
        return date(stats.q1_start);
    if (identifier == QLatin1String("median"))
        return date(stats.med_start);
    if (identifier == QLatin1String("upper-quartile"))
        return date(stats.q3_start);
    return {};
}

QVariant DSStatsOutlineDelegate::valueForCategoryColumn(DSColumn *column, const QString &identifier)
{
    // The cells are empty until a summary has been stored. Median and quartiles are categories
    // here and not numbers, so a text column can show them too.
    const auto &summary = column->temp_summary();
    if (!summary)
        return {};
    if (identifier == QLatin1String("count"))
        return qlonglong(summary->nonmissing_count());
    if (identifier == QLatin1String("min"))
        return valueOfCategory(summary->first_category().get());
    if (identifier == QLatin1String("max"))
        return valueOfCategory(summary->last_category().get());
    if (identifier == QLatin1String("lower-quartile"))
        return valueOfCategory(summary->q1_category().get());
    if (identifier == QLatin1String("median"))
        return valueOfCategory(summary->median_category().get());
    if (identifier == QLatin1String("upper-quartile"))
        return valueOfCategory(summary->q3_category().get());
    return {};
}

QString DSStatsOutlineDelegate::checkIfCategory(const DSColumnCategory *first, const DSColumnCategory *second)
{
    // Compared by index and not by address, so that two objects standing for the same category
    // still match. A null on either side gives no tick.
    return first && second && first->index() == second->index() ? QStringLiteral("✓") : QStringLiteral("");
}

QVariant DSStatsOutlineDelegate::valueForCategory(const std::shared_ptr<DSColumnCategory> &category,
                                                 const QString &identifier)
{
    // Category rows share the headings of column rows but give them another sense: "mean" shows a
    // proportion, while min, max, median and the quartiles show a tick on the category that holds
    // that place.
    DSColumn *column = category->column();
    const auto summary = column ? cachedSummaryOf(column) : nullptr;
    const double confidence = column && column->table() ? column->table()->confidence_level() : 0.95;
    if (identifier == QLatin1String("name")) {
        // Line breaks are taken out before the column's formatter sees the text, because a row has
        // a single line.
        if (const auto *text = ds_kind_cast<DSTextColumnCategory>(category.get())) {
            auto *formatter = column ? dynamic_cast<DSTextFormatter *>(column->text_formatter()) : nullptr;
            const QString value = text->valueWithoutNewlines();
            return formatter ? formatter->formatString(value) : value;
        }
        if (const auto *numeric = ds_kind_cast<DSNumericColumnCategory>(category.get())) {
            // NaN is the value of a numeric column's missing category. It is tested before the
            // formatter is fetched, so that it shows as a word and not as a formatted number.
            if (std::isnan(numeric->value()))
                return QStringLiteral("Missing");
            const DSPlatformNumberFormatter *formatter = columnFormatter(column, {}, nullptr);
            return formatter ? formatter->stringFromNumber(numeric->value()) : QString::number(numeric->value());
        }
        return category->formattedValue();
    }
    if (identifier == QLatin1String("title"))
        return category->label().isNull() ? QStringLiteral("") : category->label();
    if (identifier == QLatin1String("preview")) {
        if (category->is_missing() || !summary)
            return {};
        // Drawn at the first request and kept on the category, so that repainting the row does not
        // draw it again. The missing category has no chart.
        if (!category->temp_image())
            category->setTemp_image(m_charts->imageForSummary(summary.get(), category.get(), m_owner->previewStyle()));
        return category->temp_image() ? QVariant(*category->temp_image()) : QVariant();
    }
    // The missing category takes its share from proportion() and the others from
    // proportion_of_nonmissing(). The bases differ, so shares in one column need not add up to 1;
    // shouldParenthesizeNumber() sets the missing one apart.
    if (identifier == QLatin1String("mean"))
        return number(category->is_missing() ? category->proportion() : category->proportion_of_nonmissing());
    if (identifier == QLatin1String("count"))
        return qlonglong(category->count());
    if (!summary)
        return {};
    if (identifier == QLatin1String("min"))
        return checkIfCategory(summary->first_category().get(), category.get());
    if (identifier == QLatin1String("lower-quartile"))
        return checkIfCategory(summary->q1_category().get(), category.get());
    if (identifier == QLatin1String("median"))
        return checkIfCategory(summary->median_category().get(), category.get());
    if (identifier == QLatin1String("upper-quartile"))
        return checkIfCategory(summary->q3_category().get(), category.get());
    if (identifier == QLatin1String("max"))
        return checkIfCategory(summary->last_category().get(), category.get());
    // A category with 3 of 6 non-missing rows passes 3 and 6, so missing rows have no influence on
    // the interval.
    if (identifier == QLatin1String("confidence-interval") && !category->is_missing())
        return QVariant::fromValue(multinomialInterval(category->count(), summary->nonmissing_count(), confidence));
    return {};
}

QVariant DSStatsOutlineDelegate::valueForItem(const QModelIndex &item, const QString &identifier) const
{
    // An invalid result means that the cell has no value and shows its placeholder. The method is
    // const for the view's sake, yet reading a cell is what reveals a missing statistic, so it may
    // compute or queue one through this pointer.
    auto *self = const_cast<DSStatsOutlineDelegate *>(this);
    if (const auto category = categoryOfItem(item))
        return self->valueForCategory(category, identifier);
    DSColumn *column = columnOfItem(item);
    if (!column)
        return {};
    if (identifier == QLatin1String("name"))
        return column->name();
    if (identifier == QLatin1String("title"))
        return column->title();
    if (identifier == QLatin1String("preview")) {
        // Asks for a current chart and leaves a callback that repaints this one cell. Until a new
        // image is there the column's last one is shown, so the preview does not go blank on a
        // change.
        self->m_charts->refreshImageForColumn(column, table(), [self, column] { self->reloadPreview(column); });
        const auto &image = column->temp_image() ? column->temp_image() : column->last_image();
        return image ? QVariant(*image) : QVariant();
    }
    const bool numeric = ds_kind_cast<DSNumericColumn>(column) || ds_kind_cast<DSIndicatorColumn>(column);
    const bool time = ds_kind_cast<DSTimeColumn>(column);
    // A column that is neither numeric nor time and is not treated as categories has no
    // statistics, so nothing is computed for it.
    if (!numeric && !time && !column->treat_as_categories())
        return {};
    self->refreshSummaryForColumn(column, identifier);
    // Categories have no difference to show, so range and iqr become pairs. With a first category
    // of 1 and a last of 5 the range cell holds the pair 1 and 5, where a plain numeric column
    // would show 4.
    if (column->treat_as_categories() && !ds_kind_cast<DSIndicatorColumn>(column)) {
        const auto &summary = column->temp_summary();
        if (summary && identifier == QLatin1String("range") && summary->first_category() && summary->last_category())
            return QVariant::fromValue(DSRange(valueOfCategory(summary->first_category().get()),
                                               valueOfCategory(summary->last_category().get())));
        if (summary && identifier == QLatin1String("iqr") && summary->q1_category() && summary->q3_category())
            return QVariant::fromValue(DSRange(valueOfCategory(summary->q1_category().get()),
                                               valueOfCategory(summary->q3_category().get())));
    }
    // A numeric column treated as categories keeps its count, extremes, median and quartiles; the
    // other cells stay empty. Range and iqr get this far when no pair could be made above, and are
    // then empty as well.
    if (numeric) {
        if (column->treat_as_categories() && !ds_kind_cast<DSIndicatorColumn>(column)
            && !isOneOf(identifier, {"count", "min", "max", "lower-quartile", "median", "upper-quartile"}))
            return {};
        return valueForNumericOrIndicatorColumn(column, identifier);
    }
    if (time)
        return valueForTimeColumn(column, identifier);
    return valueForCategoryColumn(column, identifier);
}

QVariant DSStatsOutlineDelegate::placeholderValueForItem(const QModelIndex &, const QString &identifier) const
{
    // An empty preview stays blank, since a dash would stand where a chart is expected.
    return identifier == QLatin1String("preview") ? QVariant() : QVariant(QStringLiteral("-"));
}

QColor DSStatsOutlineDelegate::textColorForItem(const QModelIndex &item, const QString &identifier,
                                                DSStyle *style) const
{
    // Tested first, because the missing category does have values and would otherwise be drawn in
    // the ordinary colour.
    if (const auto category = categoryOfItem(item); category && category->is_missing())
        return k_grey;
    // Asks for the value again to learn whether the cell shows its placeholder. Previews are left
    // out, as they have no text to colour.
    if (identifier != QLatin1String("preview") && !valueForItem(item, identifier).isValid())
        return k_grey;
    return DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
}

QColor DSStatsOutlineDelegate::backgroundColorForItem(const QModelIndex &item, const QString &identifier,
                                                      DSStyle *style) const
{
    DSTable *owner = active_table();
    DSColumn *active = owner ? owner->active_column() : nullptr;
    // Just the name cells are tinted, to show how each row relates to the active column, so there
    // is no tint without one.
    if (identifier != QLatin1String("name") || !active || !style)
        return {};
    if (const auto category = categoryOfItem(item))
        return recodedCategoryTint(active, category.get());
    const QString key = highlightKeyForColumn(active, columnOfItem(item), table() && table()->isExpanded(item));
    return key.isEmpty() ? QColor() : style->NSColorForKey(key);
}

QString DSStatsOutlineDelegate::highlightKeyForColumn(DSColumn *active, const DSColumn *column, bool expanded) const
{
    if (!column)
        return {};
    // The second argument is true while a category is chosen and this row is open, which is when
    // the category rows beneath can carry a tint of their own. The caller has already made sure
    // that there is an active table.
    return active->highlightKeyForInput(column, active_table()->active_column_category() && expanded);
}

QColor DSStatsOutlineDelegate::recodedCategoryTint(DSColumn *active, const DSColumnCategory *category) const
{
    // Tints those categories of the recode column's input that are mapped to the chosen category.
    // If the mapping turns 3 into 1 and the chosen category has the value 1, the input's row for 3
    // takes the chosen category's hue.
    auto *recode = ds_definition_cast<DSNumericRecodeColumn>(active);
    const auto chosen = active_table()->active_column_category();
    if (!recode || !chosen || category->column() != recode->input())
        return {};
    QCborValue key = keyOfCategory(category);
    // CBOR keeps the integer 3 and the double 3.0 apart as keys, and keyOfCategory() yields the
    // double. A whole number that the mapping does not hold as a double is therefore looked up as
    // an integer.
    if (key.isDouble() && DSNumericColumn::isWhole(key.toDouble()) && !recode->value_mapping().contains(key))
        key = QCborValue(qint64(key.toDouble()));
    const QCborValue code = recode->value_mapping().value(key);
    const auto *target = ds_kind_cast<DSNumericColumnCategory>(chosen.get());
    if (!target || code.isUndefined() || code.isNull() || code.toDouble() != target->value())
        return {};
    // The hue tells the categories apart; saturation and lightness are the same for all of them.
    return QColor::fromHslF(float(chosen->hue()), 0.86f, 0.7f);
}

bool DSStatsOutlineDelegate::shouldBoldfaceItem(const QModelIndex &item, const QString &identifier) const
{
    if (!isOneOf(identifier, {"name", "title"}) || categoryOfItem(item))
        return false;
    // Bold marks the column of frequency weights. The cast gives null for any other kind of table,
    // and nothing is bold there. The const_cast merely allows the accessor to be called.
    const auto *data = dynamic_cast<DSDataTable *>(active_table());
    DSColumn *column = columnOfItem(item);
    return data && column && const_cast<DSDataTable *>(data)->frequency_weights_column() == column;
}

bool DSStatsOutlineDelegate::shouldItalicizeItem(const QModelIndex &item, const QString &identifier) const
{
    if (identifier != QLatin1String("name") || categoryOfItem(item))
        return false;
    DSColumn *column = columnOfItem(item);
    // Italics mark a column that has join conditions.
    return column && !column->sortedJoinConditions().isEmpty();
}

int DSStatsOutlineDelegate::minimumSignificantDigits(const QModelIndex &, const QString &identifier) const
{
    // Deviations only: a mean that is 0 in truth comes out of the sums as a
    // speck such as 1e-18, which its formatter rightly shows as 0.
    return isOneOf(identifier, {"stddev", "stderr", "mad"}) ? 2 : 0;
}

const DSPlatformNumberFormatter *DSStatsOutlineDelegate::columnFormatter(DSColumn *column, const QString &key,
                                                                         DSStyle *style) const
{
    // The key joins the column's address with the style key, because one column needs several
    // formatters at once: its own digits for the minimum, other digits for the mean.
    const QString cacheKey = QStringLiteral("%1/%2").arg(quintptr(column)).arg(key);
    if (const auto found = m_formatters.constFind(cacheKey); found != m_formatters.constEnd())
        return found->get();
    std::shared_ptr<DSPlatformNumberFormatter> formatter = column->NSNumberFormatter();
    // The column decides the notation and the style just the number of fraction digits. Without a
    // style or a key the column's own digits stay.
    if (const DSPlatformNumberFormatter *digits = style && !key.isEmpty() ? style->numberFormatterForKey(key) : nullptr) {
        formatter->setMinimumFractionDigits(digits->minimumFractionDigits());
        formatter->setMaximumFractionDigits(digits->maximumFractionDigits());
    }
    m_formatters.insert(cacheKey, formatter);
    // m_formatters owns the object, so the pointer is good until reloadData() empties the cache
    // and must not be kept longer.
    return formatter.get();
}

const DSPlatformNumberFormatter *DSStatsOutlineDelegate::numberFormatterForItem(const QModelIndex &item,
                                                                               const QString &identifier,
                                                                               DSStyle *style) const
{
    DSColumn *column = columnOfItem(item);
    // On a category row "mean" and the interval are proportions. They take a formatter from the
    // style and not the column's, which is meant for the column's own values.
    if (categoryOfItem(item)) {
        if (style && isOneOf(identifier, {"mean", "confidence-interval"}))
            if (const auto *formatter = style->numberFormatterForKey(QStringLiteral("SummaryStandardErrorFormatter")))
                return formatter;
        return DSStatDocumentOutlineDelegate::numberFormatterForItem(item, identifier, style);
    }
    const bool indicator = ds_kind_cast<DSIndicatorColumn>(column);
    if (column && (ds_kind_cast<DSNumericColumn>(column) || indicator)) {
        // These cells show values of the column itself, so its own format applies even when it is
        // treated as categories.
        if (isOneOf(identifier, {"min", "max", "lower-quartile", "median", "upper-quartile"}))
            return columnFormatter(column, {}, style);
        // Range and iqr of a column treated as categories are pairs of categories, and its mean
        // and deviations are empty, so such a column goes on to the base class. An indicator keeps
        // its mean and deviations.
        if (indicator || !column->treat_as_categories()) {
            if (isOneOf(identifier, {"range", "iqr"}))
                return columnFormatter(column, {}, style);
            if (isOneOf(identifier, {"mean", "confidence-interval"}))
                return columnFormatter(column, QStringLiteral("SummaryMeanFormatter"), style);
            if (isOneOf(identifier, {"mad", "stddev"}))
                return columnFormatter(column, QStringLiteral("SummaryStandardDeviationFormatter"), style);
            if (identifier == QLatin1String("stderr"))
                return columnFormatter(column, QStringLiteral("SummaryStandardErrorFormatter"), style);
        }
    }
    return DSStatDocumentOutlineDelegate::numberFormatterForItem(item, identifier, style);
}

std::shared_ptr<DSPlatformDateFormatter> DSStatsOutlineDelegate::dateFormatterForItem(const QModelIndex &item,
                                                                                     const QString &,
                                                                                     DSStyle *) const
{
    auto *time = ds_kind_cast<DSTimeColumn>(columnOfItem(item));
    // The formatter depends on the smallest interval among the values, so it is right once the
    // time statistics are stored. For any other kind of column there is none.
    return time ? time->formatterForInterval(time->temp_time_stats().min_interval) : nullptr;
}

bool DSStatsOutlineDelegate::shouldParenthesizeNumber(double, const QModelIndex &item, const QString &identifier) const
{
    // Two figures are set in brackets: the share of the missing category, which has another base
    // than the shares around it, and a column's standard deviation.
    if (const auto category = categoryOfItem(item))
        return category->is_missing() && identifier == QLatin1String("mean");
    return identifier == QLatin1String("stddev");
}

QVariant DSStatsOutlineDelegate::data(const QModelIndex &index, int role) const
{
    // The editor starts from the bare value as text, without the placeholder or the formatting
    // that the display has. itemOfCell() first leads from the clicked cell to the item of its row.
    if (role == Qt::EditRole && index.isValid())
        return valueForItem(itemOfCell(index), columnIdentifier(index.column())).toString();
    if (role == Qt::TextAlignmentRole && index.isValid())
        return isOneOf(columnIdentifier(index.column()), {"name", "title"})
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return DSStatDocumentOutlineDelegate::data(index, role);
}

void DSStatsOutlineDelegate::selectColumns(const QList<DSColumn *> &columns, bool extend)
{
    QTreeView *outline = table();
    if (!outline)
        return;
    // The rows are gathered and applied in one select() call, so that selectionDidChange() does
    // not run for each column in turn. Columns that the filter hides have no item and are skipped.
    QItemSelection rows;
    for (DSColumn *column : columns)
        if (const QModelIndex item = itemOfColumn(column); item.isValid())
            rows.select(item, item.siblingAtColumn(columnCount() - 1));
    outline->selectionModel()->select(rows, extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

void DSStatsOutlineDelegate::selectRowsOfSelection(const DSColumnSelection *selection)
{
    QTreeView *outline = table();
    if (!outline)
        return;
    QItemSelection rows;
    auto add = [&](const QModelIndex &item) {
        if (item.isValid())
            rows.select(item, item.siblingAtColumn(columnCount() - 1));
    };
    for (qsizetype i = 0; i < selection->count(); ++i) {
        DSColumn *column = selection->columnAtIndex(i);
        const QModelIndex item = itemOfColumn(column);
        const auto categories = selection->categoriesAtIndex(i);
        // A column without chosen categories, or one that cannot be opened, is selected by its own
        // row; otherwise its category rows stand for it. add() ignores a column that is not
        // listed.
        if (categories.isEmpty() || !item.isValid() || !isColumnExpandable(column)) {
            add(item);
            continue;
        }
        // Opened before its category rows are looked up, so that those rows are on show when they
        // are selected.
        outline->expand(item);
        const auto summary = summaryOfColumn(column);
        // Matched by index(), because the stored categories may come from an earlier summary. The
        // row is the listed category's nonempty_index(), so a category that has become empty finds
        // no match and is left out.
        for (const auto &category : categories)
            for (const auto &listed : summary->nonempty_categories())
                if (listed->index() == category->index())
                    add(index(int(listed->nonempty_index()), 0, item));
    }
    outline->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void DSStatsOutlineDelegate::updateFilter(const QString &text)
{
    DSTable *owner = active_table();
    if (!owner)
        return;
    // The text is kept on the table, where the refresh finds it. The item of the active column is
    // looked up after the refresh, because the rows have been rebuilt by then and an earlier index
    // would be stale.
    owner->column_filter_summary = text;
    m_owner->refreshView(nullptr);
    if (const QModelIndex item = itemOfColumn(owner->active_column()); item.isValid() && table())
        table()->scrollTo(item);
}

void DSStatsOutlineDelegate::selectionDidChange()
{
    DSTable *owner = active_table();
    QTreeView *outline = table();
    // During a refresh the rows are set from the table's selection. Writing changes back at that
    // point would clear the very selection they are taken from.
    if (m_owner->is_refreshing() || !owner || !outline)
        return;
    QModelIndexList rows = itemsOfCells(outline->selectionModel()->selectedIndexes());
    DSColumnSelection *selection = owner->column_selection();
    selection->removeAllColumns();
    for (const QModelIndex &row : rows) {
        // A category row adds its category and a column row the column, so the selection remembers
        // which of the two was chosen.
        if (const auto category = categoryOfItem(row))
            selection->addCategory(category);
        else if (DSColumn *column = columnOfItem(row))
            selection->addColumn(column);
    }
    m_owner->refreshSummaryViewNoTable(outline);
    m_owner->columnSelectionDidChange(outline);
    // The tint of a name depends on the active column, so rows whose own selection did not change
    // need painting again too.
    outline->viewport()->update();
    if (DSDocumentContext *document = m_owner->document())
        document->updateSidebar();
}

void DSStatsOutlineDelegate::itemWillCollapse(const QModelIndex &item)
{
    DSTable *owner = active_table();
    // Closing the active column's row hides its categories, so their choice is dropped with them.
    // Closing another column's row leaves the selection alone.
    if (owner && columnOfItem(item) == owner->active_column() && item.internalId() == 0)
        owner->column_selection()->removeAllCategories();
}

bool DSStatsOutlineDelegate::tutorialRuns() const
{
    DSDocumentContext *document = m_owner->document();
    return document && document->isTutorialRunning();
}

bool DSStatsOutlineDelegate::shouldEditItem(const QModelIndex &item, const QString &identifier) const
{
    if (tutorialRuns())
        return false;
    // Titles can be edited on both kinds of row. Names can be edited on column rows alone, because
    // a category's name is its value in the data.
    if (identifier == QLatin1String("title"))
        return true;
    return identifier == QLatin1String("name") && item.internalId() == 0;
}

Qt::ItemFlags DSStatsOutlineDelegate::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space outside the rows. It has to accept drops so that
    // columns can be put between top-level rows or after the last one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // Column rows take drops of categories between their own category rows;
    // a drop onto a row is placed by placeDrop().
    flags |= Qt::ItemIsDropEnabled;
    if (shouldEditItem(itemOfCell(index), columnIdentifier(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DSStatsOutlineDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const QModelIndex item = itemOfCell(index);
    const QString identifier = columnIdentifier(index.column());
    // Tested again, because setData() can be called without a look at flags(). An unknown section
    // has no identifier and is refused here as well.
    if (!shouldEditItem(item, identifier))
        return false;
    DSColumn *column = columnOfItem(item);
    if (!column)
        return false;
    // The view is still committing the edit: a reset now would take the
    // editor from under it (and the focus out of the outline), so the pane
    // refreshes a turn of the event loop later, before an edit that moves on
    // (editLater, queued after this) starts.
    QTimer::singleShot(0, this, [this, outline = QPointer<QTreeView>(table())] { m_owner->refreshView(outline); });
    if (const auto category = categoryOfItem(item))
        setCategoryLabel(column, category, value.toString());
    else
        setColumnValue(column, identifier, value.toString());
    return true;
}

void DSStatsOutlineDelegate::setColumnValue(DSColumn *column, const QString &identifier, const QString &text)
{
    DSDocumentContext *document = m_owner->document();
    DSTable *owner = column->table();
    if (identifier == QLatin1String("name")) {
        column->setName(text);
        if (auto *records = document ? document->paneOf<DSRecordsViewDelegate>() : nullptr)
            records->rebuildRecordsTable();
    } else {
        column->setTitle(text);
        // Return moves on in table order and stops at the last column: of six columns, index 4
        // leads to 5, and 5 leads nowhere. Editing goes on just where the next title is still
        // empty, so a title already written is not opened.
        DSColumn *next = owner && m_textMovement == k_returnTextMovement && column->index() < owner->columns().size() - 1
                             ? owner->columnAtIndex(column->index() + 1)
                             : nullptr;
        if (next && next->title().isEmpty()) {
            // The selection moves at once, while the editor opens later. The -1 stands for the
            // column's own row. If the filter hides the next column, editLater() finds no item and
            // stops there.
            owner->column_selection()->resetWithColumn(next);
            editLater(next, -1, identifier);
        }
    }
    if (document)
        document->refreshFiltersWithButtons(nullptr);
}

void DSStatsOutlineDelegate::setCategoryLabel(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                              const QString &text)
{
    // The label is filed under the category's value and not its position, so it stays with the
    // value when the order changes.
    column->setCategoryLabel(text, keyOfCategory(category.get()));
    const auto summary = summaryOfColumn(column);
    const qint64 last = summary->numberOfNonEmptyCategories() - 1;
    const qint64 place = category->nonempty_index();
    if (m_textMovement == k_returnTextMovement) {
        DSTable *owner = column->table();
        // At the last category, say place 3 of four, or when the column is no longer listed, the
        // selection returns to the column. Otherwise the next category is selected and edited,
        // provided that it has no label yet.
        if (rowOfColumn(column) < 0 || place >= last) {
            if (owner)
                owner->column_selection()->resetWithColumn(column);
            if (QTreeView *outline = table(); outline && rowOfColumn(column) >= 0)
                outline->scrollTo(itemOfColumn(column));
        } else if (const auto next = summary->categoryAtNonEmptyIndex(place + 1); next->label().isEmpty() && owner) {
            owner->column_selection()->resetWithColumn(column);
            owner->column_selection()->addCategory(next);
            editLater(column, place + 1, QStringLiteral("title"));
        }
    }
    // Comes last because the summary and the places used above describe the state before the
    // change. The next reader gets a summary that knows the new label.
    column->purgeStats();
}

void DSStatsOutlineDelegate::editLater(DSColumn *column, qint64 nonemptyIndex, const QString &identifier)
{
    // The outline finishes closing the editor of the edit being stored
    // first; the pane's refresh has reset the rows by then.
    QPointer<QTreeView> outline = table();
    QTimer::singleShot(0, this, [this, outline, column, nonemptyIndex, identifier] {
        // Much may have happened since this was queued. contains() compares addresses and does not
        // read the column, so a column deleted in the meantime is not touched.
        DSTable *owner = active_table();
        if (!outline || !owner || !owner->columns().contains(column))
            return;
        // Looked up now and not captured with the rest, since the refresh in between has replaced
        // the rows and their indexes.
        const QModelIndex item = nonemptyIndex < 0 ? itemOfColumn(column) : itemOfCategory(column, nonemptyIndex);
        if (!item.isValid())
            return;
        const QModelIndex cell = item.siblingAtColumn(sectionOfIdentifier(identifier));
        outline->setCurrentIndex(cell);
        outline->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        outline->edit(cell);
    });
}

void DSStatsOutlineDelegate::deleteSelectedColumns()
{
    DSDocumentContext *document = m_owner->document();
    QTreeView *outline = table();
    if (!document || !outline)
        return;
    if (tutorialRuns()) {
        document->beep();
        return;
    }
    // Gathered before anything is deleted, because the indexes of the view mean nothing once the
    // rows have changed. Selected category rows are passed over.
    QList<DSColumn *> columns;
    for (const QModelIndex &item : itemsOfCells(outline->selectionModel()->selectedIndexes()))
        if (item.internalId() == 0)
            if (DSColumn *column = columnOfItem(item))
                columns.append(column);
    if (columns.isEmpty())
        return;
    // Read before the deletion as well. The pane is told the former index of a single column; for
    // several there is no one place, and it gets -1.
    const qint64 formerIndex = columns.size() == 1 ? columns.first()->index() : -1;
    if (DSTable *table = document->active_table())
        table->deleteColumns(columns);
    // The store finishes the deletion before the pane, the records grid and the filters look at
    // the columns again, so none of them meets a column that is half gone.
    document->managedObjectContext()->processPendingChanges();
    m_owner->didDeleteColumnAtIndex(formerIndex);
    if (auto *records = document->paneOf<DSRecordsViewDelegate>())
        records->rebuildRecordsTable();
    document->refreshFiltersWithButtons(nullptr);
    m_owner->refreshView(outline);
}

QStringList DSStatsOutlineDelegate::mimeTypes() const
{
    return {QString::fromLatin1(k_columnsType), QString::fromLatin1(k_categoriesType)};
}

Qt::DropActions DSStatsOutlineDelegate::supportedDragActions() const
{
    // A copy, so that the view never takes the dragged rows out itself and
    // a drop onto a dragged row is still ours to place.
    return Qt::CopyAction;
}

Qt::DropActions DSStatsOutlineDelegate::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QMimeData *DSStatsOutlineDelegate::mimeData(const QModelIndexList &indexes) const
{
    const QModelIndexList items = itemsOfCells(indexes);
    if (items.isEmpty())
        return nullptr;
    // The first item settles whether columns or categories are dragged, and the others have to
    // agree. The text joins its parts with a dash: columns 3 and 5 give "3-5", categories 0 and 1
    // of column 2 give "2:0-2:1". A null result keeps the drag from starting.
    const bool categories = items.first().internalId() != 0;
    QStringList parts;
    for (const QModelIndex &item : items) {
        // Columns and categories do not mix, nor do categories of two columns.
        if ((item.internalId() != 0) != categories || (categories && item.internalId() != items.first().internalId()))
            return nullptr;
        DSColumn *column = columnOfItem(item);
        if (!column)
            return nullptr;
        if (!categories) {
            parts.append(QString::number(column->index()));
            continue;
        }
        const auto category = categoryOfItem(item);
        if (!category || !column->categoriesCanBeReordered())
            return nullptr;
        parts.append(QStringLiteral("%1:%2").arg(column->index()).arg(category->index()));
    }
    // The object remembers where the drag began; canDropMimeData() asks for that and refuses drags
    // from elsewhere, whose indexes would mean other columns.
    auto *data = new DSDataSourceMimeData(this);
    data->setData(QString::fromLatin1(categories ? k_categoriesType : k_columnsType),
                  parts.join(QLatin1Char('-')).toUtf8());
    return data;
}

DSStatsOutlineDelegate::Drop DSStatsOutlineDelegate::placeDrop(int row, const QModelIndex &parent) const
{
    // Qt reports a drop onto a row as row -1 with that row as the parent. Such a drop is turned
    // into a place between rows here; one that is already between rows, or outside them, passes
    // unchanged. On a category row it goes before that category.
    if (row >= 0 || !parent.isValid())
        return {row, parent};
    const QModelIndex item = parent.siblingAtColumn(0);
    if (item.internalId() != 0)
        return {item.row(), item.parent()};
    // Onto a column row: before it in its upper half or while it is open,
    // else after it.
    QTreeView *outline = table();
    bool before = true;
    if (outline && !outline->isExpanded(item)) {
        // Half the row's height is added to the drop point. In a row 20 high, a drop at 5 lands on
        // 15, still inside, and goes before the row; a drop at 15 lands on 35, outside it, and
        // goes after.
        const QRect rect = outline->visualRect(item);
        const QModelIndex lower = outline->indexAt(m_dropPoint + QPoint(0, rect.height() / 2));
        before = lower.siblingAtColumn(0) == item;
    }
    return {before ? item.row() : item.row() + 1, QModelIndex()};
}

qint64 DSStatsOutlineDelegate::tablePositionOfListedPosition(int position) const
{
    DSTable *owner = active_table();
    if (!owner)
        return -1;
    // If a search lists the table's columns 2, 5 and 9, position 1 means table position 5.
    // Position 3, being past the list, means the end of the whole table and not the place after
    // column 9.
    if (position < 0 || position >= m_owner->numberOfFilteredColumns())
        return owner->columns().size();
    return m_owner->columnIndexAtFilteredIndex(position);
}

bool DSStatsOutlineDelegate::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                            const QModelIndex &parent) const
{
    if (!DSDataSourceMimeData::isFrom(data, this))
        return false;
    const Drop drop = placeDrop(row, parent);
    // Columns can go between top-level rows and nowhere else, so a place inside a column's row is
    // refused.
    if (data->hasFormat(QString::fromLatin1(k_columnsType)))
        return !drop.parent.isValid();
    if (!data->hasFormat(QString::fromLatin1(k_categoriesType)))
        return false;
    DSColumn *column = drop.parent.isValid() && drop.parent.internalId() == 0 ? columnOfItem(drop.parent) : nullptr;
    if (!column)
        return false;
    const QStringList pairs = QString::fromUtf8(data->data(QString::fromLatin1(k_categoriesType))).split(QLatin1Char('-'));
    // Each pair has to name the column it is dropped into, so categories cannot move to another
    // column. Over column 2, "2:0" passes and "3:0" does not. Both halves must be numbers, which
    // dropCategories() counts on when it reads them without a check.
    for (const QString &pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char(':'));
        bool ownerOk = false, categoryOk = false;
        if (parts.size() != 2 || parts[0].toLongLong(&ownerOk) != column->index() || !ownerOk)
            return false;
        parts[1].toLongLong(&categoryOk);
        if (!categoryOk)
            return false;
    }
    return true;
}

bool DSStatsOutlineDelegate::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                         const QModelIndex &parent)
{
    // Checked once more, so that the text is well formed and the place fits its kind before either
    // is taken apart.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const Drop drop = placeDrop(row, parent);
    // A drop below the last row comes without a row: the end of the list.
    const int position = drop.row < 0 ? rowCount(drop.parent) : drop.row;
    // A place at the top level means columns, because canDropMimeData() lets categories through
    // just inside a column's row.
    if (!drop.parent.isValid())
        dropColumns(QString::fromUtf8(data->data(QString::fromLatin1(k_columnsType))), position);
    else
        dropCategories(QString::fromUtf8(data->data(QString::fromLatin1(k_categoriesType))),
                       columnOfItem(drop.parent), position);
    // No rows are moved in the model. The table has its new order by now, and the refresh below
    // reloads the rows from it.
    m_isDragging = false;
    DSDocumentContext *document = m_owner->document();
    if (auto *records = document ? document->paneOf<DSRecordsViewDelegate>() : nullptr)
        records->rebuildRecordsTable();
    if (document)
        document->refreshView(nullptr);
    return true;
}

void DSStatsOutlineDelegate::dropColumns(const QString &text, int position)
{
    DSTable *owner = active_table();
    if (!owner)
        return;
    // Listed positions and the dragged columns' table indexes meet here, in
    // table positions, so a drop under a search lands where it is shown.
    const qint64 target = tablePositionOfListedPosition(position);
    QList<DSColumn *> kept;
    qint64 before = 0;
    // Takes the dragged columns out, then puts them back together. With A B C D E, dragging 1 and
    // 3 to target 4 takes out B and D, both of which stood before the target, and leaves A C E.
    // They go in at 4 - 2 = 2 and at 3, which gives A C B D E.
    for (const QString &part : text.split(QLatin1Char('-'))) {
        bool ok = false;
        const qint64 f = part.toLongLong(&ok);
        if (!ok || f < 0)
            continue;
        if (f < target)
            ++before;
        // A dragged column that already stands at the target stays there, and the others are put
        // in before it.
        if (f == target)
            continue;
        // Each removal moves the later columns up by one, so the number already taken is
        // subtracted: after column 1 has gone, column 3 is found at 2. This counts on the indexes
        // coming in ascending order.
        if (DSColumn *column = owner->removeColumnFromIndex(f - kept.size()))
            kept.append(column);
    }
    // The target has moved up by the number of columns taken from before it, and i keeps the
    // dragged columns in their order.
    for (qsizetype i = 0; i < kept.size(); ++i)
        owner->insertColumn(kept[i], target - before + i);
}

void DSStatsOutlineDelegate::dropCategories(const QString &text, DSColumn *column, int position)
{
    if (!column)
        return;
    const auto summary = summaryOfColumn(column);
    // Holds the index() of each dragged category, which may differ from its row; position, by
    // contrast, counts rows.
    QList<qint64> dragged;
    for (const QString &pair : text.split(QLatin1Char('-'))) {
        const QStringList parts = pair.split(QLatin1Char(':'));
        if (parts.size() == 2 && parts[0].toLongLong() == column->index())
            dragged.append(parts[1].toLongLong());
    }
    QCborArray order;
    auto appendDragged = [&] {
        for (qint64 i : dragged)
            if (const auto category = summary->categoryAtIndex(i))
                order.append(keyOfCategory(category.get()));
    };
    const qsizetype n = summary->numberOfNonEmptyCategories();
    // Walks the rows in their old order and puts the dragged values in when it reaches the drop
    // place. With a b c d and a dropped at position 3, a is skipped, b and c follow, then a goes
    // in before d: b c a d. Each dragged value is skipped at its old place, so it does not appear
    // twice.
    for (qsizetype i = 0; i < n; ++i) {
        if (i == position)
            appendDragged();
        const auto category = summary->categoryAtNonEmptyIndex(i);
        if (!dragged.contains(category->index()))
            order.append(keyOfCategory(category.get()));
    }
    // A drop after the last row is not reached by the loop, so the dragged values are added at the
    // end.
    if (position >= n)
        appendDragged();
    column->setOrdered_values(order);
    // The cached summary still has the old order, so it is dropped for the refresh to build a new
    // one.
    column->purgeStats();
}
