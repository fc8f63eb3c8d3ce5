#pragma once

#include <QList>
#include <QString>

#include <functional>

class DSColumn;
class QComboBox;

// Pop-ups of the definition sheets whose items name columns: each item
// carries a tag, the index of the column it names, or -1 for an item that
// names none (a blank item, "Today", a separator).

// The title of a column's item: its name, or "name (title)" when it has a
// title.
QString ds_column_item_title(const DSColumn *column);
// Appends an item of that title and tag.
void ds_add_tagged_item(QComboBox *popup, const QString &title, qint64 tag);
// Appends an item for every column that accept() takes (all without one);
// answers how many.
int ds_add_column_items(QComboBox *popup, const QList<DSColumn *> &columns,
                        const std::function<bool(DSColumn *)> &accept = {});
// The tag of the selected item; -1 with none selected.
qint64 ds_selected_tag(const QComboBox *popup);
// Selects the first item of that tag; nothing is selected when none has it.
void ds_select_tag(QComboBox *popup, qint64 tag);
