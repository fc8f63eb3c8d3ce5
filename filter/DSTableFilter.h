#pragma once

#include "model/ds_filter_exclude_flags.h"
#include "model/DSColumn.h"
#include "model/DSRange.h"
#include "model/DSRowFilter.h"
#include "platform/store/DSManagedObject.h"

#include <QStringList>

#include <cstdint>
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
    // "hourOfDayIndexSet"); nullopt for nil.
    Selection indexSetForKey(const QString &key) const;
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
    // Whether every index of set is the integer value of a non-missing
    // category of summary; false for nil or no summary.
    static bool isValidIndexSet(const Selection &set, const DSColumnSummary *summary);
    // The integer value a calendar or number category stands for (a year,
    // a month, an hour); none for missing or a category without a number.
    static std::optional<qint64> integerValueOfCategory(const DSColumnCategory &category);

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
    std::optional<BinCounts> numericBinCounts(const uint8_t *mask, int64_t length) const;
    std::optional<BinCounts> textBinCounts(const uint8_t *mask, int64_t length) const;
    QStringList timeConditions() const;
    QString categoryCondition() const;
    QString binCondition() const;
    void clearTimeBits(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const;
    // The rows whose values fall in the selected bins of the numeric
    // column's filter partition (the missing rows by the last index).
    void clearNumericBinBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                             const DSIndexSet &selected) const;
    void clearCategoryBits(uint8_t *mask, int64_t length, const DSIndexSet &selected) const;
    // The rows of a numeric column treated as categories whose index
    // positions are selected, each row's position found from its value as it
    // is tested (DSNumericColumn::locatesIndexedValues()).
    void clearNumericCategoryBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                                  const DSIndexSet &selected) const;
};
