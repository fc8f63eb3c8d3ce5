#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QPointer>

#include <QPushButton>

// The Predict view's stratum pop-up, rebuilt as it opens: for a stratified
// outcome of the active prediction, one item per stratum (the
// stratification column's categories in the order of the fit's stratum
// numbers), the prediction's stratum selected; a stored stratum that is no
// longer among them becomes stratum 0.
//
// Main thread only. The button is not owned.
class DSPredictionStratumMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    QPushButton *stratum_button() const { return m_button; }
    void setStratum_button(QPushButton *button) { m_button = button; }

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // The prediction takes the tag as its stratum; then a refresh.
    void selectOutcomeStratumValue(QAction *item);

protected:
    MenuLayout menuLayout() override;

private:
    // The button shows the item as its choice.
    void selectItem(QAction *item);

    QPointer<QPushButton> m_button;
};
