#pragma once

#include "ui/window/DSDocumentContextPointer.h"

#include <QWidget>

class DSDocumentContext;

// The view class of the document window's panes (the stat pane, the filter
// pane): a click in one closes the filter-set popover.
class DSStatDocumentPaneView : public QWidget
{
    Q_OBJECT

public:
    explicit DSStatDocumentPaneView(QWidget *parent = nullptr) : QWidget(parent) {}

    DSDocumentContext *document() const;
    void setDocument(DSDocumentContext *document);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DSDocumentContextPointer m_document;
};
