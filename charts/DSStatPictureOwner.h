#pragma once

#include <memory>

class DSStatisticalTest;
class QObject;

// What the summary picture asks of the summary pane that shows it, beside
// what every picture owner answers: mirror a changed category selection
// into the pane, redraw the pane's controls and picture, and toggle the
// formatting options on a double click; and the test the pane's bottom
// line states, which the picture draws when the selection has no one
// column to show (two columns compared).
class DSStatPictureOwner
{
public:
    virtual ~DSStatPictureOwner() = default;

    // Selects in the statistics outline what the table's column selection
    // holds.
    virtual void refreshSummaryTableSelection(QObject *sender) = 0;
    // Refreshes the pane's controls and picture, not the outline's rows.
    virtual void refreshSummaryViewNoTable(QObject *sender) = 0;
    virtual void showHideFormattingOptions(QObject *sender) = 0;
    // Whether the tutorial's step dims the picture; no here.
    virtual bool isPictureDimmedByTutorial() const { return false; }
    // The test the bottom line states for the selection, or null; null here.
    virtual std::shared_ptr<const DSStatisticalTest> pictureTest() const { return nullptr; }
};
