#pragma once

#include "platform/keychain/DSKeychain.h"

#include <QList>

#include <utility>

// Passwords kept in this object's memory only: the tests' keychain, and the
// session store behind the secret service when none answers. Answers are
// queued to the context like the secret service's.
class DSMemoryKeychain : public DSKeychain
{
public:
    void findInternetPassword(const DSKeychainItem &item, QObject *context,
                              std::function<void(std::optional<QString>)> done) override;
    void addInternetPassword(const DSKeychainItem &item, const QString &password, QObject *context,
                             std::function<void(DSKeychainAddResult)> done) override;

    // The stored password at once, or none.
    std::optional<QString> passwordForItem(const DSKeychainItem &item) const;
    // Stores it unless the item exists; false when it existed.
    bool addPassword(const DSKeychainItem &item, const QString &password);
    qsizetype count() const { return m_items.size(); }

private:
    QList<std::pair<DSKeychainItem, QString>> m_items;
};
