#pragma once

// The model pane's interface file, "DSStatDocumentModel": the outcomes
// (their outline's place, the model and role options, the residual picture
// with its options) beside the explanatory variables (their outline's
// place, the variance and fixed-effects options, the coefficient picture
// with the hypothesis controls), over the predictions table.
namespace DSModelNib {
void registerNib();
}
