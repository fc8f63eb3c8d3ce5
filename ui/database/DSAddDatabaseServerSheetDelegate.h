#pragma once

#include "ui/database/DSHostnameTextField.h"
#include "database/DSReachabilityDelegate.h"
#include "ui/database/DSDatabaseListNib.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

class DSDatabaseServerListDelegate;

// The saved-servers window's add-server sheet: takes a host name, warns
// "Unreachable host" while the typed host resolves but cannot be reached,
// and hands the name to the window's controller on Save (whatever it
// holds: nothing checks host names). Checks reachability only while shown.
//
// Main thread only. Lives in the window's interface file; the window's
// controller owns it.
class DSAddDatabaseServerSheetDelegate : public QObject, public DSReachabilityDelegate
{
public:
    explicit DSAddDatabaseServerSheetDelegate(DSDatabaseServerListDelegate *db_delegate);

    // Takes the sheet's widgets from the window controller's interface file
    // and puts did_check_view where checking_view is.
    void awakeFromNib(const DSDatabaseListNib::AddServerSheetOutlets &ui);
    void teardown();

    QDialog *sheet() const { return m_sheet; }
    // The sheet's widgets, all null until it is built; valid while sheet()
    // lives.
    const DSDatabaseListNib::AddServerSheetOutlets &outlets() const { return m_ui; }
    int state() const { return m_state; }
    bool isShown() const { return m_shown; }

    // Empties the field, starts its check and shows the sheet on the window.
    void showSheet(QWidget *window);
    void setHostnameState(int state) override;
    void refreshView(QObject *sender);
    // Save: the window's addServerWithName() with the field's text; ends.
    void saveSheet(QObject *sender);
    // Cancel: ends.
    void closeSheet(QObject *sender);
    void didEndSheet();

private:
    DSDatabaseServerListDelegate *m_db_delegate;
    int m_state = 0;
    bool m_shown = false;
    DSDatabaseListNib::AddServerSheetOutlets m_ui{};
    // The sheet while it lives (its widgets go with it).
    QPointer<QDialog> m_sheet;
};
