#pragma once

#include "ui/DSRowAnnouncingModel.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>
#include <QTreeView>

#include <memory>
#include <optional>

class DSColumnCategory;
class DSColumnSummary;
class DSPlatformDateFormatter;
class DSPlatformNumberFormatter;
class DSStatDocumentViewDelegate;
class DSStyle;

// The base of the panes' outline data sources. A subclass answers small
// questions per cell (value, colour, fonts, parentheses, formatters), naming
// the cell by its item (the index of the row's first cell) and its column
// identifier; the base turns the answers into the roles a view paints
// (display text, foreground, background, font, decoration) and writes the
// dragged items' indexes to the pasteboard.
//
// Rows stand in two levels: a top-level row has internal id 0, a child its
// parent's row plus 1, so a subclass answers only rowCount and columnCount.
// A subclass whose rows follow the document names the item of each row
// (topLevelItemsNow(), childrenNow()), answers announcedRowCount() and calls
// reloadRows(), which announces the rows that came, went and moved: the
// view keeps its selection, its scroll position and its open rows.
//
// Values a subclass hands over: a double (formatted), a DSDate (through the
// date formatter), a DSRange (a pair), a QString, a QImage (the cell's
// decoration), or an invalid QVariant (the placeholder is shown).
//
// Main thread only. The owner (the pane controller) and the view are not
// owned; the owner outlives the data source.
class DSStatDocumentOutlineDelegate : public DSRowAnnouncingModel<QAbstractItemModel>
{
public:
    explicit DSStatDocumentOutlineDelegate(DSStatDocumentViewDelegate *owner);
    ~DSStatDocumentOutlineDelegate() override;

    DSStatDocumentViewDelegate *owner() const { return m_owner; }
    QTreeView *table() const { return m_table; }
    void setTable(QTreeView *table) { m_table = table; }

    // The identifier of a cell column, by the view's logical section.
    virtual QString columnIdentifier(int section) const = 0;
    // The section of an identifier, or -1.
    int sectionOfIdentifier(const QString &identifier) const;

    // The two levels: null for a row or column out of range, or under a
    // child.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    using QObject::parent;

    // The cell's value as "text/csv" carries it (ui/ds_value_role.h): the
    // number, date or text before it is formatted.
    QString valueText(const QModelIndex &item, const QString &identifier) const;

    // Hooks; item is the index of the row's first cell.
    virtual QVariant valueForItem(const QModelIndex &item, const QString &identifier) const;
    virtual QVariant placeholderValueForItem(const QModelIndex &item, const QString &identifier) const;
    virtual QColor textColorForItem(const QModelIndex &item, const QString &identifier, DSStyle *style) const;
    // An invalid colour draws no background.
    virtual QColor backgroundColorForItem(const QModelIndex &item, const QString &identifier, DSStyle *style) const;
    virtual bool shouldBoldfaceItem(const QModelIndex &item, const QString &identifier) const;
    virtual bool shouldItalicizeItem(const QModelIndex &item, const QString &identifier) const;
    virtual bool isItemEnabled(const QModelIndex &item, const QString &identifier) const;
    // The formatter belongs to the document, the style or the subclass and
    // stays valid at least until the next reset of the model.
    virtual const DSPlatformNumberFormatter *numberFormatterForItem(const QModelIndex &item, const QString &identifier,
                                                                    DSStyle *style) const;
    virtual std::shared_ptr<DSPlatformDateFormatter> dateFormatterForItem(const QModelIndex &item,
                                                                          const QString &identifier,
                                                                          DSStyle *style) const;
    virtual bool shouldFormatNumber(const QModelIndex &item, const QString &identifier) const;
    // The fewest significant digits a non-zero number of the cell shows,
    // whatever its formatter's fraction digits (0: as the formatter writes it).
    virtual int minimumSignificantDigits(const QModelIndex &item, const QString &identifier) const;
    virtual bool shouldParenthesizeNumber(double value, const QModelIndex &item, const QString &identifier) const;
    virtual bool shouldParenthesizeString(const QString &value, const QModelIndex &item,
                                          const QString &identifier) const;
    // "" for NaN; else the number through the item's formatter, in
    // parentheses when asked.
    virtual QString formatNumber(double value, const QModelIndex &item, const QString &identifier,
                                 DSStyle *style) const;
    virtual bool shouldWriteItemToPasteboard(const QModelIndex &item) const;
    // The item's index as written to the pasteboard; -1 for none.
    virtual qint64 indexOfItem(const QModelIndex &item) const;
    // The one type a subclass writes; none here.
    virtual QString pasteboardItemType() const;

