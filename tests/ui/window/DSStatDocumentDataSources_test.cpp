/*
 * Feeds small in-memory lists through the item models behind outlines, tables and lists, and
 * compares what they display, write for a drag and announce. FakeOutline and FakeTable supply the
 * rows and hooks, while their base classes do the formatting, dragging and dropping under test. A
 * table drag becomes text in mimeData() and returns through dropMimeData(), which moves rows with
 * the fake's own remove and insert overrides. Names passes its list to announceRows(), and the
 * test counts the resulting signals and checks the selection of a real view.
 */
#include "model/DSRange.h"
#include "tests/support/ds_model_tester.h"
#include "ui/DSRowAnnouncingModel.h"
#include "ui/document/DSStatDocumentOutlineDelegate.h"
#include "ui/document/DSStatDocumentTableDelegate.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "window_test_support.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A flat outline of one value column; items at or past forbiddenRow may not
// be dragged, and the value of the row decides what the cell shows.
class FakeOutline : public DSStatDocumentOutlineDelegate
{
public:
    FakeOutline() : DSStatDocumentOutlineDelegate(nullptr) {}

    QString columnIdentifier(int) const override { return QStringLiteral("value"); }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        // A valid parent has no children here, and a row outside the list gives an invalid index.
        // valueForItem() relies on that, as it reads the list without a bounds check.
        return parent.isValid() || row < 0 || row >= rowCount() ? QModelIndex() : createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(values.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 1; }

    QVariant valueForItem(const QModelIndex &item, const QString &) const override { return values[item.row()]; }
    QVariant placeholderValueForItem(const QModelIndex &, const QString &) const override { return QStringLiteral("-"); }
    bool shouldParenthesizeNumber(double value, const QModelIndex &, const QString &) const override { return value < 0; }
    bool shouldParenthesizeString(const QString &text, const QModelIndex &, const QString &) const override
    {
        return text == QLatin1String("aside");
    }
    bool shouldWriteItemToPasteboard(const QModelIndex &item) const override { return item.row() < forbiddenRow; }
    // Ten times the row, so that the text of a drag shows whether it holds these indexes or plain
    // row numbers.
    qint64 indexOfItem(const QModelIndex &item) const override { return item.row() * 10; }
    QString pasteboardItemType() const override { return QStringLiteral("org.quillmoth.ostrel.test-index"); }

    QVariantList values;
    // Past the end of the lists used here, so every item may be dragged until a test lowers it.
    int forbiddenRow = 100;
};

TEST(StatDocumentOutlineDelegate, CellTextByKindOfValue)
{
    FakeOutline outline;
    // One row per kind of value. NaN, alone or as both ends of a range, shows as an empty cell,
    // while an invalid QVariant gets the placeholder "-". Parentheses come from the two hooks:
    // -1.25 is below zero, and "aside" is the one string that asks for them.
    outline.values = {QVariant(NAN),
                      QVariant(2.5),
                      QVariant(-1.25),
                      QVariant::fromValue(DSRange(1.5, 2.0)),
                      QVariant::fromValue(DSRange(QStringLiteral("a"), QStringLiteral("f"))),
                      QVariant::fromValue(DSRange(NAN, NAN)),
                      QVariant(),
                      QVariant(QStringLiteral("aside")),
                      QVariant(QStringLiteral("plain"))};
    const QStringList shown = {"", "2.5", "(-1.25)", "(1.5, 2)", "a - f", "", "-", "(aside)", "plain"};
    // Stops the test on a mismatch, since the loop indexes the expected texts by row.
    ASSERT_EQ(outline.rowCount(), shown.size());
    for (int row = 0; row < outline.rowCount(); ++row)
        EXPECT_EQ(outline.data(outline.index(row, 0), Qt::DisplayRole).toString(), shown[row]) << "row " << row;
}

