/*
 * Checks how the document window turns its table's filters into row masks, bit strings with one
 * bit per row. Fake row filters stand in for real ones: a test puts row numbers into a shared set,
 * asks the window to refresh, then reads the mask back and counts how often the fakes were asked
 * to clear bits. The fixture publishes that set and registers the fakes before it makes the
 * window, and takes them away after the window is gone. The remaining cases cover the pane's add
 * and zoom buttons and a window with no filter class registered.
 */
#include "window_test_support.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSRowFilter.h"
#include "model/DSTableRowMasks.h"
#include "model/ds_filter_exclude_flags.h"
#include "model/ds_row_mask.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSFilterViewDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSFilterViewHost.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QPushButton>

#include <set>
#include <vector>

namespace {

// What the fake filters of one test share: the rows the first filter
// rejects and how often any filter was asked to clear bits.
struct FakeFilters
{
    std::set<int64_t> rejected;
    int clears = 0;
};

// Points at the running fixture's state. The fakes are constants that outlive each test, so they
// reach it through this pointer, and they dereference it unchecked: a mask may be built only
// between SetUp and TearDown.
FakeFilters *g_filters = nullptr;

// Filter 0 rejects the shared rows; the others reject nothing.
class FakeRowFilter : public DSRowFilter
{
public:
    explicit FakeRowFilter(int index) : m_index(index) {}

    bool willClearBits(bool excluded, uint32_t) const override
    {
        return m_index == 0 && !excluded && !g_filters->rejected.empty();
    }
    // The rows it rejects are kept outside the document's store: they stand
    // for the values it reads, so that a change of them rebuilds the mask.
    uint64_t valuesVersion() const override
    {
        // Mixes the row numbers in, not just their count: {3} gives 1 * 1000003 + 3 = 1000006 and
        // {4} gives 1000007, so swapping one row for another still changes the version.
        uint64_t version = g_filters->rejected.size();
        for (int64_t row : g_filters->rejected)
            version = version * 1000003u + uint64_t(row);
        return m_index == 0 ? version : 0;
    }
    void clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const override
    {
        // Counted before the early return, so filters that reject nothing count too and one full
        // build adds one per filter.
        ++g_filters->clears;
        if (!willClearBits(excluded, flags))
            return;
        // The length is in bytes. Row 9 lies in byte 1, bit 1, and is cleared with & 0xFD; rows
        // past the end of the mask are skipped.
        for (int64_t row : g_filters->rejected)
            if (row / 8 < length)
                mask[row / 8] &= uint8_t(~(1u << (row % 8)));
    }

private:
    int m_index;
};

// The filter pane's views: each stands for its slot as a button.
class FakeFilterViewDelegate : public DSFilterViewDelegate
{
};

// Registered by address, so they need static lifetime. Each index matches the filter slot it
// serves.
const FakeRowFilter k_rowFilters[DSTableRowMasks::maxFilters]{FakeRowFilter(0), FakeRowFilter(1), FakeRowFilter(2),
                                                              FakeRowFilter(3), FakeRowFilter(4), FakeRowFilter(5)};

class FilterViewHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        g_filters = &filters;
        DSFilterViewDelegate::registerClass([](int) { return std::make_unique<FakeFilterViewDelegate>(); });
        registerTestRowFilters({&k_rowFilters[0], &k_rowFilters[1], &k_rowFilters[2], &k_rowFilters[3],
                                &k_rowFilters[4], &k_rowFilters[5]});
        document = std::make_unique<DSStatDocumentWindow>();
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        table = ds_object_cast<DSDataTable>(document->active_table());
        ASSERT_TRUE(table);
        // Ten rows need two mask bytes, the second with only bits 0 and 1 in use: an unfiltered
        // mask would read FF 03.
        table->setNum_records(10);
        document->managedObjectContext()->processPendingChanges();
        ASSERT_TRUE(document->makeWindowControllers());
        // These cases count the host's own mask builds: no pane reads the
        // mask during a refresh.
        document->setPane(DSRecordsViewDelegate::paneId, nullptr);
        table->show_filters = true;
        table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
    }

    void TearDown() override
    {
        // The window goes first, while the fakes it may call can still reach their state. The
        // registrations are global, so they are cleared for the tests that expect none.
        document.reset();
        DSFilterViewDelegate::registerClass(nullptr);
        registerTestRowFilters({});
        g_filters = nullptr;
    }

    // Copies the bytes out while the snapshot is held. An empty result means no mask at all, that
    // is, every row is included.
    std::vector<uint8_t> mask()
    {
        const DSRowMaskRef snapshot = document->getMask();
        const uint8_t *bytes = ds_mask_data(snapshot);
        const qint64 length = ds_mask_length(snapshot);
        EXPECT_EQ(bytes == nullptr, length == 0);
        return bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{};
    }

    FakeFilters filters;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSDataTable *table = nullptr;
};

