#pragma once

#include "ui/menus/DSCopySubmenuDelegate.h"

#include <optional>

class DSTable;

// A copy submenu of the Table menu: settings copied from a whole other
// table into the active table, column by column by name. As the submenu
// opens it lists one item per table that has something to copy, tagged
// with the table's index; choosing one copies from that table.
//
// Main thread only.
class DSTableCopyMenuDelegate : public DSCopySubmenuDelegate
{
    Q_OBJECT

public:
    // A source table's item: its title, whether it is enabled and whether
    // choosing it copies (an item without a command does nothing).
    struct Source
    {
        QString title;
        bool enabled = true;
        bool copies = true;
    };
    // What a submenu copies: its title and object name, a table's item (or
    // none when it is left out) and the copy from a source into a target.
    struct Kind
    {
        const char *title;
        const char *name;
        std::optional<Source> (*sourceOf)(DSTable *table, DSTable *active);
        void (*copy)(DSTable *source, DSTable *target);
    };
    // "Copy Other Table's Category Labels": each categorical column's labels
    // go to the active table's columns of the same name, which become
    // categorical.
    static const Kind categoryLabels;
    // "Copy Other Table's Missing Values": the applied predicates of stored
    // numeric (text) columns go to the active table's stored numeric (text)
    // columns of the same name, applied.
    static const Kind missingValues;
    // "Copy Other Table's Label Colors": the other table's label colours
    // replace the active table's.
    static const Kind labelColors;

    // The kind outlives the controller (one of the kinds above).
    DSTableCopyMenuDelegate(DSDocumentContext *document, const Kind &kind, QObject *parent = nullptr);

    void menuNeedsUpdate(QMenu *menu) override;
    // Copies from the document's table of that index into the active table,
    // then a refresh; nothing without either.
    void copyFromTableAtIndex(qint64 index, QObject *sender);

private:
    const Kind &m_kind;
};
