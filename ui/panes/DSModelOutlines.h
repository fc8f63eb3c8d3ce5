#pragma once

#include <QList>
#include <QPointer>

#include <memory>

class DSExplanatoryOutlineDelegate;
class DSExplanatoryOutlineView;
class DSExplanatoryVariable;
class DSModelOutlineHost;
class DSOutcomeOutlineDelegate;
class DSOutcomeOutlineView;
class DSOutcomeVariable;
class DSStatDocumentViewDelegate;
class QWidget;

// The model pane's two outlines as the pane holds them: each view in its
// container with its data source, its variable menu as its context menu,
// the window's column-visibility menu of that outline on its header, and
// columns wide enough for what they show.
//
// Main thread only. The views belong to their containers; the data sources
// and menus to this object, which the pane keeps for its life.
class DSModelOutlines
{
public:
    // Builds both outlines into the containers (either may be null: that
    // outline is then not built). The pane is the outlines' owner and host.
    DSModelOutlines(DSStatDocumentViewDelegate *pane, DSModelOutlineHost *host, QWidget *outcomeContainer,
                    QWidget *explanatoryContainer);
    ~DSModelOutlines();

    // The views; null when not built or gone with their window.
    DSOutcomeOutlineView *outcome_table() const;
    DSExplanatoryOutlineView *explanatory_table() const;

    void reloadOutcomes();
    void reloadExplanatory();
    // The selected rows' outcomes and variables.
    QList<DSOutcomeVariable *> selectedOutcomeVariables() const;
    QList<DSExplanatoryVariable *> selectedExplanatoryVariables() const;

private:
    QPointer<DSOutcomeOutlineView> m_outcomeView;
    QPointer<DSExplanatoryOutlineView> m_explanatoryView;
    std::unique_ptr<DSOutcomeOutlineDelegate> m_outcomes;
    std::unique_ptr<DSExplanatoryOutlineDelegate> m_explanatory;
};
