#pragma once

#include "ui/menus/DSCopySubmenuDelegate.h"

#include <functional>
#include <optional>

class DSColumn;
class DSTable;

// A copy submenu of the Column menu: one column's setting (its category
// labels, category order or missing values) copied onto every clicked or
// selected column. As the submenu opens it lists, with more than one table,
// a submenu per other table (tagged with its index) and a separator, then
// the active table's source columns; a table's submenu lists that table's
// source columns as it opens.
//
// Main thread only.
class DSColumnCopyMenuDelegate : public DSCopySubmenuDelegate
{
    Q_OBJECT

public:
    // A source column's item: its title, whether it is enabled and what
    // choosing it does to one target column.
    struct Source
    {
        QString title;
        bool enabled = true;
        std::function<void(DSColumn *)> copyOnto;
    };
    // What a submenu copies: its title and object name, and a column's item
    // (or none when it is no source).
    struct Kind
    {
        const char *title;
        const char *name;
        std::optional<Source> (*sourceOf)(DSColumn *column);
    };
    // "Copy Category Labels": a categorical column's labels, enabled when it
    // has at least one.
    static const Kind categoryLabels;
    // "Copy Category Order": a categorical column's order of its categories,
    // when it has one and its categories can be reordered.
    static const Kind categoryOrder;
    // "Copy Missing Values": a stored numeric or text column's applied
    // missing-values predicate, copied onto stored numeric and text columns
    // only; their apply flag stays as it is.
    static const Kind missingValues;

    // The kind outlives the controller (one of the kinds above).
    DSColumnCopyMenuDelegate(DSDocumentContext *document, const Kind &kind, QObject *parent = nullptr);

    void menuNeedsUpdate(QMenu *menu) override;

private:
    // Appends the source table's items.
    void appendSources(QMenu *menu, DSTable *source);
    // Copies onto each clicked or selected column, then a refresh.
    void copy(QObject *sender, const std::function<void(DSColumn *)> &copyOnto);

    const Kind &m_kind;
};
