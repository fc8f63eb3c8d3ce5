#pragma once

#include <QList>

class DSExplanatoryColumnVariable;
class DSExplanatoryVariable;
class DSOutcomeVariable;
class DSRegressionModel;
class DSDocumentContext;
class QAction;
class QMenu;

// What the model variable menus share: the active table's active model,
// the selections of the model pane's outlines, the pane's results table,
// and the tag an item made by code carries.

// Null without a document, an active table or an active model.
DSRegressionModel *ds_active_model(DSDocumentContext *document);
// The selected explanatory variables of the model pane's outline (none
// without the pane).
QList<DSExplanatoryVariable *> ds_selected_explanatory_variables(DSDocumentContext *document);
QList<DSOutcomeVariable *> ds_selected_outcome_variables(DSDocumentContext *document);
// The one selected variable when exactly one is selected and it is a column
// variable; else null.
DSExplanatoryColumnVariable *ds_single_selected_column_variable(DSDocumentContext *document);
// The model pane rebuilds its predictions table's columns (nothing without
// the pane).
void ds_rebuild_results_table(DSDocumentContext *document);
// An item of the menu targeting the call with its tag: enabled, unchecked
// unless checkable is set, with an empty key equivalent.
QAction *ds_add_tagged_item(QMenu *menu, const QString &title, qint64 tag, bool checkable);
qint64 ds_tag_of_item(const QAction *item);
