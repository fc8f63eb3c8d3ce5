#pragma once

#include "platform/keychain/DSMemoryKeychain.h"

// The desktop's secret service (GNOME's keyring, KDE's wallet) through
// libsecret. An item is found by the attributes "server" (the service name
// "Ostrel") and "user" (DSKeychainItem::key()), and labelled with the
// server's address ("Ostrel: mysql://user@host:3306"), so the user can tell
// the items apart in the keyring's manager.
//
// A request the service has not answered within requestTimeoutMs counts as
// unanswered (a keyring with no prompter never answers): a password being
// added is then kept in this object's memory for the rest of the session
// (reported as SessionOnly), as when no service runs at all, and nothing is
// written anywhere.
class DSSecretServiceKeychain : public DSKeychain
{
public:
    static const QString serviceName;  // "Ostrel"
    static constexpr int requestTimeoutMs = 5000;

    // "Ostrel: mysql://account@server:port": the item's label.
    static QString labelForItem(const DSKeychainItem &item);

    void findInternetPassword(const DSKeychainItem &item, QObject *context,
                              std::function<void(std::optional<QString>)> done) override;
    void addInternetPassword(const DSKeychainItem &item, const QString &password, QObject *context,
                             std::function<void(DSKeychainAddResult)> done) override;

private:
    DSMemoryKeychain m_session;
};
