/*
 * Turns one filter's groups into table rows. reload() has makeBins() build a complete snapshot,
 * compares its rows with those of the held one, and then either announces changed cells or resets
 * the model. The row count, the texts and the selection helpers read that snapshot, so they agree
 * on what a row number means until the next reload. Labels also ask the slot's current filter for
 * its column and formatter. allowedSelection() stands apart and depends on its arguments alone.
 */
#include "ui/filter/DSFilterTableDelegate.h"

#include "filter/DSTableFilter.h"
#include "model/DSColumnSummary.h"
#include "model/DSDurationFormatter.h"
#include "model/DSTextFormatter.h"
#include "model/ds_filter_exclude_flags.h"
#include "model/ds_row_mask.h"
#include "model/util/ds_labels.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/filter/DSTableFilterViewDelegate.h"

#include <QColor>
#include <QFont>
#include <QTableView>

#include <optional>
#include <span>

DSFilterTableDelegate::DSFilterTableDelegate(DSTableFilterViewDelegate *slot, const QString &identifier)
    : DSStatDocumentTableDelegate(slot), m_slot(slot), m_identifier(identifier)
{
}

std::shared_ptr<DSColumnSummary> DSFilterTableDelegate::summaryForIdentifier(const QString &identifier,
                                                                          DSTableFilter *filter)
{
    if (!filter)
        return nullptr;
    if (identifier == u"year")
        return filter->year_summary;
    if (identifier == u"month")
        return filter->month_summary;
    if (identifier == u"day_of_month")
        return filter->day_of_month_summary;
    if (identifier == u"day_of_week")
        return filter->day_of_week_summary;
    if (identifier == u"hour_of_day")
        return filter->hour_of_day_summary;
    // Only this identifier depends on the grouping: with periods the main table lists the hours of
    // the day instead of the filter's own summary.
    if (identifier == u"filter")
        return filter->grouping() == DSTableFilter::Grouping::Periods ? filter->hour_of_day_summary : filter->summary;
    return nullptr;
}

// Counts, minimum, maximum and resolution are left out of the comparison, since reload() announces
// the cells as changed even when the rows match. Summaries compare by pointer, so a new summary
// object resets the model even if its categories are equal.
bool DSFilterTableDelegate::Bins::hasTheRowsOf(const Bins &other) const
{
    // The kept range's label is made from the cut-offs it was chosen with, not the current ones,
    // so those are compared too.
    const auto keptCut = [](const Bins &bins) {
        return bins.kept && bins.selection ? bins.selection->cutoffs : QList<double>();
    };
    return grouping == other.grouping && rows == other.rows && summary == other.summary && cutoffs == other.cutoffs &&
           ranges == other.ranges && numericBinRows == other.numericBinRows && hasMissing == other.hasMissing &&
           bool(kept) == bool(other.kept) && keptCut(*this) == keptCut(other);
}

void DSFilterTableDelegate::reload()
{
    Bins next = makeBins();
    // A model reset makes views drop their selection and current index, so it is kept for rows
    // that really differ. The new snapshot is in place before the cells are announced, because
    // views read it in response.
    if (next.hasTheRowsOf(m_bins)) {
        m_bins = std::move(next);
        announceCells(m_bins.rows);
        return;
    }
    beginResetModel();
    // rowCount() answers from m_bins, so the swap has to happen between the begin and end of the
    // reset.
    m_bins = std::move(next);
    endResetModel();
}

DSFilterTableDelegate::Bins DSFilterTableDelegate::makeBins() const
{
    Bins bins;
    DSTableFilter *filter = m_slot->tableFilter();
    // Without a filter there are no rows at all, not even the one for all values; the same holds
    // for Grouping::None and for a partition without counts.
    if (!filter)
        return bins;
    switch (filter->grouping()) {
    case Grouping::Periods:
        bins.grouping = Grouping::Periods;
        bins.summary = summaryForIdentifier(m_identifier, filter);
        bins.rows = 1;
        if (bins.summary)
            for (const auto &category : bins.summary->categories())
                bins.rows += category->is_missing() ? 0 : 1;
        break;
    case Grouping::Categories:
        bins.grouping = Grouping::Categories;
        bins.summary = filter->summary;
        bins.rows = 1 + (bins.summary ? int(bins.summary->numberOfNonEmptyCategories()) : 0);
        break;
    case Grouping::NumericBins:
    case Grouping::TextBins:
        makePartitionBins(bins);
        break;
    case Grouping::None:
        break;
    }
    return bins;
}

