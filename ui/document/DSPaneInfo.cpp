/*
 * Keeps the ordered registry of panes and translates between a pane and the bits of a table's view
 * flags. Choosing a pane writes its bit into its side's byte; flaggedPane() reads it back by
 * walking the registry, and the other queries build on that walk or a similar one. Pointers handed
 * out point into the registry's vector, so registering or unregistering a pane can invalidate
 * them.
 */
#include "ui/document/DSPaneInfo.h"

#include "model/DSTable.h"

#include <algorithm>

namespace {

std::vector<DSPaneInfo> &registry()
{
    static std::vector<DSPaneInfo> panes;
    return panes;
}

// The pane's bit in place in the table's view flags.
quint64 flagBits(const DSPaneInfo &pane)
{
    // A data pane with flag 2 gives 2 << 8 = 0x200, a model pane with flag 2 gives 0x20000. A flag
    // above 0xFF would spill into the next byte.
    return pane.flag << (8 * int(pane.side));
}

} // namespace

bool DSPaneInfo::isChosenBy(const DSTable *table) const
{
    if (!table)
        return false;
    const bool sideShown = side == Side::Data ? table->showTable() : table->showModel();
    // Compares addresses, so a copy of a registered pane is never the chosen one; ask the
    // registry's own element.
    return sideShown && flaggedPane(table, side) == this;
}

void DSPaneInfo::choose(DSTable *table) const
{
    if (side == Side::Data)
        table->setShowTable(true);
    else
        table->setShowModel(true);
    // One pane a side: the pane's bit replaces its side's byte.
    const quint64 byte = quint64(0xFF) << (8 * int(side));
    // With flags 0x10200, choosing the data pane of flag 1 clears 0xFF00 and gives 0x10100; the
    // model side's choice stays.
    table->setViewFlags((table->viewFlags() & ~byte) | flagBits(*this));
    if (didChoose)
        didChoose(table);
}

bool DSPaneInfo::isAvailableFor(const DSTable *table) const
{
    if (!table)
        return false;
    return needs == Needs::ActiveTable || !table->sortedRegressionModels().isEmpty();
}

void DSPaneInfo::registerPane(DSPaneInfo info)
{
    if (info.registerNibs)
        info.registerNibs();
    auto &panes = registry();
    const auto same = std::find_if(panes.begin(), panes.end(), [&](const DSPaneInfo &pane) { return pane.id == info.id; });
    if (same != panes.end())
        *same = std::move(info);
    else
        panes.push_back(std::move(info));
}

void DSPaneInfo::unregisterPane(const QString &id)
{
    // An unknown id removes nothing.
    std::erase_if(registry(), [&](const DSPaneInfo &pane) { return pane.id == id; });
}

const std::vector<DSPaneInfo> &DSPaneInfo::registered()
{
    return registry();
}

std::vector<const DSPaneInfo *> DSPaneInfo::ofSide(Side side)
{
    std::vector<const DSPaneInfo *> panes;
    for (const DSPaneInfo &pane : registry())
        if (pane.side == side)
            panes.push_back(&pane);
    return panes;
}

const DSPaneInfo *DSPaneInfo::find(const QString &id)
{
    for (const DSPaneInfo &pane : registry())
        if (pane.id == id)
            return &pane;
    return nullptr;
}

const DSPaneInfo *DSPaneInfo::flaggedPane(const DSTable *table, Side side)
{
    // A pane whose flag is 0 has no bit to match and is never returned here.
    if (table)
        for (const DSPaneInfo &pane : registry())
            if (pane.side == side && (table->viewFlags() & flagBits(pane)))
                return &pane;
    return nullptr;
}

const DSPaneInfo *DSPaneInfo::shownPane(const DSTable *table, Side side)
{
    if (const DSPaneInfo *flagged = flaggedPane(table, side))
        return flagged;
    // No bit is set, so registration order decides the default; isChosenBy() still answers false
    // for that pane.
    for (const DSPaneInfo &pane : registry())
        if (pane.side == side)
            return &pane;
    return nullptr;
}
