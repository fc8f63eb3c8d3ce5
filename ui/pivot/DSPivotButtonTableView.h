#pragma once

#include <QPointer>
#include <QTableView>
#include <QAbstractButton>


// A list of the pivot pane whose delete key clicks the pane's delete
// button for it (the function list's and the pivot list's), so the key
// works exactly when the button does.
class DSPivotButtonTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    QAbstractButton *delete_button() const { return m_deleteButton; }
    void setDelete_button(QAbstractButton *button) { m_deleteButton = button; }
    // Whether the delete key acts now: the button is there and enabled.
    bool canDelete() const;
    // Clicks the button when canDelete(); nothing otherwise.
    void deleteSelection();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QAbstractButton> m_deleteButton;
};
