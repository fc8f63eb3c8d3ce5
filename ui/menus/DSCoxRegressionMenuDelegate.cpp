/*
 * Reaches the document through the Cox model delegate's owner, giving null when either link is
 * missing.
 */
#include "ui/menus/DSCoxRegressionMenuDelegate.h"

#include "ui/panes/DSCoxModelOptionsViewDelegate.h"

DSStatDocumentWindow *DSCoxRegressionMenuDelegate::document() const
{
    DSStatDocumentViewDelegate *owner = m_coxModelDelegate ? m_coxModelDelegate->owner() : nullptr;
    return owner ? owner->document() : nullptr;
}
