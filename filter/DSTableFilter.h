#pragma once

#include "model/ds_filter_exclude_flags.h"
#include "model/DSColumn.h"
#include "model/DSRange.h"
#include "model/DSRowFilter.h"
#include "model/DSRowMask.h"
#include "platform/store/DSManagedObject.h"

#include <QCborValue>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class DSColumnCategory;
class DSColumnSummary;
class DSNumericColumn;
class DSTableFilterSet;

// One filter of a filter set: the column of its slot (index 0 to 5) and the
// stored selections of that column's values it keeps. A nil selection
// restricts nothing; an empty one keeps no row.
//
// The index sets come from documents: indexes outside a selection's range
// are ignored, never used to read past a table.
class DSTableFilter : public DSManagedObject, public DSRowFilter
{
public:
    using Selection = std::optional<DSIndexSet>;

    qint64 index() const { return integerForKey(QStringLiteral("index")); }
    void setIndex(qint64 index) { setPrimitiveValue(qlonglong(index), QStringLiteral("index")); }
    bool is_enabled() const { return boolForKey(QStringLiteral("is_enabled")); }
    void setIs_enabled(bool on) { setPrimitiveValue(on, QStringLiteral("is_enabled")); }
    DSColumn *column() const;
    void setColumn(DSColumn *column);
    DSTableFilterSet *owner() const;

    // The stored selections by key ("categoryIndexSet", "yearIndexSet",
    // "monthIndexSet", "dayOfMonthIndexSet", "dayOfWeekIndexSet",
    // "hourOfDayIndexSet"); nullopt for nil, and every key reads nullopt
    // while the filter's selection cannot hold (selectionDamage(),
    // setAsideSelectionThatCannotHold(),
    // setAsideTimeSelectionsThatCannotHold()).
    Selection indexSetForKey(const QString &key) const;
    // Writing "categoryIndexSet" forgets the range of selected bins
    // (selectBins() records one). Writing into a selection that reads as
    // none replaces every stored value of it first, as setBinBounds() does:
    // the filter pane showed none of them.
    void setIndexSet(const Selection &set, const QString &key);
    Selection categoryIndexSet() const { return indexSetForKey(QStringLiteral("categoryIndexSet")); }
    Selection yearIndexSet() const { return indexSetForKey(QStringLiteral("yearIndexSet")); }
    Selection monthIndexSet() const { return indexSetForKey(QStringLiteral("monthIndexSet")); }
    Selection dayOfMonthIndexSet() const { return indexSetForKey(QStringLiteral("dayOfMonthIndexSet")); }
    Selection dayOfWeekIndexSet() const { return indexSetForKey(QStringLiteral("dayOfWeekIndexSet")); }
    Selection hourOfDayIndexSet() const { return indexSetForKey(QStringLiteral("hourOfDayIndexSet")); }

    // Whether clearUnmatchingBitsFromMask() may clear a bit: the column and
    // the selections decide, not is_enabled (a disabled filter with
    // selections still asks for a mask it leaves whole). excluded: this
    // filter's slot is the one a leave-one-out mask leaves out, flags then
    // naming the date components skipped.
    bool willClearBits(bool excluded, uint32_t flags) const override;
    // Its column's DSColumn::dataVersion() (0 without one).
    uint64_t valuesVersion() const override;
    // Clears in mask (length bytes, one bit a record) every record that
    // fails this filter; never sets a bit. Records past the column's or the
    // mask's end are left alone. Nothing is kept between calls.
    void clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const override;
    // The categories a column treated as categories keeps (numbers or
    // texts, and missing), or the ranges of numbers its bins keep; a time
    // column's periods, a text column's ranges (whose order is ours, not a
    // package's) and an indicator (a condition of its own) are unwritable.
    DSRowFilterCondition commandCondition() const override;

    // The filter's conditions in words, as picture titles show them; none
    // for an empty slot or a text column cut into ranges.
    QStringList stringConditionsArray() const;
    // The text of one time selection (runs of consecutive indexes joined by
    // "/"); a null text for nil.
    QString stringForYearIndexSet() const;
    QString stringForMonthIndexSet() const;
    QString stringForDayOfMonthIndexSet() const;
    QString stringForDayOfWeekIndexSet() const;
    QString stringForHourOfDayIndexSet() const;

