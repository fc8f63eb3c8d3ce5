/*
 * Links a split view's collapsible side to a flag on the table its pane shows. The path runs from
 * pane to document to active table, and any missing link yields null. The pane is held weakly, so
 * it may be destroyed first.
 */
#include "ui/document/DSPaneSplitViewDelegate.h"

#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentViewDelegate.h"

DSStatDocumentViewDelegate *DSPaneSplitViewDelegate::pane() const
{
    return m_pane;
}

void DSPaneSplitViewDelegate::setPane(DSStatDocumentViewDelegate *pane)
{
    m_pane = pane;
}

DSPaneSplitViewDelegate::DSPaneSplitViewDelegate(const Rules &rules, const Flag &flag, QObject *parent)
    : DSSplitViewDelegate(rules, parent), m_flag(flag)
{
}

DSDocumentContext *DSPaneSplitViewDelegate::paneDocument() const
{
    return m_pane ? m_pane->document() : nullptr;
}

DSTable *DSPaneSplitViewDelegate::flaggedTable() const
{
    DSDocumentContext *window = paneDocument();
    DSTable *table = window ? window->active_table() : nullptr;
    // A table failing the flag's condition counts as none, so its stored flag stays untouched.
    return table && m_flag.acts(*table) ? table : nullptr;
}

void DSPaneSplitViewDelegate::flagDidChange(DSSplitter *splitter)
{
    if (m_pane)
        m_pane->refreshView(splitter);
}