    // The cell's value as shown: text for values, the value itself for
    // anything else (an image), the placeholder for none.
    QVariant objectValue(const QModelIndex &cell) const;

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    // The items of the cells' rows, each once in row order, written as one
    // string of their indexes joined by "-"; null when one may not be
    // written or has no index.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

protected:
    // The item each top-level row shows now (a column, a variable), each
    // once, in order; none by default.
    virtual QList<const void *> topLevelItemsNow() const;
    // A key for each child now of the top-level row showing item (its
    // categories, say), each once; asked only of rows whose children the
    // view has asked for. None by default.
    virtual QList<const void *> childrenNow(const void *item) const;
    // Brings the rows to topLevelItemsNow(), and the children the view has
    // seen to childrenNow(). Another list of items altogether resets the
    // model; new children of a row (a new summary's categories) replace the
    // row's children; anything else is announced row by row, and the cells
    // of the rows that stay as changed. `afresh`: the rows are another
    // document's (another model's), and the model resets whatever their
    // keys.
    void reloadRows(bool afresh = false);
    // The rows under parent as last announced; a row's children are read
    // when first asked for.
    int announcedRowCount(const QModelIndex &parent) const;
    // The number of children of a top-level row as last announced, once the
    // view asked for them; hasChildren() answers from it when it can, so
    // that it never contradicts rowCount().
    std::optional<int> announcedChildCount(const QModelIndex &parent) const;
    // The keys of a summary's non-empty categories, for childrenNow().
    static QList<const void *> keysOfCategories(const DSColumnSummary &summary);
    // The item of a top-level row as last announced, or null.
    const void *itemOfTopLevelRow(int row) const;
    // The key of a child row as last announced, or null (a top-level row,
    // or children not yet read).
    const void *keyOfChild(const QModelIndex &item) const;
    // The entity a top-level item names (a column, a variable), or null.
    // listedAtRow is the entity the pane lists at the item's row now (read
    // from the live document); listed, the entities it listed at the last
    // reload. Outside an announcement a row shows its entity only where the
    // pane lists it now: a row whose entity went or moved since the last
    // reload shows none (a gone entity's memory must not be read). During
    // one the rows are in flux, and a row shows its entity wherever the new
    // list holds it.
    template <class T>
    T *liveItem(const void *item, T *listedAtRow, const QList<T *> &listed) const
    {
        if (!item)
            return nullptr;
        if (listedAtRow && static_cast<const void *>(listedAtRow) == item)
            return listedAtRow;
        if (m_announcing)
            for (T *entity : listed)
                if (static_cast<const void *>(entity) == item)
                    return entity;
        return nullptr;
    }
    // The category of summary a child row shows: the one its key names, or
    // while the row's children are not yet announced anew, the one at its
    // row. Rows keep their category through an announcement in progress.
    static std::shared_ptr<DSColumnCategory> categoryOfChild(const DSColumnSummary &summary, const void *key, int row);
    // The top-level row of an item as last announced, or -1.
    int rowOfTopLevelItem(const void *item) const;

    // The item of a cell: the first cell of its row.
    QModelIndex itemOfCell(const QModelIndex &cell) const { return cell.siblingAtColumn(0); }
    // The top-level row an item stands in: its own row, or its parent's for
    // a child.
    static int topLevelRowOfItem(const QModelIndex &item)
    {
        return item.internalId() == 0 ? item.row() : int(item.internalId() - 1);
    }
    // The rows' items of the cells, each once, in the order of the view.
    QModelIndexList itemsOfCells(const QModelIndexList &cells) const;
    // The owner's style (may be null without an owner).
    DSStyle *style() const;

private:
    QString textOfNumber(double value, const QModelIndex &item, const QString &identifier) const;

    struct TopLevelRow
    {
        const void *item;
        // The children the view was told of; none until it asks.
        std::optional<QList<const void *>> children;
    };

    // Takes a row's children out (when the view knows any).
    void takeChildren(int row);
    // Brings a row's known children to childrenNow().
    void announceChildren(int row);

    DSStatDocumentViewDelegate *m_owner;
    QPointer<QTreeView> m_table;
    mutable QList<TopLevelRow> m_rows;
    // Set while reloadRows() announces.
    bool m_announcing = false;
};
