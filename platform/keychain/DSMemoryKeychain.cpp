/*
 * Keeps passwords in a list in memory and does the work at the call itself, queuing only the
 * answer to the context's event loop.
 */
#include "platform/keychain/DSMemoryKeychain.h"

#include <QMetaObject>

std::optional<QString> DSMemoryKeychain::passwordForItem(const DSKeychainItem &item) const
{
    for (const auto &[stored, password] : m_items)
        if (stored == item)
            return password;
    return std::nullopt;
}

bool DSMemoryKeychain::addPassword(const DSKeychainItem &item, const QString &password)
{
    // Tests whether an item exists, not its text, so an empty password also counts as stored.
    if (passwordForItem(item))
        return false;
    m_items.append({item, password});
    return true;
}

void DSMemoryKeychain::findInternetPassword(const DSKeychainItem &item, QObject *context,
                                            std::function<void(std::optional<QString>)> done)
{
    // The password is read now and captured, so later additions do not change this answer. Qt
    // drops the queued call if the context is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), password = passwordForItem(item)] { done(password); },
        Qt::QueuedConnection);
}

void DSMemoryKeychain::addInternetPassword(const DSKeychainItem &item, const QString &password, QObject *context,
                                           std::function<void(DSKeychainAddResult)> done)
{
    // The item is stored before the answer is queued, so passwordForItem() finds it at once.
    const DSKeychainAddResult result =
        addPassword(item, password) ? DSKeychainAddResult::Added : DSKeychainAddResult::AlreadyStored;
    QMetaObject::invokeMethod(context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}
