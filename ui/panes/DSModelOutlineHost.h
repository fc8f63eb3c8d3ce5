#pragma once

#include <QList>

#include <cstdint>

class DSExplanatoryOutlineView;
class DSExplanatoryVariable;
class DSOutcomeOutlineView;
class DSOutcomeVariable;
class DSResidualPictureView;
class QObject;

// What the outcome and explanatory outlines and the model variable menus ask
// of the model pane that shows them: its refresh steps, its results table,
// its residual picture and the two outlines whose selections are the
// document's selected outcome and explanatory variables. The pane
// controller implements it beside its DSStatDocumentViewDelegate base; the
// outlines find it through their owner.
//
// Main thread only.
class DSModelOutlineHost
{
public:
    virtual ~DSModelOutlineHost() = default;

    // Reloads the outcome outline (rows, expansion, selection) and what
    // follows from the active outcome.
    virtual void refreshOutcomeView(QObject *sender) = 0;
    // Reloads the explanatory outline and what follows from it.
    virtual void refreshExplanatoryView(QObject *sender) = 0;
    // Redraws the coefficient picture of the active explanatory variable.
    virtual void refreshCoefficientView(QObject *sender) = 0;
    // Rebuilds the predictions table's columns.
    virtual void rebuildResultsTable() = 0;
    // The residual picture, or null while the pane shows none.
    virtual DSResidualPictureView *residual_scatterplot() const = 0;
    // Redraws only the strips of the residual picture at the category
    // positions of the estimate indexes.
    virtual void refreshScatterplotForEstimateIndexes(const QList<qint64> &indexes) = 0;
    // The outlines; null before the pane built them.
    virtual DSOutcomeOutlineView *outcome_table() const = 0;
    virtual DSExplanatoryOutlineView *explanatory_table() const = 0;
};
