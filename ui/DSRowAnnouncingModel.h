#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QModelIndex>

#include <algorithm>
#include <type_traits>
#include <utility>

// An item model that brings its rows up to date by announcing what changed
// (rows removed, moved, inserted, and the cells of the rows that stayed)
// instead of resetting, so the view keeps its selection, its scroll position
// and its open rows across a refresh. Each row is named by a key: the item
// it shows (an object, an identifier), unique among the rows of one parent.
// The model resets only when the rows are made afresh: when none of the old
// rows is among the new ones, or when the keys of a list are not unique.
//
// The subclass keeps the rows it last announced for each parent (the rows
// the view knows) and answers rowCount() and the rows' items from them, so
// that between two announcements it shows what the view was told. Main
// thread.
// What the announcing models share, whatever their Qt base.
struct DSRowAnnouncing
{
    // Called with each announcing model at its first announcement, when set
    // (a test program sets it to run Qt's model tester on every such model).
    static inline void (*watchModel)(QAbstractItemModel *model) = nullptr;
};

template <class Model>
class DSRowAnnouncingModel : public Model
{
public:
    using Model::Model;

protected:
    // Brings `rows` (parent's rows as last announced) to `next`: removals
    // first, then a move of the rows that stayed into their new order, then
    // insertions, then dataChanged for every row left (their cells may show
    // new values). keyOf names a row's item; a row that keeps its key is the
    // same row, and takes its new value from `next` at the end. Answers
    // whether it had to reset instead.
    template <class Row, class KeyOf>
    bool announceRows(QList<Row> &rows, QList<Row> next, KeyOf keyOf, const QModelIndex &parent = {})
    {
        watchOnce();
        if (rowsAreNew(rows, next, keyOf)) {
            this->beginResetModel();
            rows = std::move(next);
            this->endResetModel();
            return true;
        }
        announceRuns(rows, std::move(next), keyOf, {parent, Qt::Vertical, 0});
        announceCells(int(rows.size()), parent);
        return false;
    }

    // Brings the columns from `first` on (the keys they show, as last
    // announced) to `next` as announceRows() brings rows: removals, a move,
    // insertions; the columns before `first` stay. keyOf names a column's
    // item. Announces no cells and never resets: a caller whose columns are
    // all new (rowsAreNew()) resets the model itself.
    template <class Column, class KeyOf>
    void announceColumns(QList<Column> &columns, QList<Column> next, int first, KeyOf keyOf)
    {
        watchOnce();
        announceRuns(columns, std::move(next), keyOf, {{}, Qt::Horizontal, first});
    }

    // The columns are their own keys.
    template <class Key>
    void announceColumns(QList<Key> &columns, QList<Key> next, int first)
    {
        announceColumns(columns, std::move(next), first, [](const Key &key) { return key; });
    }

    // The rows are their own keys (objects, identifiers).
    template <class Key>
    bool announceRows(QList<Key> &rows, QList<Key> next, const QModelIndex &parent = {})
    {
        return announceRows(rows, std::move(next), [](const Key &key) { return key; }, parent);
    }

    // Takes out of `rows` (parent's rows as last announced) those that
    // `gone` names, announcing each run removed, last run first; the rows
    // left are not announced (their cells are as they were). For items
    // about to be destroyed: nothing here reads an item beyond `gone`.
    template <class Key, class Gone>
    void announceRowsGone(QList<Key> &rows, Gone gone, const QModelIndex &parent = {})
    {
        removeGone(rows, gone, {parent, Qt::Vertical, 0});
    }

    // The same of the columns from `first` on.
    template <class Key, class Gone>
    void announceColumnsGone(QList<Key> &columns, Gone gone, int first)
    {
        removeGone(columns, gone, {{}, Qt::Horizontal, first});
    }

    // Whether going from rows to next calls for a reset: no row of a
    // non-empty list is among the rows of a non-empty next one, or a key
    // stands twice in either (a subclass with children resets them with
    // their parents).
    template <class Row, class KeyOf>
    static bool rowsAreNew(const QList<Row> &rows, const QList<Row> &next, KeyOf keyOf)
    {
        using Key = std::decay_t<decltype(keyOf(rows.front()))>;
        const QHash<Key, int> nextRows = positions<Key>(next, keyOf);
        if (nextRows.size() != next.size() || positions<Key>(rows, keyOf).size() != rows.size())
            return true;
        const bool kept = std::any_of(rows.cbegin(), rows.cend(), [&](const Row &row) { return nextRows.contains(keyOf(row)); });
        return !kept && !rows.isEmpty() && !next.isEmpty();
    }

    template <class Key>
    static bool rowsAreNew(const QList<Key> &rows, const QList<Key> &next)
    {
        return rowsAreNew(rows, next, [](const Key &key) { return key; });
    }

    // The cells of the first `count` rows under parent may show new values.
    void announceCells(int count, const QModelIndex &parent = {})
    {
        watchOnce();
        // Through the public interface: a list model keeps columnCount() private.
        const int columns = static_cast<const QAbstractItemModel *>(this)->columnCount(parent);
        if (count > 0 && columns > 0)
            Q_EMIT this->dataChanged(this->index(0, 0, parent), this->index(count - 1, columns - 1, parent));
    }

