/*
 * Runs a hook just before a combo box opens its list, and supplies menuNeedsUpdate(), which
 * matches the hook's argument and sets the check marks from the pane's visible functions.
 */
#include "ui/pivot/DSPivotFunctionListMenuDelegate.h"

#include "ui/pivot/DSPivotViewDelegate.h"

void DSPivotFunctionPopUpButton::showPopup()
{
    if (m_willPopUp)
        m_willPopUp(this);
    QComboBox::showPopup();
}

DSPivotFunctionListMenuDelegate::DSPivotFunctionListMenuDelegate(DSPivotViewDelegate *owner) : m_owner(owner) {}

void DSPivotFunctionListMenuDelegate::menuNeedsUpdate(QComboBox *button)
{
    if (!m_owner || !button)
        return;
    const DSIndexSet tags = m_owner->visiblePivotFunctions();
    for (int i = 0; i < button->count(); ++i) {
        const QVariant tag = button->itemData(i);
        // Items without a tag, such as separators, stay as they are.
        if (!tag.isValid())
            continue;
        if (tag.toLongLong() == -1) {
            button->setItemText(i, QStringLiteral("Select Multiple..."));
            continue;
        }
        button->setItemData(i, tags.count(tag.toLongLong()) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}
