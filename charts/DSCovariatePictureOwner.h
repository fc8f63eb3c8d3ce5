#pragma once

class DSColumn;
class QObject;

// What the covariate picture asks of the covariate pane that shows it,
// beside what every picture owner answers: refresh the summary pane after a
// click changed a selection, toggle the formatting options on a double
// click, and bring a covariate's row of the covariates outline into view.
class DSCovariatePictureOwner
{
public:
    virtual ~DSCovariatePictureOwner() = default;

    // The document's summary pane refreshes itself (outline, controls and
    // pictures).
    virtual void refreshSummaryPane(QObject *sender) = 0;
    virtual void showHideFormattingOptions(QObject *sender) = 0;
    // Scrolls the covariates outline to the covariate's row.
    virtual void scrollCovariateToVisible(DSColumn *covariate) = 0;
    // The picture shows a render drawn off the window's thread, with the
    // category summaries it made stored: the pane's controls that read
    // them may change. Nothing here.
    virtual void covariatePictureDidRender() {}
};
