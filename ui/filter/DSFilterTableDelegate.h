#pragma once

#include "filter/DSTableFilter.h"
#include "model/DSRange.h"
#include "ui/document/DSStatDocumentTableDelegate.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class DSColumnCategory;
class DSColumnSummary;
class DSTableFilterViewDelegate;

// The data source of one table of a filter slot, told apart by its column
// identifier: "filter" (categories, bins, or the hours of a time of day),
// or "year", "month", "day_of_month", "day_of_week", "hour_of_day" of a
// date-time column. Row 0 stands for all values; the other rows list the
// groups with their record counts under every other filter.
//
// The bins and counts are made afresh by reload() (the slot's refresh) and
// describe that reload only: the same bins or categories with new counts are
// announced as changed cells, new ones (another column, a new summary, new
// cut-offs) reset the model. Main thread only; the slot (the owner) outlives
// its data sources.
class DSFilterTableDelegate : public DSStatDocumentTableDelegate
{
public:
    DSFilterTableDelegate(DSTableFilterViewDelegate *slot, const QString &identifier);

    QString columnIdentifier(int) const override { return m_identifier; }
    const QString &identifier() const { return m_identifier; }

    // The filter's summary this table lists: "year" the year summary and so
    // on, "filter" the hour summary of a time column and the category summary
    // of a column treated as categories; null for bins and without summary.
    static std::shared_ptr<DSColumnSummary> summaryForIdentifier(const QString &identifier, DSTableFilter *filter);

    // Recounts the rows of the slot's filter (nothing without a column) and
    // resets the model.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The row's text ("All values", "label (n records)"), light grey for an
    // empty group.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The number of bins of a numeric column cut into bins (rows 1 to that
    // are bins; the next is "Missing"), or 0 for every other table.
    int numericBinRows() const { return m_bins.numericBinRows; }
    // The row of the range the filter keeps that none of the bins make
    // (the last row, after "Missing"), or 0 when there is none.
    int keptRangeRow() const { return m_bins.kept ? m_bins.rows - 1 : 0; }
    // The rows that show the filter's numeric selection over the bins of
    // the last reload: its bins, or the kept range's row; {0} without one.
    std::set<int> rowsOfBinSelection() const;

    // The selection a table allows for a proposal, given what was selected
    // before: with binRows > 0 (a numeric column's bins) a single row, a run
    // from row 1 or a run to row binRows (never row 0 or Missing), else the
    // single row the proposal adds; otherwise row 0 alone or rows without
    // row 0, row 0 being dropped when it was selected before.
    static std::set<int> allowedSelection(const std::set<int> &previous, const std::set<int> &proposed, int binRows);

    // The summary's category a row shows (row 0 and bins: none).
    std::shared_ptr<DSColumnCategory> categoryOfRow(int row) const;

private:
    QString rowText(int row) const;
    // "label (1 record)" / "label (n records)".
    QString countedText(const QString &label, qint64 count) const;
    // The label of the kept range's row.
    QString keptRangeLabel(const QString &name) const;
    // The rows of one reload: the groups and their counts.
    struct Bins
    {
        DSTableFilter::Grouping grouping = DSTableFilter::Grouping::None;
        std::shared_ptr<DSColumnSummary> summary;
        QList<double> cutoffs;
        QList<DSRange> ranges;
        std::vector<qint64> counts;
        double resolution = 0, min = 0, max = 0;
        qint64 missingCount = 0;
        bool hasMissing = false;
        int numericBinRows = 0;
        int rows = 0;
        // Numeric bins: the filter's selection over them, and the range it
        // keeps that they cannot show.
        std::optional<DSTableFilter::BinSelection> selection;
        std::optional<DSTableFilter::BinCounts::KeptRange> kept;

        // The same groups in the same rows, whatever their counts.
        bool hasTheRowsOf(const Bins &other) const;
    };
    using Grouping = DSTableFilter::Grouping;

    Bins makeBins() const;
    // The bins or ranges of the column's filter partition with their counts
    // under every other filter; none without the partition.
    void makePartitionBins(Bins &bins) const;

    DSTableFilterViewDelegate *m_slot;
    QString m_identifier;
    // Bins of the last reload.
    Bins m_bins;
};
