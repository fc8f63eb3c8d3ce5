#pragma once

#include "ui/document/DSPaneSplitViewDelegate.h"

// The model pane: the model and predict views against the results, the
// outcomes against the explanatory variables, each table against its
// hypothesis or scatterplot. The results collapse, and show_results follows
// them while the table shows its model side; the predict view refreshes
// after the model pane.
class DSModelSplitViewDelegate : public DSPaneSplitViewDelegate
{
    Q_OBJECT

public:
    explicit DSModelSplitViewDelegate(QObject *parent = nullptr);

    DSStatDocumentViewDelegate *model_delegate() const { return pane(); }
    void setModel_delegate(DSStatDocumentViewDelegate *model) { setPane(model); }

protected:
    void flagDidChange(DSSplitter *splitter) override;
};
