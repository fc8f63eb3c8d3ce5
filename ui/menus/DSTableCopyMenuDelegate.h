#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

#include <optional>

class DSTable;

// The base of the Table menu's copy submenus: settings copied from a whole
// other table into the active table, column by column by name. As the
// submenu opens it lists one item per table that has something to copy,
// tagged with the table's index; choosing one copies from that table.
//
// Main thread only.
class DSTableCopyMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSTableCopyMenuDelegate(DSStatDocumentWindow *document, QString title, QString name, QObject *parent = nullptr);

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // Copies from the document's table of that index into the active table,
    // then a refresh; nothing without either.
    void copyFromTableAtIndex(qint64 index, QObject *sender);

protected:
    // A source table's item: its title, whether it is enabled and whether
    // choosing it copies (an item without a command does nothing).
    struct Source
    {
        QString title;
        bool enabled = true;
        bool copies = true;
    };
    // The table's item, or none when it is left out.
    virtual std::optional<Source> sourceOf(DSTable *table, DSTable *active) const = 0;
    // Copies from the source into the target.
    virtual void copy(DSTable *source, DSTable *target) = 0;

    MenuLayout menuLayout() override;

private:
    QString m_title, m_name;
};

// "Copy Other Table's Category Labels": each categorical column's labels
// go to the active table's columns of the same name, which become
// categorical.
class DSTableCopyCategoryLabelsMenuDelegate : public DSTableCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSTableCopyCategoryLabelsMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSTable *table, DSTable *active) const override;
    void copy(DSTable *source, DSTable *target) override;
};

// "Copy Other Table's Missing Values": the applied predicates of stored
// numeric (text) columns go to the active table's stored numeric (text)
// columns of the same name, applied.
class DSTableCopyMissingValuesMenuDelegate : public DSTableCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSTableCopyMissingValuesMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSTable *table, DSTable *active) const override;
    void copy(DSTable *source, DSTable *target) override;
};

// "Copy Other Table's Label Colors": the other table's label colours
// replace the active table's.
class DSTableCopyLabelColorsMenuDelegate : public DSTableCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSTableCopyLabelColorsMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSTable *table, DSTable *active) const override;
    void copy(DSTable *source, DSTable *target) override;
};