TEST_F(FilterViewHostTest, TheTableMaskFollowsTheFiltersThatWouldClearBits)
{
    struct Case
    {
        const char *name;
        std::set<int64_t> rejected;
        bool showFilters;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"no rejecting filter", {}, true, {}},
        // Bits 10 to 15 lie past the last row and stay clear.
        {"rejecting rows 1 and 9", {1, 9}, true, {0xFD, 0x01}},
        {"rejecting row 0, filters hidden", {0}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so the last one also shows that a mask built earlier is
        // dropped once the filters are hidden.
        filters.rejected = c.rejected;
        table->show_filters = c.showFilters;
        document->refreshView(nullptr);
        EXPECT_EQ(mask(), c.expected);
        EXPECT_EQ(ds_mask_length(document->getMask(nullptr, ds_filter_exclude_everything)) != 0, !c.expected.empty());
        EXPECT_EQ(document->isIncludeMaskNullWhenExcludingButton(nullptr, 0), c.expected.empty());
    }
}

TEST_F(FilterViewHostTest, OneRefreshBuildsTheMaskOnceAndALaterOneRebuildsItWhenAFilterChanged)
{
    filters.rejected = {3};
    document->refreshView(nullptr);
    const uint8_t *first = ds_mask_data(document->getMask()), *second = nullptr;
    const int clears = filters.clears;
    // Only the first filter rejects a row, yet each one is asked once.
    EXPECT_EQ(clears, DSFilterViewHost::maxFilters);
    second = ds_mask_data(document->getMask());
    EXPECT_EQ(first, second);
    EXPECT_EQ(filters.clears, clears);
    EXPECT_FALSE(document->table_mask_needs_update());

    // A refresh under which no filter changed keeps the snapshot unbuilt.
    document->refreshView(nullptr);
    EXPECT_TRUE(document->table_mask_needs_update());
    EXPECT_EQ(ds_mask_data(document->getMask()), first);
    // The unchanged count shows that nothing was rebuilt; an equal address alone could be reused
    // memory.
    EXPECT_EQ(filters.clears, clears);

    document->refreshView(nullptr);
    EXPECT_TRUE(document->table_mask_needs_update());
    // Changed after the refresh but before the read: the check happens when the mask is fetched,
    // so the new row 4 counts. FF & EF = EF, and row 3 is back.
    filters.rejected = {4};
    EXPECT_EQ(mask(), (std::vector<uint8_t>{0xEF, 0x03}));
    EXPECT_EQ(filters.clears, 2 * clears);
}

TEST_F(FilterViewHostTest, ARowAddedWithoutARefreshGrowsTheMask)
{
    table->setNum_records(16);
    filters.rejected = {0};
    document->refreshView(nullptr);
    EXPECT_EQ(mask(), (std::vector<uint8_t>{0xFE, 0xFF}));
    // The records grid's Tab adds a row and refreshes nothing.
    table->setNum_records(17);
    // The 17th row needs a third byte with only bit 0 set, though no filter changed and no refresh
    // ran.
    EXPECT_EQ(mask(), (std::vector<uint8_t>{0xFE, 0xFF, 0x01}));
}

