/*
 * Supplies the default fit of a picture owner's model, over the owner's own row mask, and reports
 * success at once when no run is needed.
 */
#include "charts/DSPictureOwner.h"

#include "model/DSAppServices.h"
#include "model/DSError.h"
#include "model/DSStatDocument.h"
#include "regression/DSRegressionModel.h"

#include <cassert>

bool DSPictureOwner::fitPictureModel(DSRegressionModel *model, DSError *error)
{
    assert(model);
    if (!model->needs_regression())
        return true;
    // The snapshot is held for as long as the fit reads it.
    const DSRowMaskRef mask = pictureMask();
    // Without an application object the run gets a null fitting context.
    const DSAppServices *app = DSStatDocument::app_delegate();
    return model->runRegressionIfNeededForMask(ds_mask_data(mask), ds_mask_length(mask),
                                               app ? app->varrow_context() : nullptr, error);
}
