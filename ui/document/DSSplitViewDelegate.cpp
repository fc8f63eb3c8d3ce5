/*
 * Answers a DSSplitter's questions about its two sides from constant tables of rows keyed by pane
 * class, and keeps a flag of the active table in step with a dragged side. The splitter asks for
 * stretch factors and collapsibility as it is resized and for divider limits during a drag, then
 * reports the move, which may change the flag and tell the document. Subclasses supply other
 * tables through the Rules constructor and override the flag methods.
 */
#include "ui/document/DSSplitViewDelegate.h"

#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_views.h"

namespace {

using AbsorbRule = DSSplitViewDelegate::AbsorbRule;
using DividerRule = DSSplitViewDelegate::DividerRule;

// The paired rows measure the same second subview and split at one limit, so one side of a pair
// absorbs at a time: with that subview 700 wide the main pane takes the change, at 630 the sidebar
// does.
const AbsorbRule k_window_absorb[] = {
    {&typeid(DSMainPaneView), 1, true, 630, true},
    {&typeid(DSSidebarPaneView), 1, true, 630, false},
    {&typeid(DSStatPaneView), 1, false, 380, true},
    {&typeid(DSFilterPaneView), 1, false, 380, false},
};

// With the splitter's end at 1000, divider 0 between the sidebar and the main pane may stand from
// 150 to 400 (1000 - 600).
const DividerRule k_window_dividers[] = {
    {&typeid(DSSidebarPaneView), &typeid(DSMainPaneView), 600, 150},
    {&typeid(DSFilterPaneView), &typeid(DSStatPaneView), 350, 98},
};

bool isExactly(const QWidget *view, const std::type_info &type)
{
    // Null is tested first because typeid of a dereferenced null pointer throws.
    return view && typeid(*view) == type;
}

const QWidget *subviewAt(const DSSplitter *splitter, int i)
{
    return splitter->count() > i ? splitter->widget(i) : nullptr;
}

} // namespace

DSDocumentContext *DSSplitViewDelegate::document() const
{
    return m_document;
}

void DSSplitViewDelegate::setDocument(DSDocumentContext *document)
{
    m_document = document;
}

// The tables have static storage, which the spans in Rules rely on: they refer to the rows and
// copy none.
DSSplitViewDelegate::DSSplitViewDelegate(QObject *parent)
    : DSSplitViewDelegate({k_window_absorb, k_window_dividers, &typeid(DSFilterPaneView)}, parent)
{
}

DSSplitViewDelegate::DSSplitViewDelegate(const Rules &rules, QObject *parent) : QObject(parent), m_rules(rules)
{
}

bool DSSplitViewDelegate::shouldAdjustSizeOfSubview(const DSSplitter *splitter, const QWidget *subview,
                                                     bool growing) const
{
    // Room the window gains goes to the panes below the filter pane, short
    // or not: the filter pane keeps the height it was given (a document
    // reopened with it open would otherwise see it take the window's whole
    // growth to its size). It gives way when the window shrinks, as the
    // rows say.
    if (growing && isExactly(subview, typeid(DSStatPaneView)))
        return true;
    if (growing && isExactly(subview, typeid(DSFilterPaneView)))
        return false;
    for (const AbsorbRule &rule : absorbRules()) {
        if (!isExactly(subview, *rule.subview))
            continue;
        const QWidget *measured = subviewAt(splitter, rule.measured);
        if (!measured)
            return !rule.above;
        const int size = rule.width ? measured->width() : measured->height();
        return rule.above ? size > rule.limit : size <= rule.limit;
    }
    return false;
}

const DividerRule *DSSplitViewDelegate::dividerRule(const DSSplitter *splitter) const
{
    const QWidget *first = subviewAt(splitter, 0), *second = subviewAt(splitter, 1);
    // One matching side is enough, and the first such row wins.
    for (const DividerRule &rule : dividerRules())
        if (isExactly(first, *rule.first) || isExactly(second, *rule.second))
            return &rule;
    return nullptr;
}

int DSSplitViewDelegate::constrainMaxCoordinate(const DSSplitter *splitter, int proposed, int divider) const
{
    const DividerRule *rule = divider == 0 ? dividerRule(splitter) : nullptr;
    return rule ? proposed - rule->max_minus : proposed;
}

int DSSplitViewDelegate::constrainMinCoordinate(const DSSplitter *splitter, int proposed, int divider) const
{
    const DividerRule *rule = divider == 0 ? dividerRule(splitter) : nullptr;
    return rule ? proposed + rule->min_plus : proposed;
}

bool DSSplitViewDelegate::canCollapseSubview(const DSSplitter *, const QWidget *subview) const
{
    // In the document window this is the filter pane: with its minimum of 98, a drag to 40 (below
    // 49) shuts it and one to 60 stops at 98.
    return isExactly(subview, collapsibleClass());
}

bool DSSplitViewDelegate::isFlaggedSide(const QWidget *subview) const
{
    return dynamic_cast<const DSFilterPaneView *>(subview);
}

DSTable *DSSplitViewDelegate::flaggedTable() const
{
    return m_document ? m_document->active_table() : nullptr;
}

bool DSSplitViewDelegate::flag(const DSTable &table) const
{
    return table.show_filters;
}

void DSSplitViewDelegate::setFlag(DSTable &table, bool open)
{
    table.show_filters = open;
}

void DSSplitViewDelegate::flagDidChange(DSSplitter *splitter)
{
    // The rows the models see change with the filters.
    if (m_document)
        m_document->allModelsNeedRegression(splitter);
}

void DSSplitViewDelegate::splitViewDidResizeSubviews(DSSplitter *splitter)
{
    const int side = flaggedSubview();
    if (!isFlaggedSide(subviewAt(splitter, side)))
        return;
    DSTable *table = flaggedTable();
    if (!table)
        return;
    const bool open = splitter->sizes().value(side) > 0;
    // A drag reports many moves; only one that opens or shuts the side goes on to the models.
    if (flag(*table) == open)
        return;
    setFlag(*table, open);
    flagDidChange(splitter);
}
