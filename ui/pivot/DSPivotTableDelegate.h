#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class DSAggregation;
class DSDurationFormatter;
class DSPivot;
class DSPivotViewDelegate;
class DSPlatformDateFormatter;

// The pivot grid's data source: one row per row of the active pivot, the
// columns the pane sets (identified as ds_pivot_grid_identifier.h says).
// Cells are formatted only when the view asks for them, so a pivot of a
// million rows costs only its painted rows. Group labels repeated from the
// row above show a grey ditto mark, except on the selected row (the cell's
// text is the mark; where no installed font draws it, the grid shows a
// double prime in its place); values show
// in the aggregation's display format, "-" when missing. A header click
// ranks the pivot by that aggregation.
//
// Main thread only. The formatters are made once per reset of the columns.
class DSPivotTableDelegate : public DSStatDocumentTableDelegate
{
public:
    static const QString dittoMark;

    struct Column
    {
        QString identifier;
        QString title;
    };

    explicit DSPivotTableDelegate(DSPivotViewDelegate *owner);
    ~DSPivotTableDelegate() override;

    DSPivotViewDelegate *pivot_delegate() const;
    DSPivot *active_pivot() const;

    // Replaces the columns and reloads every row: the same pivot with as
    // many rows announces the columns that came and went (by their
    // identifiers) and its cells (and titles) as changed; another pivot,
    // another number of rows or none of the columns shown resets the model.
    void setColumns(QList<Column> columns);
    const QList<Column> &columns() const { return m_columns; }
    QString columnIdentifier(int section) const override;
    // The section of the identifier, or -1.
    int sectionOfIdentifier(const QString &identifier) const;

    // The cell's text ("" when there is none).
    QString objectValue(int section, int row) const;
    // The ditto mark as the grid draws it in its font: the mark where a
    // font has it, else a double prime, else a straight double quote.
    QString shownDittoMark() const;
    // Label of input n at label index l, through the column's text format;
    // null when the slot has no labels.
    QString valueForInput(int64_t n, DSPivot *pivot, int64_t l) const;
    QString valueForAggregation(DSAggregation *aggregation, int64_t v) const;
    QString valueForAggregation(DSAggregation *aggregation, int64_t category, int64_t v) const;

    // A header click: the section's descending or ascending ranking, or -1
    // for none. An input column's section removes the ranking. Ignored
    // while the pane refreshes.
    void sortDescriptorsDidChange(int section, Qt::SortOrder order);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A freed pivot empties the grid; freed aggregations lose their
    // formatters (a new one may take the address).
    void forgetFreedObjects(const DSFreedObjectsWatch::Freed &freed) override;

private:
    const DSDurationFormatter *numberFormatterForAggregation(DSAggregation *aggregation) const;
    const DSPlatformDateFormatter *dateFormatterForAggregation(DSAggregation *aggregation) const;
    int selectedRow() const;

    QList<Column> m_columns;
    // The pivot and its number of rows as last announced.
    const DSPivot *m_pivot = nullptr;
    int m_rows = 0;
    // The shown ditto mark and the font it was chosen for.
    mutable QString m_shownDitto;
    mutable QFont m_dittoFont;
    mutable QHash<const DSAggregation *, std::shared_ptr<const DSDurationFormatter>> m_numberFormatters;
    mutable QHash<const DSAggregation *, std::shared_ptr<DSPlatformDateFormatter>> m_dateFormatters;
};
