#pragma once

#include "ui/document/DSStatDocumentOutlets.h"

#include <QObjectList>

// The document window's interface file "DSStatDocument": a main window of
// split views (the sidebar "tables_table" | the filter pane over the stat
// pane), a placeholder in the stat pane for each registered pane
// (DSPaneInfo: "summary_view", "records_view", "pivot_view", and in
// "model_pane" "model_view", whose own file holds "predictor_view"), and the
// three toolbars "summary_toolbar", "summary_toolbar_no_model" and
// "model_toolbar" whose items are named by identifier ("summary1", ...; a
// pane's identifier is its id). Panes not built yet are empty views of
// those names. Built after the panes are registered.
class DSStatDocumentNib
{
public:
    using Outlets = DSStatDocumentOutlets;

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The fixed parts among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
