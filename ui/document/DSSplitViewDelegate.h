#pragma once

#include "ui/document/DSDocumentContextPointer.h"

#include <QObject>

#include <span>
#include <typeinfo>

class DSSplitter;
class DSDocumentContext;
class DSTable;
class QWidget;

// The rules of a split view: which side absorbs a resize, where divider 0
// may go, which side may collapse, and the table flag that follows the user
// collapsing or opening that side by dragging. The sides are recognised by
// their marker classes (ds_pane_views.h): the size rules by exact class, the
// flag's side by class or subclass.
//
// This class holds the document window's rules (the sidebar against the
// main pane, the filter pane against the statistics pane; the flag
// show_filters); the summary, model and pivot panes subclass it with their
// tables and flags.
//
// Main thread only. The document is not owned.
class DSSplitViewDelegate : public QObject
{
    Q_OBJECT

public:
    // A row of the absorb table: the subview of that exact class takes the
    // split view's change of size while the measured side's width (or
    // height) is above the limit (above set) or at most it; without the
    // measured side the answer is the opposite of above.
    struct AbsorbRule
    {
        const std::type_info *subview;
        int measured;  // 0: the first subview, 1: the second
        bool width;
        int limit;
        bool above;
    };
    // A row of the divider table: when the first subview is of the first
    // class or the second of the second, divider 0's maximum keeps max_minus
    // for the second side and its minimum min_plus for the first.
    struct DividerRule
    {
        const std::type_info *first;
        const std::type_info *second;
        int max_minus;
        int min_plus;
    };

    // A split view's tables: absorb rows, divider rows, and the exact class
    // of the side that may collapse.
    struct Rules
    {
        std::span<const AbsorbRule> absorb;
        std::span<const DividerRule> dividers;
        const std::type_info *collapsible;
    };

    // The document window's rules.
    explicit DSSplitViewDelegate(QObject *parent = nullptr);

    DSDocumentContext *document() const;
    void setDocument(DSDocumentContext *document);

    // Whether the subview takes the split view's change of size: the rule
    // of the first row of its exact class; no for any other subview.
    // While the split view grows, the statistics pane takes the change and
    // the filter pane none, whatever their sizes.
    bool shouldAdjustSizeOfSubview(const DSSplitter *splitter, const QWidget *subview, bool growing = false) const;
    // The divider's extreme positions given the proposed ones (the split
    // view's own ends): only divider 0 of a pair of sides the table names is
    // limited; otherwise the proposed value.
    int constrainMaxCoordinate(const DSSplitter *splitter, int proposed, int divider) const;
    int constrainMinCoordinate(const DSSplitter *splitter, int proposed, int divider) const;
    // Only the subview of the exact collapsible class.
    virtual bool canCollapseSubview(const DSSplitter *splitter, const QWidget *subview) const;
    // After the user moved a divider: when the flag's side is the split
    // view's and its condition holds, a flag that disagrees with the side
    // (open, collapsed) follows it and flagDidChange() runs.
    void splitViewDidResizeSubviews(DSSplitter *splitter);

    // The rules, for the splitters and their tests.
    std::span<const AbsorbRule> absorbRules() const { return m_rules.absorb; }
    std::span<const DividerRule> dividerRules() const { return m_rules.dividers; }
    const std::type_info &collapsibleClass() const { return *m_rules.collapsible; }

protected:
    DSSplitViewDelegate(const Rules &rules, QObject *parent);

    // The position of the subview whose flag is kept, and whether the view
    // there is of its class (or a subclass).
    virtual int flaggedSubview() const { return 0; }
    virtual bool isFlaggedSide(const QWidget *subview) const;
    // The table whose flag follows the side, or null when the condition to
    // act does not hold.
    virtual DSTable *flaggedTable() const;
    virtual bool flag(const DSTable &table) const;
    virtual void setFlag(DSTable &table, bool open);
    // After the flag changed, with the split view as sender.
    virtual void flagDidChange(DSSplitter *splitter);

private:
    // The first row of the divider table the split view's sides match.
    const DividerRule *dividerRule(const DSSplitter *splitter) const;

    Rules m_rules;
    DSDocumentContextPointer m_document;
};
