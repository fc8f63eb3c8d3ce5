#pragma once

class DSDataTable;
class DSDocumentContext;

// A new table "<name> Pivot" of the active pivot's rows, as the pivot shows
// them under the window's current row mask (the pivot is recomputed first,
// so the table holds what the grid shows even when the pane never drew
// it): the input columns, then every enabled aggregation's. It is made one
// undo step, becomes the active table and the window refreshes. Null (and
// nothing changed) without an active table or pivot.
DSDataTable *ds_table_from_pivot(DSDocumentContext *document);
