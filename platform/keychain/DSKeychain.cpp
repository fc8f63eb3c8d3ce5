/*
 * Builds the texts that identify a keychain item and holds the one process-wide keychain, made on
 * demand.
 */
#include "platform/keychain/DSKeychain.h"

#include "platform/keychain/DSSecretServiceKeychain.h"

namespace {

// Returned by reference, so the getter and the setter work on the same pointer.
std::unique_ptr<DSKeychain> &standard()
{
    static std::unique_ptr<DSKeychain> keychain;
    return keychain;
}

} // namespace

QString DSKeychainItem::key() const
{
    // Highest byte first: 0x6D797371 gives "mysq".
    const char code[5] = {char(protocol >> 24), char(protocol >> 16), char(protocol >> 8), char(protocol), 0};
    return QString::fromLatin1(code) + QStringLiteral("://") + account + QLatin1Char('@') + server +
           QLatin1Char(':') + QString::number(port);
}

QString DSKeychainItem::address() const
{
    const QString code = key().section(QLatin1Char(':'), 0, 0);
    const QString scheme = code == QLatin1String("mysq")   ? QStringLiteral("mysql")
                           : code == QLatin1String("pgsq") ? QStringLiteral("pgsql")
                                                           : code;
    // Only the scheme is swapped; the rest of the key, from "://" on, is kept.
    return scheme + key().mid(code.size());
}

DSKeychain &DSKeychain::standardKeychain()
{
    if (!standard())
        standard() = std::make_unique<DSSecretServiceKeychain>();
    return *standard();
}

void DSKeychain::setStandardKeychain(std::unique_ptr<DSKeychain> keychain)
{
    // Destroys the previous keychain, so references obtained from standardKeychain() before this
    // are dangling.
    standard() = std::move(keychain);
}
