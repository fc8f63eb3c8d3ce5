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
        using Key = std::decay_t<decltype(keyOf(rows.front()))>;
        const QHash<Key, int> nextRows = positions<Key>(next, keyOf);
        const QHash<Key, int> oldRows = positions<Key>(rows, keyOf);
        removeRows(rows, nextRows, keyOf, parent);
        moveRows(rows, next, oldRows, keyOf, parent);
        insertRows(rows, next, oldRows, keyOf, parent);
        rows = std::move(next);
        announceCells(int(rows.size()), parent);
        return false;
    }

    // The rows are their own keys (objects, identifiers).
    template <class Key>
    bool announceRows(QList<Key> &rows, QList<Key> next, const QModelIndex &parent = {})
    {
        return announceRows(rows, std::move(next), [](const Key &key) { return key; }, parent);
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
    void removeRows(QList<Row> &rows, const QHash<Key, int> &nextRows, KeyOf keyOf, const QModelIndex &parent)
    {
        for (int last = int(rows.size()) - 1; last >= 0; --last) {
            if (nextRows.contains(keyOf(rows[last])))
                continue;
            int first = last;
            while (first > 0 && !nextRows.contains(keyOf(rows[first - 1])))
                --first;
            this->beginRemoveRows(parent, first, last);
            rows.remove(first, last - first + 1);
            this->endRemoveRows();
            last = first;
        }
    }

    // Puts the rows left (all among the next ones) in their next order, as a
    // layout change that carries the view's persistent indexes along.
    template <class Row, class Key, class KeyOf>
    void moveRows(QList<Row> &rows, const QList<Row> &next, const QHash<Key, int> &oldRows, KeyOf keyOf,
                  const QModelIndex &parent)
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
        const QPersistentModelIndex persistentParent(parent);
        Q_EMIT this->layoutAboutToBeChanged({persistentParent}, QAbstractItemModel::VerticalSortHint);
        const QHash<Key, int> newRows = positions<Key>(order, keyOf);
        // The rows take their new order first: a model whose indexes carry
        // their item makes the new indexes from it.
        const QList<Row> old = std::exchange(rows, std::move(order));
        QModelIndexList from, to;
        for (const QModelIndex &index : this->persistentIndexList())
            if (index.parent() == parent) {
                from.append(index);
                to.append(this->index(newRows.value(keyOf(old[index.row()])), index.column(), parent));
            }
        this->changePersistentIndexList(from, to);
        Q_EMIT this->layoutChanged({persistentParent}, QAbstractItemModel::VerticalSortHint);
    }

    // Puts in the runs of next rows that were not among the old ones, first
    // run first: the rows before a run are then already in place.
    template <class Row, class Key, class KeyOf>
    void insertRows(QList<Row> &rows, const QList<Row> &next, const QHash<Key, int> &oldRows, KeyOf keyOf,
                    const QModelIndex &parent)
    {
        for (int first = 0; first < int(next.size()); ++first) {
            if (oldRows.contains(keyOf(next[first])))
                continue;
            int last = first;
            while (last + 1 < int(next.size()) && !oldRows.contains(keyOf(next[last + 1])))
                ++last;
            this->beginInsertRows(parent, first, last);
            for (int i = first; i <= last; ++i)
                rows.insert(i, next[i]);
            this->endInsertRows();
            first = last;
        }
    }

    bool m_watched = false;
};
