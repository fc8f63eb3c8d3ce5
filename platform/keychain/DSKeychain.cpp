#include "platform/keychain/DSKeychain.h"

#include "platform/keychain/DSSecretServiceKeychain.h"

namespace {

std::unique_ptr<DSKeychain> &standard()
{
    static std::unique_ptr<DSKeychain> keychain;
    return keychain;
}

} // namespace

QString DSKeychainItem::key() const
{
    const char code[5] = {char(protocol >> 24), char(protocol >> 16), char(protocol >> 8), char(protocol), 0};
    return QString::fromLatin1(code) + QStringLiteral("://") + account + QLatin1Char('@') + server +
           QLatin1Char(':') + QString::number(port);
}

DSKeychain &DSKeychain::standardKeychain()
{
    if (!standard())
        standard() = std::make_unique<DSSecretServiceKeychain>();
    return *standard();
}

void DSKeychain::setStandardKeychain(std::unique_ptr<DSKeychain> keychain)
{
    standard() = std::move(keychain);
}
