#pragma once

#include "model/DSRowMask.h"

#include <QString>

class DSRegressionModel;
class DSStyle;
class DSTable;
struct DSError;

// What a picture view asks of the pane controller that shows it (every pane
// controller is one): the pane's style sheet, the document's active table,
// and closing the document's filter popover when the picture is clicked.
class DSPictureOwner
{
public:
    virtual ~DSPictureOwner() = default;

    // The pane's default style sheet, kept by the controller for its life.
    virtual DSStyle *style() = 0;
    // The active table of the controller's document, or null.
    virtual DSTable *pictureActiveTable() const = 0;
    // Closes the filter popover of the controller's document, if one is open.
    virtual void closeFilterPopover() = 0;

    // The document's row mask; null (every row) here.
    virtual DSRowMaskRef pictureMask() { return nullptr; }
    // The row mask again when the table zooms pictures to the filtered
    // values (painters take their value axes from its rows); null (axes
    // over every row) otherwise, and here.
    virtual DSRowMaskRef pictureZoomMask() { return nullptr; }
    // The filter pane's active condition, which titles add in brackets;
    // empty while the pane is hidden, and here.
    virtual QString pictureConditionString() const { return {}; }
    // Presents the error of a picture's failed work (a regression run) once,
    // with the system beep, after the event being handled; nothing here.
    virtual void presentPictureError(const DSError &) {}
    // Fits the model the picture shows when it needs a run: true when
    // nothing was needed or the run succeeded, false with the first failed
    // outcome's error in *error (the model keeps it too). A pane fits over
    // its document's mask with the application's fitting context; here,
    // over pictureMask() with the application object's context.
    virtual bool fitPictureModel(DSRegressionModel *model, DSError *error);
    // The step of the tutorial running on the owner's document; 0 when none
    // runs, and here. Pictures dim themselves at the steps that talk about
    // other parts of the pane.
    virtual qint64 pictureTutorialStep() const { return 0; }
};