    // Clears the time selections that the column's finest unit or the
    // summaries no longer allow; the finest unit, or -1 (nothing touched)
    // for a column that is not a time column.
    qint64 invalidateBadSelections();
    // The rows of every other filter of the set, the parts of this one that
    // the flags (ds_filter_exclude_flags) name left out; null for every row.
    using MaskExcludingThis = std::function<DSRowMaskRef(uint32_t flags)>;
    // Counts the summaries the filter pane lists: a column treated as
    // categories under every other filter; a date-time column's components
    // each under its own coarser selections too (year 0xFFFFFF, month 0x4E,
    // day of month 0x4C, day of week 0x48, hour 0x08); a time of day's
    // hours under every other filter. None for other columns.
    void refreshSummaries(const MaskExcludingThis &maskExcludingThis);
    // Whether every index of set is the integer value of a non-missing
    // category of summary; false for nil or no summary.
    static bool isValidIndexSet(const Selection &set, const DSColumnSummary *summary);
    // The integer value a calendar or number category stands for (a year,
    // a month, an hour); none for missing or a category without a number.
    static std::optional<qint64> integerValueOfCategory(const DSColumnCategory &category);

    // The range of values a numeric column's selected bins cover, stored
    // beside their positions: the positions name bins of the cut the user
    // chose among, the range says what they kept, so that a selection keeps
    // its meaning when the bins are cut again (other frequency weights, new
    // values, another partition).
    struct BinBounds
    {
        // [lower, upper), an infinite end open.
        double lower = -std::numeric_limits<double>::infinity();
        double upper = std::numeric_limits<double>::infinity();
        // No range: only the missing rows are kept (or none).
        bool hasRange = true;
        bool keepsMissing = false;
        // The width of the bins chosen among (NaN: none): values are raised
        // by width x 1e-10 before they are compared, as the bins' were.
        double resolution = std::numeric_limits<double>::quiet_NaN();
    };
    // The stored range; none before a selection was made with its range
    // (selectBins()), after "categoryIndexSet" was written alone, or while
    // the selection cannot hold (selectionDamage()).
    std::optional<BinBounds> binBounds() const;
    void setBinBounds(const std::optional<BinBounds> &bounds);
    // Why the stored selection cannot hold (a damaged document), or an
    // empty text when it can: a "binBounds" that is no range from a lower
    // end up to a higher one (or holds an entry of no range, such as a key
    // one byte off, which would read as an open end), or a
    // "categoryIndexSet" or time selection that
    // is no list of whole numbers. Such a selection reads as none, so the
    // filter keeps every row, never the rows of another selection; its
    // stored values stay as they were found until a selection is made.
    QString selectionDamage() const;
    // Asked once, when the document opens: selectionDamage(), or stored
    // positions that name no value of an indicator, no category, or no bin
    // of the column's partition (nor missing values where it has none):
    // positions the row mask would read as matching no row, and the filter
    // pane would drop, marking the document edited. Such a selection reads
    // as none from then on, while its stored values stay as found. The
    // reason, or an empty text (always for a filter without a column).
    QString setAsideSelectionThatCannotHold();
    // Asked once when the document opens, after
    // setAsideSelectionThatCannotHold() was asked of every filter of the
    // set: the time selections that the filter pane would clear at its
    // first refresh (invalidateBadSelections(), the summaries counted under
    // maskExcludingThis as the pane counts them), marking the document
    // edited: values the column's rows do not fall in, or components finer
    // than its values. Such a selection reads as none from then on, while
    // its stored values stay as found. The reason, or an empty text (always
    // for a filter that is not on a time column).
    QString setAsideTimeSelectionsThatCannotHold(const MaskExcludingThis &maskExcludingThis);

    // Selects the bins of the numeric column at those positions of its
    // current cut (index 0 the highest of its u + 1 bins, u + 1 the missing
    // rows; nil: none) and records the range they cover.
    // Positions that are not one run of bins keep no range.
    void selectBins(const Selection &positions);

