#pragma once

#include <QList>

class DSColumn;
class DSDocumentContext;

// What a model's fit puts into its table as new columns.
enum class DSModelResultColumns { Residuals, PredictedValues };

// Appends to the active model's table, as one undo step, the columns the
// model's outcomes make of their last fit: residuals of the rows the
// window's filters keep (NaN elsewhere), or predicted values of every row
// the outcome can predict. The model is fitted first when it needs it; a
// failed fit is not shown, and an outcome without a successful fit makes no
// column. Returns the columns appended, in outcome order (none without an
// active model). The document's pending changes are processed in every
// case.
QList<DSColumn *> ds_copy_model_result_columns(DSDocumentContext *document, DSModelResultColumns kind);
// The same for the active model's outcomes at the positions, in the order
// given; a position that names no outcome makes no column.
QList<DSColumn *> ds_copy_outcome_result_columns(DSDocumentContext *document, DSModelResultColumns kind,
                                                 const QList<qint64> &outcomePositions);
