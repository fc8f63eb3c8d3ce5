#pragma once

// The Predict view's interface file, "DSStatDocumentPredict": the outcome
// and stratum pop-ups over the scrolling equation with its coefficient
// picture and value controls, beside the predicted value with its type and
// confidence controls, the response picture and the predicted survival
// picture; the hidden slider and pop-up templates the controls are copied
// from.
namespace DSPredictNib {
void registerNib();
}