// Expects the slot to have a filter, which makeBins() has checked. When there are no counts, bins
// stays as it came, with no grouping and no rows.
void DSFilterTableDelegate::makePartitionBins(Bins &bins) const
{
    DSTableFilter *filter = m_slot->tableFilter();
    // The mask stays in a local variable during the count, as binCounts() receives only its data
    // and length.
    const DSRowMaskRef mask = m_slot->maskExcludingSlot(ds_filter_exclude_everything);
    std::optional<DSTableFilter::BinCounts> counts = filter->binCounts(ds_mask_data(mask), ds_mask_length(mask));
    if (!counts)
        return;
    bins.grouping = filter->grouping();
    bins.cutoffs = std::move(counts->cutoffs);
    bins.ranges = std::move(counts->ranges);
    bins.counts = std::move(counts->counts);
    bins.resolution = counts->resolution;
    bins.min = counts->min;
    bins.max = counts->max;
    bins.missingCount = counts->missingCount;
    bins.hasMissing = counts->hasMissing;
    bins.selection = std::move(counts->selection);
    bins.kept = counts->kept;
    // A bin a row, then "Missing" when there is one, then the kept range.
    if (bins.grouping == Grouping::NumericBins)
        bins.numericBinRows = int(bins.counts.size());
    // With cut-offs 10 and 20 there are three bins; with missing values and a kept range that
    // makes 3 + 1 + 1 + 1 = 6 rows: 0 for all, 1 to 3 the bins, 4 Missing, 5 the kept range.
    // keptRangeRow() relies on the kept range being last.
    bins.rows = int(bins.counts.size()) + 1 + (bins.hasMissing ? 1 : 0) + (bins.kept ? 1 : 0);
}

std::set<int> DSFilterTableDelegate::rowsOfBinSelection() const
{
    // The kept range comes first, because no set of bin rows can show it.
    if (m_bins.kept)
        return {keptRangeRow()};
    if (!m_bins.selection)
        return {0};
    return DSTableFilterViewDelegate::rowIndexesForSelection(m_bins.selection->selected);
}

// Call it only when the snapshot has both a kept range and a selection, and the slot still has a
// filter with a column: none of them is checked here.
QString DSFilterTableDelegate::keptRangeLabel(const QString &name) const
{
    const DSTableFilter::BinSelection &chosen = *m_bins.selection;
    const DSTableFilter::BinCounts::KeptRange &kept = *m_bins.kept;
    if (kept.bin < 0)
        return QStringLiteral("Missing");
    DSTableFilter *filter = m_slot->tableFilter();
    const std::unique_ptr<DSDurationFormatter> formatter = filter->column()->NSNumberFormatter();
    // The kept bin's number counts in the cut-offs of the selection, so the label must use these
    // and not m_bins.cutoffs.
    const std::span<const double> cutoffs(chosen.cutoffs.constData(), size_t(chosen.cutoffs.size()));
    const QString range =
        ds_bin_label(kept.bin, cutoffs, name, formatter.get(), m_bins.min, m_bins.max, chosen.resolution);
    return kept.keepsMissing ? range + QStringLiteral(" or Missing") : range;
}

int DSFilterTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_bins.rows;
}

int DSFilterTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

Qt::ItemFlags DSFilterTableDelegate::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString DSFilterTableDelegate::countedText(const QString &label, qint64 count) const
{
    // Only 1 is singular; an empty group reads "(0 records)".
    if (count == 1)
        return label + QStringLiteral(" (1 record)");
    DSDocumentContext *document = m_slot->document();
    const DSPlatformNumberFormatter *formatter = document ? document->decimal_formatter() : nullptr;
    const QString number = formatter ? formatter->stringFromNumber(double(count)) : QString::number(count);
    return label + QStringLiteral(" (%1 records)").arg(number);
}

