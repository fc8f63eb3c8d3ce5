/*
 * Ties pop-up items to columns through an integer tag kept as the item's data. Adding and
 * selecting build the tag as the same qint64 variant, so that findData() can match them, and -1
 * stands for no column in both directions.
 */
#include "ui/sheets/ds_column_popups.h"

#include "model/DSColumn.h"

#include <QComboBox>

QString ds_column_item_title(const DSColumn *column)
{
    const QString title = column->title();
    // The two-argument arg() substitutes in one pass, so a "%2" inside a column name stays as
    // typed.
    return title.isEmpty() ? column->name() : QStringLiteral("%1 (%2)").arg(column->name(), title);
}

void ds_add_tagged_item(QComboBox *popup, const QString &title, qint64 tag)
{
    popup->addItem(title, QVariant::fromValue(tag));
}

int ds_add_column_items(QComboBox *popup, const QList<DSColumn *> &columns,
                        const std::function<bool(DSColumn *)> &accept)
{
    int added = 0;
    for (DSColumn *column : columns)
        if (!accept || accept(column)) {
            ds_add_tagged_item(popup, ds_column_item_title(column), column->index());
            ++added;
        }
    return added;
}

qint64 ds_selected_tag(const QComboBox *popup)
{
    const QVariant tag = popup && popup->currentIndex() >= 0 ? popup->currentData() : QVariant();
    return tag.isValid() ? tag.toLongLong() : -1;
}

void ds_select_tag(QComboBox *popup, qint64 tag)
{
    // An unknown tag makes findData() return -1, which clears the selection.
    if (popup)
        popup->setCurrentIndex(popup->findData(QVariant::fromValue(tag)));
}
