#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

#include <QList>
#include <QString>

class DSStatDocumentViewDelegate;

// The data source of a partition popover's table of groups: columns
// "lower", "upper" and "count", one row a group, as the popover last
// counted them. The "upper" cells are grey; a "lower" cell is black, grey,
// or black for its first characters and grey for the rest (the popover
// says which). Rows are selectable only while the popover allows it (custom
// cut-offs).
//
// Main thread only; the popover (the owner) outlives it.
class DSPartitionCutoffsTableDelegate : public DSStatDocumentTableDelegate
{
public:
    struct Row
    {
        QString lower, upper, count;
        // How many leading characters of "lower" are black: all (-1), none
        // (0) or the first n.
        qsizetype blackLength = -1;
    };

    explicit DSPartitionCutoffsTableDelegate(DSStatDocumentViewDelegate *owner);

    // Shows the model in the table, whose first column draws the two
    // colours of a "lower" cell.
    void attachTo(QTableView *table);
    // Replaces the rows, announcing the groups (by their "lower" text) that
    // came and went, and clears the table's selection.
    void setRows(QList<Row> rows, bool selectable);
    const QList<Row> &rows() const { return m_rows; }

    // The role under which a "lower" cell answers its black length.
    static constexpr int BlackLengthRole = Qt::UserRole + 1;

    QString columnIdentifier(int section) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Row> m_rows;
    bool m_selectable = false;
};