    // Hands the model to DSRowAnnouncing::watchModel the first time.
    void watchOnce()
    {
        if (m_watched || !DSRowAnnouncing::watchModel)
            return;
        m_watched = true;
        DSRowAnnouncing::watchModel(this);
    }

private:
    // Where the announced rows (or columns) stand: under parent, from
    // `first` on.
    struct Span
    {
        QModelIndex parent;
        Qt::Orientation orientation;
        int first;
        bool rows() const { return orientation == Qt::Vertical; }
    };

    template <class Row, class KeyOf>
    void announceRuns(QList<Row> &rows, QList<Row> next, KeyOf keyOf, const Span &span)
    {
        using Key = std::decay_t<decltype(keyOf(next.front()))>;
        const QHash<Key, int> nextRows = positions<Key>(next, keyOf);
        const QHash<Key, int> oldRows = positions<Key>(rows, keyOf);
        removeRows(rows, nextRows, keyOf, span);
        moveRows(rows, next, oldRows, keyOf, span);
        insertRows(rows, next, oldRows, keyOf, span);
        rows = std::move(next);
    }

    template <class Key, class Gone>
    void removeGone(QList<Key> &rows, Gone gone, const Span &span)
    {
        QList<Key> kept;
        kept.reserve(rows.size());
        for (const Key &row : rows)
            if (!gone(row))
                kept.append(row);
        if (kept.size() == rows.size())
            return;
        watchOnce();
        const auto self = [](const Key &key) { return key; };
        removeRows(rows, positions<Key>(kept, self), self, span);
    }

    template <class Key, class Row, class KeyOf>
    static QHash<Key, int> positions(const QList<Row> &rows, KeyOf keyOf)
    {
        QHash<Key, int> result;
        result.reserve(rows.size());
        for (int i = 0; i < int(rows.size()); ++i)
            result.insert(keyOf(rows[i]), i);
        return result;
    }

    // Takes out the runs of rows whose keys are not among the next ones,
    // last run first so that the earlier rows keep their numbers.
    template <class Row, class Key, class KeyOf>
    void removeRows(QList<Row> &rows, const QHash<Key, int> &nextRows, KeyOf keyOf, const Span &span)
    {
        for (int last = int(rows.size()) - 1; last >= 0; --last) {
            if (nextRows.contains(keyOf(rows[last])))
                continue;
            int first = last;
            while (first > 0 && !nextRows.contains(keyOf(rows[first - 1])))
                --first;
            if (span.rows())
                this->beginRemoveRows(span.parent, span.first + first, span.first + last);
            else
                this->beginRemoveColumns(span.parent, span.first + first, span.first + last);
            rows.remove(first, last - first + 1);
            if (span.rows())
                this->endRemoveRows();
            else
                this->endRemoveColumns();
            last = first;
        }
    }

    // Puts the rows left (all among the next ones) in their next order, as a
    // layout change that carries the view's persistent indexes along.
    template <class Row, class Key, class KeyOf>
    void moveRows(QList<Row> &rows, const QList<Row> &next, const QHash<Key, int> &oldRows, KeyOf keyOf,
                  const Span &span)
    {
        QList<Row> order;
        order.reserve(rows.size());
        for (const Row &row : next)
            if (oldRows.contains(keyOf(row)))
                order.append(row);
        bool same = true;
        for (int i = 0; i < int(rows.size()) && same; ++i)
            same = keyOf(rows[i]) == keyOf(order[i]);
        if (same)
            return;
        const QList<QPersistentModelIndex> parents{QPersistentModelIndex(span.parent)};
        const auto hint = span.rows() ? QAbstractItemModel::VerticalSortHint : QAbstractItemModel::HorizontalSortHint;
        Q_EMIT this->layoutAboutToBeChanged(parents, hint);
        const QHash<Key, int> newRows = positions<Key>(order, keyOf);
        // The rows take their new order first: a model whose indexes carry
        // their item makes the new indexes from it.
        const QList<Row> old = std::exchange(rows, std::move(order));
        QModelIndexList from, to;
        for (const QModelIndex &index : this->persistentIndexList()) {
            const int at = (span.rows() ? index.row() : index.column()) - span.first;
            if (index.parent() != span.parent || at < 0 || at >= int(old.size()))
                continue;
            const int moved = span.first + newRows.value(keyOf(old[at]));
            from.append(index);
            to.append(span.rows() ? this->index(moved, index.column(), span.parent)
                                  : this->index(index.row(), moved, span.parent));
        }
        this->changePersistentIndexList(from, to);
        Q_EMIT this->layoutChanged(parents, hint);
    }

    // Puts in the runs of next rows that were not among the old ones, first
    // run first: the rows before a run are then already in place.
    template <class Row, class Key, class KeyOf>
    void insertRows(QList<Row> &rows, const QList<Row> &next, const QHash<Key, int> &oldRows, KeyOf keyOf,
                    const Span &span)
    {
        for (int first = 0; first < int(next.size()); ++first) {
            if (oldRows.contains(keyOf(next[first])))
                continue;
            int last = first;
            while (last + 1 < int(next.size()) && !oldRows.contains(keyOf(next[last + 1])))
                ++last;
            if (span.rows())
                this->beginInsertRows(span.parent, span.first + first, span.first + last);
            else
                this->beginInsertColumns(span.parent, span.first + first, span.first + last);
            for (int i = first; i <= last; ++i)
                rows.insert(i, next[i]);
            if (span.rows())
                this->endInsertRows();
            else
                this->endInsertColumns();
            first = last;
        }
    }

    bool m_watched = false;
};
