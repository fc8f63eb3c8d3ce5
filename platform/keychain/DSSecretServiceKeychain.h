#pragma once

#include "platform/keychain/DSMemoryKeychain.h"

// The desktop's secret service through QtKeychain, under the service name
// "Ostrel" with DSKeychainItem::key() as each item's key. When no secret
// service answers, a password is kept in this object's memory for the rest
// of the session (reported as SessionOnly) and nothing is written anywhere:
// QtKeychain's plain-text fallback stays off.
class DSSecretServiceKeychain : public DSKeychain
{
public:
    static const QString serviceName;  // "Ostrel"

    void findInternetPassword(const DSKeychainItem &item, QObject *context,
                              std::function<void(std::optional<QString>)> done) override;
    void addInternetPassword(const DSKeychainItem &item, const QString &password, QObject *context,
                             std::function<void(DSKeychainAddResult)> done) override;

private:
    DSMemoryKeychain m_session;
};
