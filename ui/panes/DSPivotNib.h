#pragma once

// The pivot pane's interface file "DSStatDocumentPivot": the column search
// list with the function pop-ups beside the list of aggregations, and the
// input selectors over the grid with the collapsible list of pivots below.
namespace DSPivotNib {

// Registers the file with DSNib; once per process.
void registerNib();


} // namespace DSPivotNib
