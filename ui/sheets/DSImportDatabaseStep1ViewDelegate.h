#pragma once

#include "database/DSReachabilityDelegate.h"
#include "platform/keychain/DSKeychain.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetNib.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class DSDatabaseConnector;
class DSDatabaseServerListMenuDelegate;
class DSHostnameTextField;
class DSImportDatabaseSheetDelegate;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Step 1 of the database import sheet: a saved server (or a new host name
// typed in, with its reachability check), MySQL or PostgreSQL, an optional
// non-standard port, the user name and the password (masked or shown,
// optionally added to the keychain after a successful connection). Next
// connects on a background thread that lists the server's databases; the
// answer comes back on the main thread and, on success, the sheet moves to
// step 2. Cancel during a connection asks the connector to stop, shows
// "Cancelling..." and discards whatever the attempt brings back.
//
// States: Idle -> Connecting (Next) -> Cancelling (Cancel) -> Idle; any
// ending of an attempt returns to Idle. The attempt's thread owns its
// connector and result; a cancelled attempt that does not end within half
// a second (a server that accepted and never answers, up to the connect
// timeout) is let go, and the sheet is idle again at once.
//
// Main thread only, except the attempt's own thread.
class DSImportDatabaseStep1ViewDelegate : public DSStatDocumentViewDelegate, public DSReachabilityDelegate
{
public:
    enum State
    {
        Idle = 0,
        Connecting = 1,
        Cancelling = 2,
    };
    // How long a cancelled attempt may take to end by itself.
    static constexpr int cancelGraceMs = 500;

    DSImportDatabaseStep1ViewDelegate();
    ~DSImportDatabaseStep1ViewDelegate() override;

    QString nibName() const override { return QStringLiteral("ImportDatabaseStep1"); }
    DSImportDatabaseSheetDelegate *owner() const { return m_owner; }
    void setOwner(DSImportDatabaseSheetDelegate *owner) { m_owner = owner; }

    State state() const { return m_state; }
    int reachability_state() const { return m_reachability_state; }
    qint64 server_index() const { return m_server_index; }
    void setServer_index(qint64 index) { m_server_index = index; }
    bool adding_server() const { return m_adding_server; }
    bool save_password() const { return m_save_password; }
    bool show_password() const { return m_show_password; }
    bool server_has_nonstandard_port() const { return m_server_has_nonstandard_port; }
    const QString &connection_error_string() const { return m_connection_error_string; }
    std::shared_ptr<DSDatabaseConnector> server_connector() const { return m_server_connector; }

    // The step's widgets; all null before its file is built and after
    // teardown.
    const DSImportDatabaseSheetNib::Step1Outlets &outlets() const { return m_ui; }
    QWidget *step1_view() const;
    QComboBox *host_button() const;
    DSHostnameTextField *host_text_field() const;
    QLineEdit *username_text_field() const;
    QLineEdit *port_text_field() const;
    QLineEdit *secure_password_text_field() const;
    QLineEdit *insecure_password_text_field() const;
    QAbstractButton *next_button() const;
    QLabel *connection_progress_text_field() const;
    QLabel *connection_error_text_field() const;

    // Resets the step for a showing and loads the URL (none: the defaults);
    // with a URL the keychain is asked for its password.
    void showSheetForWindow(QWidget *window, const QUrl &url);
    void loadURL(const QUrl &url);
    void updateServerList(QObject *sender);
    void refreshView(QObject *sender) override;
    void refreshErrorMessages();

    // The fields' values.
    QString hostname() const;
    QString username() const;
    QString password() const;
    qint64 port() const;
    qint64 selectedProtocolTag() const;
    static QString protocolForTag(qint64 tag);
    static quint32 secProtocolForTag(qint64 tag);
    DSKeychainItem secItemAttributes() const;
    QString baseURLStringIncludingPassword(bool includePassword) const;
    // The URL of the fields, with the password; the values are set one by
    // one, so no character of a password can change how it parses.
    QUrl baseURL() const;
    static std::shared_ptr<DSDatabaseConnector> defaultConnectorForURL(const QUrl &url);

    // Actions.
    void connectToDatabase(QObject *sender);
    void closeSheet(QObject *sender);
    void setServerProtocol(qint64 tag);
    void setHasNonstandardPort(bool on);
    void setDatabaseServerIndex(qint64 tag);
    void setShowPassword(bool on);
    void setSavePassword(bool on);
    void updatePassword(QObject *sender);
    void loadPassword(QObject *sender);
    void addNewServer(QObject *sender);
    void saveNewServer(QObject *sender);
    void cancelNewServer(QObject *sender);
    void manageServers(QObject *sender);
    void setHostnameState(int state) override;
    // A field began editing: the error message goes.
    void textShouldBeginEditing();

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    struct Attempt;
    void finishLoadingDatabases(const std::shared_ptr<Attempt> &attempt);
    void endAttempt();
    void addPasswordToKeychain();

    DSImportDatabaseSheetNib::Step1Outlets m_ui{};
    DSImportDatabaseSheetDelegate *m_owner = nullptr;
    bool m_adding_server = false;
    bool m_show_password = false;
    bool m_save_password = false;
    bool m_server_has_nonstandard_port = false;
    State m_state = Idle;
    int m_reachability_state = 0;
    qint64 m_server_index = 0;
    QString m_server_password;
    QString m_connection_error_string;
    std::shared_ptr<DSDatabaseConnector> m_server_connector;
    std::shared_ptr<Attempt> m_attempt;
    std::unique_ptr<DSDatabaseServerListMenuDelegate> m_serverMenu;
};
