#pragma once

#include "database/DSHostnameTextField.h"
#include "database/DSReachabilityDelegate.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

class DSDatabaseServerListDelegate;
class QLabel;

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

    // Finds its outlets among the window controller's objects and puts
    // did_check_view where checking_view is.
    void awakeFromNib(DSDatabaseServerListDelegate *owner);
    void teardown();

    QDialog *sheet() const { return m_sheet; }
    DSHostnameTextField *hostname_text_field() const { return m_hostname; }
    QWidget *did_check_view() const { return m_didCheckView; }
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
    QPointer<QDialog> m_sheet;
    QPointer<DSHostnameTextField> m_hostname;
    QPointer<QWidget> m_checkingView, m_didCheckView;
    QPointer<QLabel> m_didCheckText;
};
