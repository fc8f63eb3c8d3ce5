/*
 * Holds the formatted rows of a partition popover's interval table and answers the view's
 * questions about them. The popover replaces the whole list through setRows() after a count;
 * nothing is computed or edited here. Colour comes by two routes: data() gives a grey foreground
 * to cells of one colour, while the item delegate on the first column paints cells that are part
 * black and part grey.
 */
#include "ui/filter/DSPartitionCutoffsTableDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

const QColor k_grey(Qt::gray);

// Draws a "lower" cell whose first characters are black and the rest grey.
class TwoColourCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A length of -1 or 0, or one that covers the whole text, needs a single colour and goes to
    // the standard painting, which takes its colour from data().
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant length = index.data(DSPartitionCutoffsTableDelegate::BlackLengthRole);
        const QString text = index.data(Qt::DisplayRole).toString();
        const qsizetype black = length.isValid() ? length.toLongLong() : -1;
        if (black <= 0 || black >= text.size())
            return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // With the text emptied, the style still draws background, selection and focus, and the
        // two pieces of text are then drawn over them.
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        const QString head = text.left(black);
        const QFontMetrics metrics(option.font);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, head);
        painter->setPen(k_grey);
        // The grey rest starts where the black head ends. For "2021-05" with a length of 4, "2021"
        // is black and "-05" begins one head's width further right.
        painter->drawText(area.adjusted(metrics.horizontalAdvance(head), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text.mid(black));
        painter->restore();
    }
};

} // namespace

DSPartitionCutoffsTableDelegate::DSPartitionCutoffsTableDelegate(DSStatDocumentViewDelegate *owner)
    : DSStatDocumentTableDelegate(owner)
{
}

void DSPartitionCutoffsTableDelegate::attachTo(QTableView *table)
{
    setTable(table);
    // The view does not take ownership of an item delegate, so the table is made its parent and
    // deletes it.
    if (table)
        table->setItemDelegateForColumn(0, new TwoColourCellDelegate(table));
}

void DSPartitionCutoffsTableDelegate::setRows(QList<Row> rows, bool selectable)
{
    // Set ahead of the rows, so that a view asking for flags() during the announcement gets the
    // answer that belongs to the new rows.
    m_selectable = selectable;
    announceRows(m_rows, std::move(rows), [](const Row &row) { return row.lower; });
    // Selected row numbers would point at other intervals after a recount. A caller that wants to
    // keep them must read them beforehand and select again, as refreshView() does.
    if (QTableView *view = table(); view && view->selectionModel())
        view->selectionModel()->clearSelection();
}

QString DSPartitionCutoffsTableDelegate::columnIdentifier(int section) const
{
    static const QString identifiers[] = {QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("count")};
    return section >= 0 && section < 3 ? identifiers[section] : QString();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int DSPartitionCutoffsTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DSPartitionCutoffsTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DSPartitionCutoffsTableDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? row.lower : index.column() == 1 ? row.upper : row.count;
    case Qt::ForegroundRole:
        // A "lower" cell turns grey here only at length 0; partly black cells get no colour from
        // the model, since the item delegate picks both pens.
        if (index.column() == 1 || (index.column() == 0 && row.blackLength == 0))
            return k_grey;
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case BlackLengthRole:
        return index.column() == 0 ? QVariant(qlonglong(row.blackLength)) : QVariant();
    default:
        return DSStatDocumentTableDelegate::data(index, role);
    }
}

QVariant DSPartitionCutoffsTableDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString titles[] = {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Records")};
    return section >= 0 && section < 3 ? titles[section] : QString();
}

Qt::ItemFlags DSPartitionCutoffsTableDelegate::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows that cannot be selected stay enabled, so they are not drawn as disabled.
    return m_selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
