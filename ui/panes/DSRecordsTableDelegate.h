#pragma once

#include "model/DSRowMask.h"
#include "platform/store/DSFreedObjectsWatch.h"
#include "ui/DSRowAnnouncingModel.h"
#include "ui/panes/DSRecordIndex.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QList>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class DSColumn;
class DSDurationFormatter;
class DSRecordsViewDelegate;
class DSTable;

// The records grid's data: one row per record of the pane's record index,
// column 0 the record number ("index"), then one grid column per column of
// the table, whose identifier (Qt::UserRole of the header) is "column" and
// the column's index.
//
// The grid never asks the table per cell: reload() fetches the columns and
// their formatters, rebuilds the record index only when what it depends on
// moved, and data() is then a read of one value.
//
// The grid's columns are the table's columns as last announced, its rows
// the record index's as last announced: reload() announces the columns
// that came, went and moved, the rows added or taken at the end, and every
// cell as changed; it resets only for another table (or columns none of
// which it showed), so the view keeps its selection, scroll position and
// column widths across an edit.
//
// Main thread only.
class DSRecordsTableDelegate : public DSRowAnnouncingModel<QAbstractTableModel>
{
public:
    // The pane is not owned and outlives the delegate.
    explicit DSRecordsTableDelegate(DSRecordsViewDelegate *pane);
    ~DSRecordsTableDelegate() override;

    static QString identifierForColumn(const DSColumn *column);
    // The number of an identifier "column%d", or -1 for any other.
    static int64_t numberOfIdentifier(const QString &identifier);

    // Refetches the columns, rebuilds the record index when its key moved
    // and tells the views what changed (a reset only for another table).
    // Sets the count label. Returns the row count. From then on, columns
    // the document's context is about to destroy leave the grid
    // (announced) before they go, and a destroyed table empties it.
    int64_t reload();
    const DSRecordIndex &recordIndex() const { return m_index; }

    // The text of a cell by identifier ("index" or "column%d") and grid row;
    // a null text when there is no value (the grid shows "-").
    QString objectValueForColumnIdentifier(const QString &identifier, int64_t row) const;
    // The table column of a grid column (0 is the record number: null).
    DSColumn *columnAtGridColumn(int gridColumn) const;
    int gridColumnOfColumn(const DSColumn *column) const;

    bool is_rebuilding() const { return m_isRebuilding; }
    void setIs_rebuilding(bool on) { m_isRebuilding = on; }
    void setNumber_of_records_label(QLabel *label) { m_countLabel = label; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Cells are editable while the table is being edited, and dragged (as
    // their records) while the table has regression models to drop them on.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    // The records of the dragged cells' rows, in grid order, as decimal
    // numbers joined by "-" under the records type; rows showing no record
    // are skipped. Null (no drag) while the table has no regression models
    // or no row shows a record.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A header click: stores the sort column and direction in the table,
    // refreshes the pane and selects the same records in their new rows.
    void sort(int column, Qt::SortOrder order) override;

    // Parses a typed value and stores it in the record of the row; false
    // when the column is not a stored one or the row shows no record.
    bool storeText(int gridColumn, int64_t row, const QString &text);

    // The texts of the cells at the rows and grid columns given (each
    // ascending), row by row, as they are shown: a cell without a value is
    // empty.
    QList<QStringList> textsOfCells(const QList<int> &rows, const QList<int> &gridColumns) const;
    // The same cells' editor texts (DSColumn::editText): typed back into
    // the cells (storeTexts), they store the values the cells hold, to the
    // bit. The record-number column gives its text as shown.
    QList<QStringList> editTextsOfCells(const QList<int> &rows, const QList<int> &gridColumns) const;
    // The stored values of the same cells as "text/csv" carries them
    // (ds_number_value_text, ds_time_value_text): numbers at full
    // precision whatever their format or labels, texts as stored, times in
    // ISO 8601, indicators 0 or 1, missing values empty; the record-number
    // column gives the record's number from 1. Headed by a row of the
    // columns' names.
    QList<QStringList> valuesOfCells(const QList<int> &rows, const QList<int> &gridColumns) const;
    // Types rows of texts into the cells at the rows and grid columns given
    // (texts[i][j] into rows[i], gridColumns[j]) as one undo step. Cells
    // past the grid's edges and cells that cannot be typed into keep their
    // values. The number of cells stored.
    int storeTexts(const QList<QStringList> &texts, const QList<int> &rows, const QList<int> &gridColumns);

private:
    // The stored value of one record of the column at that position, as
    // valuesOfCells() writes it.
    QString valueText(qsizetype position, int64_t record) const;

    struct IndexKey
    {
        const DSTable *table = nullptr;
        int64_t records = -1;
        // A rebuilt mask is a new snapshot, so a key holding the old one
        // differs from the next.
        DSRowMaskRef mask;
        const DSColumn *sortColumn = nullptr;
        uint64_t sortVersion = 0;
        bool ascending = true;
        bool operator==(const IndexKey &) const = default;
    };

    DSTable *table() const;
    bool editing() const;
    // Whether the table has a regression model a record could be dropped on.
    bool recordsCanBeDragged() const;
    int64_t rebuildIndexIfNeeded();
    // The text of the record's cell in the column at that position.
    QString cellText(qsizetype position, int64_t record) const;
    // The text the editor of a grid cell opens with: null where the cell
    // shows no value.
    QString editTextOfCell(int gridColumn, int64_t row) const;
    void updateCountLabel();
    // Brings the grid's columns to `columns`, announcing each change.
    void announceColumnsOf(QList<DSColumn *> columns);
    // Brings the rows the grid shows to the record index's, added or taken
    // at the end.
    void announceRowCount();
    // Lets go of the objects about to be destroyed (they can still be read).
    void forgetFreedObjects(const DSFreedObjectsWatch::Freed &freed);

    DSRecordsViewDelegate *m_pane;
    QPointer<QLabel> m_countLabel;
    QList<DSColumn *> m_columns;
    // Per column, the formatter it keeps for its cells
    // (DSCellTextOptions::formatter).
    mutable std::vector<std::unique_ptr<DSDurationFormatter>> m_formatters;
    DSRecordIndex m_index;
    IndexKey m_key;
    int64_t m_rows = 0;
    // The rows and the table the view was last told of.
    int64_t m_shownRows = 0;
    const DSTable *m_shownTable = nullptr;
    bool m_isRebuilding = false;
    DSFreedObjectsWatch m_freedWatch;
};