TEST_F(FilterViewHostTest, TheLeaveOneOutMaskLeavesOutTheButtonsFilter)
{
    filters.rejected = {2};
    document->refreshView(nullptr);
    QObject *firstFilter = document->filterDelegateAtIndex(0);
    ASSERT_TRUE(firstFilter);
    // Leaving out the only filter that rejects rows leaves nothing to clear, so there is no mask.
    EXPECT_EQ(ds_mask_length(document->getMask(firstFilter, ds_filter_exclude_everything)), 0);
    EXPECT_TRUE(document->isIncludeMaskNullWhenExcludingButton(firstFilter, ds_filter_exclude_year));
    // Leaving out another slot keeps the first filter at work: row 2 clears bit 2, FF & FB = FB.
    const DSRowMaskRef leftOut = document->getMask(document->filterDelegateAtIndex(1), 0);
    ASSERT_EQ(ds_mask_length(leftOut), 2);
    const uint8_t *bytes = ds_mask_data(leftOut);
    EXPECT_EQ(bytes[0], 0xFB);
}

TEST_F(FilterViewHostTest, CreateFilterStopsAtSixAndDisablesTheAddButton)
{
    auto *add = document->document_window()->findChild<QPushButton *>(QStringLiteral("filter_add_button"));
    ASSERT_TRUE(add);
    EXPECT_EQ(document->numberOfFilters(), 3);
    // Starting from three filters, three clicks reach six; the last two land on a disabled button
    // and do nothing.
    for (int i = 0; i < 5; ++i)
        add->click();
    EXPECT_EQ(document->numberOfFilters(), 6);
    EXPECT_FALSE(add->isEnabled());
    // Called directly, past the disabled button, to show that the limit holds in the method too.
    document->createFilter(nullptr);
    EXPECT_EQ(document->numberOfFilters(), 6);

    table->setActive_filter_set(nullptr);
    document->createFilter(nullptr);
    EXPECT_EQ(document->numberOfFilters(), 3);
}

TEST_F(FilterViewHostTest, TheZoomButtonIsOffWhereverItIsDisabled)
{
    auto *zoom = document->document_window()->findChild<QPushButton *>(QStringLiteral("filter_zoom_button"));
    ASSERT_TRUE(zoom);
    filters.rejected = {5};
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    ASSERT_TRUE(zoom->isEnabled());
    zoom->click();
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_EQ(ds_mask_length(document->getZoomMask()), 2);
    document->showPane(DSRecordsViewDelegate::paneId, nullptr);
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_FALSE(zoom->isChecked());
    // The table's stored choice stays on; only the button's shown state went off with the pane.
    EXPECT_TRUE(table->boolForKey(QStringLiteral("zoom_to_filtered_values")));
}

// Uses no fixture, so no fakes are registered. Filters are set to show, so the empty mask comes
// from the missing classes and not from hidden filters.
TEST(FilterViewHostWithoutFilters, EveryMaskIsEveryRowUntilAFilterClassRegisters)
{
    ensureWindowTestApplication();
    DSStatDocumentWindow document;
    ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
    ds_object_cast<DSDataTable>(document.active_table())->setNum_records(10);
    ASSERT_TRUE(document.makeWindowControllers());
    document.active_table()->show_filters = true;
    EXPECT_FALSE(document.filterDelegateAtIndex(0));
    const DSRowMaskRef snapshot = document.getMask();
    const uint8_t *bytes = ds_mask_data(snapshot);
    EXPECT_EQ(ds_mask_length(snapshot), 0);
    EXPECT_EQ(bytes, nullptr);
}

} // namespace
