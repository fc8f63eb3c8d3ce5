/*
 * Closes the document's popovers when the mouse is released over the widget, then lets QWidget
 * handle the event; until setDocument() has supplied a document, a release closes nothing.
 */
#include "ui/document/DSStatDocumentPaneView.h"

#include "ui/DSApplication.h"
#include "ui/document/DSDocumentContext.h"

DSStatDocumentPaneView::DSStatDocumentPaneView(QWidget *parent) : QWidget(parent)
{
    DSApplication::markPaintsFromCaches(this);
}

void DSStatDocumentPaneView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_document)
        m_document->closePopovers(nullptr);
    QWidget::mouseReleaseEvent(event);
}

DSDocumentContext *DSStatDocumentPaneView::document() const
{
    return m_document;
}

void DSStatDocumentPaneView::setDocument(DSDocumentContext *document)
{
    m_document = document;
}
