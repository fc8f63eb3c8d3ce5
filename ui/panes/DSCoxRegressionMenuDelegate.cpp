/*
 * Looks the document up at each call; null once the controller or its owner is missing.
 */
#include "ui/panes/DSCoxRegressionMenuDelegate.h"

#include "ui/panes/DSCoxModelOptionsViewDelegate.h"

DSDocumentContext *DSCoxRegressionMenuDelegate::document() const
{
    DSStatDocumentViewDelegate *owner = m_coxModelDelegate ? m_coxModelDelegate->owner() : nullptr;
    return owner ? owner->document() : nullptr;
}
