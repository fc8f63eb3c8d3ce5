#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

#include <functional>
#include <optional>

class DSColumn;
class DSTable;

// The base of the Column menu's copy submenus: one column's setting (its
// category labels, category order or missing values) copied onto every
// clicked or selected column. As the submenu opens it lists, with more than
// one table, a submenu per other table (tagged with its index) and a
// separator, then the active table's source columns; a table's submenu
// lists that table's source columns as it opens.
//
// Main thread only.
class DSColumnCopyMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSColumnCopyMenuDelegate(DSStatDocumentWindow *document, QString title, QString name, QObject *parent = nullptr);

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

protected:
    // A source column's item: its title, whether it is enabled and what
    // choosing it does to one target column.
    struct Source
    {
        QString title;
        bool enabled = true;
        std::function<void(DSColumn *)> copyOnto;
    };
    // The column's item, or none when it is no source of this menu.
    virtual std::optional<Source> sourceOf(DSColumn *column) const = 0;

    MenuLayout menuLayout() override;

private:
    // Appends the source table's items.
    void appendSources(QMenu *menu, DSTable *source);
    // Copies onto each clicked or selected column, then a refresh.
    void copy(QObject *sender, const std::function<void(DSColumn *)> &copyOnto);

    QString m_title, m_name;
};

// "Copy Category Labels": a categorical column's labels, enabled when it
// has at least one.
class DSColumnCategoryLabelMenuDelegate : public DSColumnCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnCategoryLabelMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSColumn *column) const override;
};

// "Copy Category Order": a categorical column's order of its categories,
// when it has one and its categories can be reordered.
class DSColumnCategoryOrderMenuDelegate : public DSColumnCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnCategoryOrderMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSColumn *column) const override;
};

// "Copy Missing Values": a stored numeric or text column's applied
// missing-values predicate, copied onto stored numeric and text columns
// only; their apply flag stays as it is.
class DSColumnMissingValuesMenuDelegate : public DSColumnCopyMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnMissingValuesMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

protected:
    std::optional<Source> sourceOf(DSColumn *column) const override;
};