    // The bins a numeric filter keeps: positions into cut-offs, as the row
    // mask reads them.
    struct BinSelection
    {
        QList<double> cutoffs;
        double resolution = std::numeric_limits<double>::quiet_NaN();
        DSIndexSet selected;
        // Whether these are the column's current cut-offs. False when the
        // stored range is no bin of the current cut, nor a run of them a user
        // can select (one bin, or a run reaching the highest or the lowest
        // bin): the cut-offs are then the range's own finite ends, and the
        // filter keeps the range the user chose.
        bool isCurrentCut = true;
    };
    // The stored range laid over the cut-offs (with their resolution), or
    // the stored positions as they stand when no range is stored; none
    // without a selection or for a column not cut into numeric bins.
    std::optional<BinSelection> binSelectionOver(const QList<double> &cutoffs, double resolution) const;
    // The same over the column's current cut-offs.
    std::optional<BinSelection> binSelection() const;

    // The cut-offs the numeric column's filter partition makes over the
    // column's range of all records (none without a partition), with their
    // resolution (*resolution, when asked for: NaN for none). The filter
    // table lists the same bins as the mask keeps, and the command texts
    // write the same cut values.
    static QList<double> numericCutoffs(DSNumericColumn *column, double *resolution);

    // How the filter groups its column's rows, which the filter's tables
    // list and its mask keeps: the calendar periods of a time column, the
    // categories of a column treated as categories, the bins of a numeric
    // column's filter partition, the ranges of a text column's; none
    // without a column.
    enum class Grouping { None, Periods, Categories, NumericBins, TextBins };
    Grouping grouping() const;
    // The bins or ranges of the column's filter partition, each counted
    // over the records of mask (length bytes), the missing ones apart.
    struct BinCounts
    {
        // Numeric bins: the cut-offs with their resolution, and the column's
        // extremes over all records.
        QList<double> cutoffs;
        double resolution = 0, min = 0, max = 0;
        // Text ranges: the first and last text of each.
        QList<DSRange> ranges;
        std::vector<qint64> counts;
        qint64 missingCount = 0;
        bool hasMissing = false;
        // Numeric bins: the selection over these cut-offs.
        std::optional<BinSelection> selection;
        // A range the filter keeps that the bins cannot show (the selection
        // is not over the current cut, or keeps the missing rows of a column
        // that has none): its bin among the selection's own cut-offs (-1:
        // no range), and its records under the mask.
        struct KeptRange
        {
            int32_t bin = -1;
            bool keepsMissing = false;
            qint64 count = 0;
        };
        std::optional<KeptRange> kept;
    };
    // The counts of the NumericBins and TextBins groupings; none for the
    // others or without the column's filter partition.
    std::optional<BinCounts> binCounts(const uint8_t *mask, int64_t length) const;

    // The summaries the filter pane shows; in memory only.
    std::shared_ptr<DSColumnSummary> summary, year_summary, month_summary, day_of_month_summary,
        day_of_week_summary, hour_of_day_summary;
    void resetSummaries();
    void didTurnIntoFault() override;

private:
    // The stored values of the selection, by key: "categoryIndexSet",
    // "binBounds", then the time selections.
    std::vector<QCborValue> storedSelection() const;
    // Whether the stored selection reads as none: it cannot hold, or was set
    // aside when the document opened and is still stored as it was found.
    bool selectionReadsAsNone() const;
    // Before a selection is written: every stored value of a selection that
    // reads as none is cleared.
    void replaceSelectionReadAsNone();
    // Why the stored positions name no category or bin of the column; an
    // empty text when they all do.
    QString positionsDamage() const;
    std::optional<BinCounts> numericBinCounts(const uint8_t *mask, int64_t length) const;
    std::optional<BinCounts> textBinCounts(const uint8_t *mask, int64_t length) const;
    QStringList timeConditions() const;
    QString categoryCondition() const;
    QString binCondition() const;
    void clearTimeBits(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const;
    // The rows whose values fall in the chosen bins (the missing rows by
    // the last index).
    void clearNumericBinBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                             const BinSelection &chosen) const;
    void clearCategoryBits(uint8_t *mask, int64_t length, const DSIndexSet &selected) const;
    // The rows of a numeric column treated as categories whose index
    // positions are selected, each row's position found from its value as it
    // is tested (DSNumericColumn::locatesIndexedValues()).
    void clearNumericCategoryBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                                  const DSIndexSet &selected) const;

    // The stored selection (storedSelection()) that was set aside when the
    // document opened.
    std::optional<std::vector<QCborValue>> m_setAside;
};
