#pragma once

#include "ui/panes/DSModelViewDelegate.h"

#include <QPointer>
#include <QTableView>



// The predictions table of the model pane: a table view that answers the
// Delete command for the active prediction (while the model has more than
// one) and shows its variable columns' pop-up cells as pop-ups.
//
// Main thread only. The pane controller is not owned.
class DSResultsTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DSResultsTableView(QWidget *parent = nullptr);

    DSModelViewDelegate *model_delegate() const { return m_modelDelegate; }
    void setModel_delegate(DSModelViewDelegate *delegate) { m_modelDelegate = delegate; }

    // Whether Delete acts: an active prediction and more than one.
    bool respondsToDelete() const;
    // Deletes the active prediction under the document's is_updating flag
    // (the one at its place, or the one before, becomes active); beeps
    // when it may not. The document refreshes either way.
    void deleteActivePrediction();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<DSModelViewDelegate> m_modelDelegate;
};
