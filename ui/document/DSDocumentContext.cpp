#include "ui/document/DSDocumentContext.h"

#include "model/DSError.h"
#include "model/DSStatDocument.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentWindowHost.h"

#include <cassert>

bool DSDocumentContext::isTutorialRunning()
{
    DSDocumentWindowHost *application = host();
    return application && application->tutorialRunsOn(statDocument());
}

bool DSDocumentContext::ensureFitted(DSRegressionModel *model, DSError *error)
{
    assert(model);
    if (!model->needs_regression())
        return true;
    // The snapshot is held for as long as the fit reads it.
    const DSRowMaskRef mask = getMask();
    DSDocumentWindowHost *application = host();
    return model->runRegressionIfNeededForMask(ds_mask_data(mask), ds_mask_length(mask),
                                               application ? application->varrow_context() : nullptr, error);
}