QString DSFilterTableDelegate::rowText(int row) const
{
    // Row 0 is answered before the filter is looked at, so its text does not depend on a column.
    if (row == 0) {
        if (m_identifier == u"filter")
            return QStringLiteral("All values");
        if (m_identifier == u"month")
            return QStringLiteral("All months");
        if (m_identifier == u"day_of_week")
            return QStringLiteral("All days");
        return QStringLiteral("All");
    }
    DSTableFilter *filter = m_slot->tableFilter();
    DSColumn *column = filter ? filter->column() : nullptr;
    if (!column)
        return {};
    switch (m_bins.grouping) {
    case Grouping::Categories:
    case Grouping::Periods: {
        const auto category = categoryOfRow(row);
        if (!category)
            return {};
        // Only the main table writes counts; the calendar tables show the bare period.
        return m_identifier == u"filter" ? countedText(category->formattedValue(), category->count())
                                         : category->formattedValue();
    }
    case Grouping::NumericBins: {
        const qint64 u = m_bins.cutoffs.size();
        // This test must come before the one for Missing, since the kept row also lies beyond the
        // bins. Without a kept range keptRangeRow() is 0, which cannot match here.
        if (row == keptRangeRow())
            return countedText(keptRangeLabel(column->name()), m_bins.kept->count);
        if (row > u + 1)
            return countedText(QStringLiteral("Missing"), m_bins.missingCount);
        // Bins are listed from the highest down: with two cut-offs, row 1 is bin 2, row 2 is bin 1
        // and row 3 is bin 0.
        const qint64 bin = u - row + 1;
        const std::unique_ptr<DSDurationFormatter> formatter = column->NSNumberFormatter();
        const QString label = ds_bin_label(int32_t(bin), std::span<const double>(m_bins.cutoffs.constData(), size_t(u)),
                                           column->name(), formatter.get(), m_bins.min, m_bins.max, m_bins.resolution);
        return countedText(label, m_bins.counts[size_t(bin)]);
    }
    case Grouping::TextBins: {
        // Text ranges run in stored order, row 1 being range 0, unlike the numeric bins.
        if (row > m_bins.ranges.size())
            return countedText(QStringLiteral("Missing"), m_bins.missingCount);
        auto *formatter = ds_object_cast<DSTextFormatter>(column->text_formatter());
        const DSRange &range = m_bins.ranges[row - 1];
        const QString label = formatter ? formatter->formatAndTruncateRange(range)
                                        : range.firstValue().toString() + u" \u2014 " + range.lastValue().toString();
        return countedText(label, m_bins.counts[size_t(row - 1)]);
    }
    case Grouping::None:
        break;
    }
    return {};
}

QVariant DSFilterTableDelegate::data(const QModelIndex &index, int role) const
{
    // An index from before a reload that shortened the list gets no data.
    if (!index.isValid() || index.row() >= m_bins.rows)
        return {};
    if (role == Qt::DisplayRole)
        return rowText(index.row());
    // The second condition keeps row 0 out, as keptRangeRow() is 0 when nothing is kept.
    if (index.row() == keptRangeRow() && index.row() > 0) {
        // The range the user chose, which none of the bins make since they
        // were cut again: set apart, and said why.
        if (role == Qt::FontRole) {
            QFont font = table() ? table()->font() : QFont();
            font.setItalic(true);
            return font;
        }
        if (role == Qt::ToolTipRole)
            return QStringLiteral("The intervals were cut again and none of them is this range: the filter keeps "
                                  "the range chosen. Choose an interval to replace it.");
    }
    // Bins carry no summary, so an empty bin is not greyed here and its colour is left to the base
    // class.
    if (role == Qt::ForegroundRole && index.row() > 0 && m_bins.summary) {
        const auto category = categoryOfRow(index.row());
        if (category && category->count() == 0)
            return QColor(Qt::lightGray);
        return {};
    }
    return DSStatDocumentTableDelegate::data(index, role);
}

std::shared_ptr<DSColumnCategory> DSFilterTableDelegate::categoryOfRow(int row) const
{
    if (!m_bins.summary || row < 1)
        return nullptr;
    // A column treated as categories lists its non-empty categories; the
    // calendar tables list every period, empty ones grey.
    return m_bins.grouping == Grouping::Periods ? m_bins.summary->categoryAtIndex(row - 1) : m_bins.summary->categoryAtNonEmptyIndex(row - 1);
}

std::set<int> DSFilterTableDelegate::allowedSelection(const std::set<int> &previous, const std::set<int> &proposed,
                                                      int binRows)
{
    if (binRows > 0) {
        // A single row passes whatever it is, including row 0, Missing and the kept range; so does
        // an empty proposal.
        if (proposed.size() <= 1)
            return proposed;
        const int first = *proposed.begin(), last = *proposed.rbegin();
        // The set is ordered and free of duplicates, so its span equals its size only without
        // gaps: {1, 2, 3} gives 3 and 3, {1, 3} gives 3 and 2.
        const bool contiguous = last - first + 1 == int(proposed.size());
        if (contiguous && first > 0 && last <= binRows && (first == 1 || last == binRows))
            return proposed;
        // With five bins, going from {2} to {2, 3} touches neither end, so the added row 3 is
        // selected alone.
        for (int row : proposed)
            if (!previous.count(row))
                return {row};
        // Nothing was added, so a row was taken out of a run: {1, 2, 3} reduced to {1, 3} leaves
        // row 1.
        return {first};
    }
    if (!proposed.count(0) || proposed.size() == 1)
        return proposed;
    // Row 0 and single groups exclude each other, and the newer choice wins: {0} to {0, 3} gives
    // {3}, while {3} to {0, 3} gives {0}.
    if (previous.count(0)) {
        std::set<int> without = proposed;
        without.erase(0);
        return without;
    }
    return {0};
}
