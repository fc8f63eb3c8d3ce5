#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The Join to Table submenu, rebuilt as it opens: one item "Name..." per
// table of the document but the active one. Choosing one opens the
// joined-column sheet that brings the clicked or selected columns of the
// active table into the chosen table.
//
// Main thread only.
class DSColumnJoinToTableMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // The joined-column sheet for the table at the index.
    void createJoinedColumn(qint64 tableIndex);

protected:
    MenuLayout menuLayout() override;
};
