#pragma once

#include "ui/sheets/DSImportDatabaseSheetNib.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class DSImportDatabaseStep1ViewDelegate;
class DSImportDatabaseStep2ViewDelegate;
class QLabel;

// The document's sheet for importing from a MySQL or PostgreSQL server.
// Its steps take turns in one place ("step_view"): step 1 chooses the
// server and signs in, step 2 works in one database of it. The sheet owns
// both step controllers, knows which step shows (state 0 or 1), keeps the
// sheet from growing in step 1, builds the connection URL from step 1's
// fields, and keeps the recent connections ("recent_database_urls", newest
// first, at most 11, never with a password).
//
// Main thread only.
class DSImportDatabaseSheetDelegate : public DSStatDocumentSheetDelegate
{
public:
    enum State
    {
        Step1 = 0,
        Step2 = 1,
    };

    DSImportDatabaseSheetDelegate();
    ~DSImportDatabaseSheetDelegate() override;

    State state() const { return m_state; }
    // The connection to preload at the next showing; none from the File
    // menu's command.
    const QUrl &server_url() const { return m_server_url; }
    void setServer_url(const QUrl &url) { m_server_url = url; }
    // 0 MySQL, 1 PostgreSQL.
    qint64 server_protocol() const { return m_server_protocol; }
    void setServer_protocol(qint64 protocol) { m_server_protocol = protocol; }
    // What the server listed at the last successful connection (may be empty).
    const QStringList &server_databases() const { return m_server_databases; }
    void setServer_databases(const QStringList &databases) { m_server_databases = databases; }
    // The TLS protocol of the last connection to the server ("TLSv1.3"),
    // empty when it was in clear.
    const QString &server_tls_version() const { return m_server_tls_version; }
    void setServer_tls_version(const QString &version) { m_server_tls_version = version; }
    // Step 1 connected to the server of `url` (its password left out) and
    // it listed the databases: a server other than the last one leaves
    // nothing of that one in step 2 (its database, tables, message).
    void didConnect(const QUrl &url, const QStringList &databases, const QString &tlsVersion);
    DSImportDatabaseStep1ViewDelegate *step1_delegate() const { return m_step1.get(); }
    DSImportDatabaseStep2ViewDelegate *step2_delegate() const { return m_step2.get(); }
    QWidget *step_view() const;

    // Step 1 from the server URL, then the sheet over the window.
    void showSheet(QWidget *window) override;
    void closeSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;
    void teardown() override;

    // Step titles, the size limit of the step, and both steps' views.
    void refreshView(QObject *sender);
    void refreshWindowProperties();
    // Step 1 connected: step 2 shows.
    void nextStep(QObject *sender);
    // Step 2's Back: step 1 shows at the sheet's first frame.
    void previousStep(QObject *sender);

    // The URL of step 1's fields with the password.
    QUrl baseURL() const;
    // Puts step 1's URL without its password at the head of the recent
    // connections.
    void addBaseURLToRecents();

    // A line under the steps about the keychain (empty hides it).
    void setKeychainNote(const QString &note);
    QString keychainNote() const;

protected:
    void didLoadNib() override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    DSImportDatabaseSheetNib::SheetOutlets m_ui{};
    State m_state = Step1;
    std::optional<QRect> m_orig_sheet_frame;
    QSize m_orig_min_size, m_orig_max_size;
    QUrl m_server_url;
    qint64 m_server_protocol = 1;
    QStringList m_server_databases;
    QString m_server_tls_version;
    QUrl m_connected_server; // of the last successful connection, without a password
    std::unique_ptr<DSImportDatabaseStep1ViewDelegate> m_step1;
    std::unique_ptr<DSImportDatabaseStep2ViewDelegate> m_step2;
};
