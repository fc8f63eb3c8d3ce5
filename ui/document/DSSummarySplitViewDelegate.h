#pragma once

#include "ui/document/DSPaneSplitViewDelegate.h"

// The summary pane: the column list against the pictures, the covariate
// views inside them. The pictures collapse (never while the tutorial runs
// on the document) and showSummaryCharts follows them.
class DSSummarySplitViewDelegate : public DSPaneSplitViewDelegate
{
    Q_OBJECT

public:
    explicit DSSummarySplitViewDelegate(QObject *parent = nullptr);

    DSStatDocumentViewDelegate *summary_delegate() const { return pane(); }
    void setSummary_delegate(DSStatDocumentViewDelegate *summary) { setPane(summary); }

    bool canCollapseSubview(const DSSplitter *splitter, const QWidget *subview) const override;
};