TEST(StatDocumentOutlineDelegate, DraggedItemsAreWrittenAllOrNone)
{
    FakeOutline outline;
    outline.values = {1, 2, 3, 4};
    // The rows are passed as 3, 1 and have the indexes 30 and 10, yet the lower one is expected
    // first. The caller owns the returned object, hence the unique_ptr.
    const std::unique_ptr<QMimeData> data(outline.mimeData({outline.index(3, 0), outline.index(1, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(outline.pasteboardItemType()), QByteArray("10-30"));
    // Row 0 stays below the limit and row 3 does not, so the mixed drag has to come back as null.
    outline.forbiddenRow = 2;
    EXPECT_FALSE(std::unique_ptr<QMimeData>(outline.mimeData({outline.index(0, 0), outline.index(3, 0)})))
        << "one item that may not be written writes nothing";
}

// Five rows that can be rearranged, counting the refreshes after a move.
class FakeTable : public DSStatDocumentTableDelegate
{
public:
    FakeTable() : DSStatDocumentTableDelegate(nullptr) {}

    QString columnIdentifier(int) const override { return QStringLiteral("name"); }
    int rowCount(const QModelIndex & = {}) const override { return int(items.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return items.value(index.row());
        return DSStatDocumentTableDelegate::data(index, role);
    }
    bool shouldRearrange() const override { return true; }
    QString pasteboardItemType() const override { return QStringLiteral("org.quillmoth.ostrel.test-rows"); }
    // takeAt() needs a row that exists, so rows read from a drag have to be checked against the
    // list before they get here.
    QVariant removeItemAtIndex(int row) override { return items.takeAt(row); }
    void insertItem(const QVariant &item, int row) override { items.insert(row, item.toString()); }
    // Counts finished drops, not rows: the drop of two rows below raises it by one.
    void didMoveItems() override { ++moves; }

    QStringList items = {"r0", "r1", "r2", "r3", "r4"};
    int moves = 0;
};

TEST(StatDocumentTableDelegate, RowsMoveToTheGapTheyAreDroppedOn)
{
    ensureWindowTestApplication();
    FakeTable model;
    QTableView view;
    model.setTable(&view);
    // Passed in descending order to show that the text is sorted by row, whatever the order of the
    // selection.
    const std::unique_ptr<QMimeData> data(model.mimeData({model.index(3, 0), model.index(1, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(model.pasteboardItemType()), QByteArray("1\n3")) << "one item per row, ascending";

    // Qt reports a drop on an item as row -1 with that item as parent; a drop between rows has a
    // row number and an invalid parent.
    EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(2, 0))) << "onto a row";
    // Carries the right type and a row that exists, so a matching format alone must not be enough
    // for the table to accept it.
    QMimeData foreign;
    foreign.setData(model.pasteboardItemType(), "1");
    EXPECT_FALSE(model.canDropMimeData(&foreign, Qt::MoveAction, 2, 0, {})) << "from another table";

    // Gap 4 lies before r4 and is counted with the dragged rows still in place. Taking out r1 and
    // r3, both above it, shifts it to 4 - 2 = 2, so they land in rows 2 and 3, where the selection
    // is expected as well.
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, 4, 0, {}));
    EXPECT_EQ(model.items, (QStringList{"r0", "r2", "r1", "r3", "r4"}));
    EXPECT_EQ(model.moves, 1);
    QList<int> selected;
    for (const QModelIndex &row : view.selectionModel()->selectedRows())
        selected.append(row.row());
    // selectedRows() promises no order, so the rows are sorted before they are compared.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{2, 3}));
}

TEST(StatDocumentTableDelegate, ADragCopiesAndSkipsRowsTheListNoLongerHas)
{
    ensureWindowTestApplication();
    FakeTable model;
    QTableView view;
    model.setTable(&view);
    EXPECT_EQ(model.supportedDragActions(), Qt::CopyAction)
        << "a drag that ended as a move would let the view clear the dragged rows after the drop moved them";

    // The list loses its last row while rows 3 and 4 are dragged.
    const std::unique_ptr<QMimeData> data(model.mimeData({model.index(3, 0), model.index(4, 0)}));
    ASSERT_TRUE(data);
    // Changes the list without any row signal, so the drag text still names row 4. Row 3 alone
    // moves to gap 1, and takeAt() must not be reached with the missing row.
    model.items.removeLast();
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
    EXPECT_EQ(model.items, (QStringList{"r0", "r3", "r1", "r2"}));

    // Rows out of order or out of range, as no drag of ours writes them.
    data->setData(model.pasteboardItemType(), "2\n-1\n1\n9\n3");
    // The list is now r0 r3 r1 r2. Row 2 is taken, -1 is out of range, 1 does not ascend after 2,
    // 9 is past the end, and 3 is still taken after those skips. That moves r1 and r2 to the
    // front.
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(model.items, (QStringList{"r1", "r2", "r0", "r3"})) << "rows 2 and 3 only";
}

TEST(StatDocumentTableDelegate, ReleasedDataSourceLeavesItsView)
{
    ensureWindowTestApplication();
    // Declared outside the inner block so that it outlives the model, which is the order of
    // destruction being tested.
    QTableView view;
    {
        FakeTable model;
        model.setTable(&view);
        EXPECT_EQ(view.model(), &model);
    }
    // Asks only that the view no longer holds the fake; what it holds instead, if anything, is
    // left open.
    EXPECT_FALSE(dynamic_cast<FakeTable *>(view.model()));
}

// A list of names that announces its changes; a name is its own key.
class Names : public DSRowAnnouncingModel<QAbstractListModel>
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole && index.isValid() ? QVariant(rows.value(index.row())) : QVariant();
    }
    // Passes rows as the current list, which must equal next afterwards. The result is true when
    // the change was announced as a reset.
    bool show(const QStringList &next) { return announceRows(rows, next); }

    QStringList rows;
};

// Compares names instead of row numbers, because a kept row may change its position; sorting
// removes the order of selection.
QStringList selectedNames(const QListView &view)
{
    QStringList names;
    for (const QModelIndex &index : view.selectionModel()->selectedIndexes())
        names.append(index.data().toString());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RowAnnouncingModel, RowsThatStayKeepTheirSelectionAndOnlyANewListResets)
{
    ensureWindowTestApplication();
    struct Case
    {
        const char *what;
        QStringList next;
        // Counts announcements, not rows, and a counter left out of a case is expected to be zero.
        // Reversing five rows is one move, and the kept rows together give one change, even when
        // the list is the same.
        DSModelTesterScope::Announced announced;
        QStringList selected;
    };
    // Each case starts from a b c d e with b and d selected.
    const Case cases[] = {
        {"same rows", {"a", "b", "c", "d", "e"}, {.changed = 1}, {"b", "d"}},
        {"one in the middle", {"a", "b", "x", "c", "d", "e"}, {.inserted = 1, .changed = 1}, {"b", "d"}},
        {"two runs out", {"a", "c", "e"}, {.removed = 2, .changed = 1}, {}},
        {"a selected row out", {"a", "c", "d", "e"}, {.removed = 1, .changed = 1}, {"d"}},
        {"reordered", {"e", "d", "c", "b", "a"}, {.moved = 1, .changed = 1}, {"b", "d"}},
        {"out, moved and in", {"y", "d", "b", "z"}, {.inserted = 2, .removed = 3, .moved = 1, .changed = 1}, {"b", "d"}},
        {"all out", {}, {.removed = 1}, {}},
        {"none kept", {"v", "w"}, {.resets = 1}, {}},
        {"a name twice", {"a", "b", "b"}, {.resets = 1}, {}},
    };
    // In "out, moved and in", a, c and e leave as three separate runs, b d becomes d b in one
    // move, and y and z enter at the two ends as two inserts. A repeated name cannot serve as a
    // key, so that case resets and loses the selection of b although b is still listed.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Names model;
        model.show({"a", "b", "c", "d", "e"});
        QListView view;
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        view.setModel(&model);
        view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
        view.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select);
        // Attached after the first fill and the selection, so that it counts only the
        // announcements of the change under test.
        DSModelTesterScope tester(&model);
        EXPECT_EQ(model.show(k.next), k.announced.resets == 1);
        EXPECT_EQ(model.rows, k.next);
        EXPECT_TRUE(tester.failures().isEmpty()) << tester.failureText();
        const DSModelTesterScope::Announced &seen = tester.announced();
        EXPECT_EQ(seen.resets, k.announced.resets);
        EXPECT_EQ(seen.inserted, k.announced.inserted);
        EXPECT_EQ(seen.removed, k.announced.removed);
        EXPECT_EQ(seen.moved, k.announced.moved);
        EXPECT_EQ(seen.changed, k.announced.changed);
        EXPECT_EQ(selectedNames(view), k.selected);
    }
}

} // namespace
