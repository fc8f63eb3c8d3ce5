#pragma once

#include "ui/panes/DSModelOutlineView.h"

class DSExplanatoryOutlineDelegate;

// The model pane's explanatory outline: the Delete command applies only to
// a selected variable row, and removes that variable from the model.
//
// Main thread only.
class DSExplanatoryOutlineView : public DSModelOutlineView
{
    Q_OBJECT

public:
    using DSModelOutlineView::DSModelOutlineView;

    // The outline's data source, or null before the pane attached it.
    DSExplanatoryOutlineDelegate *outlineDelegate() const;
    void delete_() override;
    bool respondsToDelete() const override;

protected:
    // A press in the first column (the check box) does not select the row.
    void mousePressEvent(QMouseEvent *event) override;
};
