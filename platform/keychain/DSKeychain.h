#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The attributes that name one internet password: the protocol's
// four-character code ('mysq' or 'pgsq'), the server, the port and the
// account (the user name).
struct DSKeychainItem
{
    quint32 protocol = 0;
    QString server;
    int port = 0;
    QString account;

    // "mysq://account@server:port": one text that holds all four
    // attributes, as the secret store's key.
    QString key() const;
    // "mysql://account@server:port" ("pgsql" for PostgreSQL): the server's
    // address as the user knows it.
    QString address() const;
    bool operator==(const DSKeychainItem &other) const = default;
};

// What adding a password did.
enum class DSKeychainAddResult
{
    Added,          // stored in the user's keychain
    AlreadyStored,  // an item with the same attributes existed and was kept
    SessionOnly,    // no keychain answered: kept in memory until the process ends
};

// The store of internet passwords the database import sheet reads and adds
// to. Passwords live in the desktop's secret service, never in the user
// defaults. Both requests answer asynchronously on the main thread, through
// the context's event loop, and never after the context is destroyed.
// Items are never updated or deleted: adding over an existing item keeps
// the stored password.
//
// Main thread only.
class DSKeychain
{
public:
    virtual ~DSKeychain() = default;

    // done(password) with the stored password, or none when there is no
    // item or the store refused (no message: a missing password is normal).
    virtual void findInternetPassword(const DSKeychainItem &item, QObject *context,
                                      std::function<void(std::optional<QString>)> done) = 0;
    // Adds the item unless one with the same attributes exists; done(what
    // happened).
    virtual void addInternetPassword(const DSKeychainItem &item, const QString &password, QObject *context,
                                     std::function<void(DSKeychainAddResult)> done) = 0;

    // The application's keychain: the secret service, made on first use.
    static DSKeychain &standardKeychain();
    // Replaces it (tests: an in-memory one); null restores the secret
    // service.
    static void setStandardKeychain(std::unique_ptr<DSKeychain> keychain);
};
