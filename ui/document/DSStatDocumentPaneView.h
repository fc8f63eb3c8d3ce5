#pragma once

#include "ui/document/DSDocumentContextPointer.h"

#include <QWidget>

class DSDocumentContext;

// The view class of the document window's panes (the stat pane, the filter
// pane): a click in one closes the filter-set popover. It paints only its
// background: it repaints while a statistic is computed.
class DSStatDocumentPaneView : public QWidget
{
    Q_OBJECT

public:
    explicit DSStatDocumentPaneView(QWidget *parent = nullptr);

    DSDocumentContext *document() const;
    void setDocument(DSDocumentContext *document);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DSDocumentContextPointer m_document;
};
