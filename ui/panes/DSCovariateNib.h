#pragma once

// The covariate pane's interface file, "DSStatDocumentCovariate": the
// covariate search, outline and button bars beside the covariate picture
// (in a scroll area) with the option panels that share one place under it.
namespace DSCovariateNib {
void registerNib();
}
