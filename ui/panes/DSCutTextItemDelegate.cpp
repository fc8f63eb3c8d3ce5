/*
 * Adds a tooltip with the full text to cells whose text does not fit: helpEvent asks isTextCut on
 * each tooltip request and leaves other events, and cells with their own tooltip, to the base.
 */
#include "ui/panes/DSCutTextItemDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

bool DSCutTextItemDelegate::isTextCut(const QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    // Fills in the index's text and font, which the measuring below needs.
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return false;
    const QStyle *style = view->style();
    // The style elides the text to its rectangle less a margin each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a rectangle 100 wide and a margin of 3, room is 94: a text 94 wide fits, one of 95 is
    // cut.
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
    return QFontMetrics(cell.font).horizontalAdvance(cell.text) > room;
}

bool DSCutTextItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.data(Qt::ToolTipRole).isNull())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!isTextCut(view, option, index)) {
        // Removes a tooltip still showing from another cell.
        QToolTip::hideText();
        return false;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // Escaped so that markup in the text shows as typed.
    QToolTip::showText(event->globalPos(), cell.text.toHtmlEscaped(), view->viewport(), option.rect);
    return true;
}
