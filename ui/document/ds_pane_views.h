#pragma once

#include "ui/DSApplication.h"
#include "ui/document/DSStatDocumentPaneView.h"

#include <QWidget>

// The views that split views divide. They have no behaviour of their own:
// the split-view rules (DSSplitViewDelegate and its pane subclasses)
// recognise a side by its exact class, so they live together here rather
// than one empty file pair each. They paint only their background, so they
// repaint while a statistic is computed, as Qt's plain widgets do.
#define DS_PANE_VIEW(Name, Base)                                                                                      \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(QWidget *parent = nullptr) : Base(parent) { DSApplication::markPaintsFromCaches(this); }         \
    };

// The document window.
DS_PANE_VIEW(DSSidebarPaneView, QWidget)
DS_PANE_VIEW(DSMainPaneView, QWidget)
DS_PANE_VIEW(DSStatPaneView, DSStatDocumentPaneView)
DS_PANE_VIEW(DSFilterPaneView, DSStatDocumentPaneView)

// The summary pane: the column list (its previews) against the pictures,
// and inside the pictures the covariate views.
DS_PANE_VIEW(DSStatTablePaneView, QWidget)
DS_PANE_VIEW(DSStatPicturePaneView, QWidget)
DS_PANE_VIEW(DSStatPreviewPaneView, QWidget)
DS_PANE_VIEW(DSStatUnivariatePicturePaneView, QWidget)
DS_PANE_VIEW(DSStatBivariatePicturePaneView, QWidget)
DS_PANE_VIEW(DSCovariatePaneView, QWidget)
DS_PANE_VIEW(DSCovariateTablePaneView, QWidget)

// The model pane.
DS_PANE_VIEW(DSModelAndPredictPaneView, QWidget)
DS_PANE_VIEW(DSResultPaneView, QWidget)
DS_PANE_VIEW(DSOutcomePaneView, QWidget)
DS_PANE_VIEW(DSExplanatoryPaneView, QWidget)
DS_PANE_VIEW(DSExplanatoryTablePaneView, QWidget)
DS_PANE_VIEW(DSExplanatoryHypothesisPaneView, QWidget)
DS_PANE_VIEW(DSOutcomeTablePaneView, QWidget)
DS_PANE_VIEW(DSOutcomeScatterplotPaneView, QWidget)

// The pivot pane.
DS_PANE_VIEW(DSPivotPaneView, QWidget)
DS_PANE_VIEW(DSPivotAggregationPaneView, QWidget)
DS_PANE_VIEW(DSPivotAggregationListPaneView, QWidget)
DS_PANE_VIEW(DSPivotAggregationSearchPaneView, QWidget)
DS_PANE_VIEW(DSPivotTablePaneView, QWidget)
DS_PANE_VIEW(DSPivotListPaneView, QWidget)

// Views of the interface files that no rule names.
DS_PANE_VIEW(DSRecordPaneView, QWidget)
DS_PANE_VIEW(DSRecordTablePaneView, QWidget)
DS_PANE_VIEW(DSFilterTablePaneView, QWidget)
DS_PANE_VIEW(DSModelPaneView, QWidget)

#undef DS_PANE_VIEW
