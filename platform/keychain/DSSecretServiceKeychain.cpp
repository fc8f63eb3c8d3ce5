#include "platform/keychain/DSSecretServiceKeychain.h"

#include <qt6keychain/keychain.h>

#include <QMetaObject>

const QString DSSecretServiceKeychain::serviceName = QStringLiteral("Ostrel");

namespace {

// Reads the item's password; done(error, password) on the context's thread.
void readPassword(const DSKeychainItem &item, QObject *context,
                  std::function<void(QKeychain::Error, QString)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(DSSecretServiceKeychain::serviceName);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(item.key());
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job *finished) {
                         auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
                         done(read->error(), read->error() == QKeychain::NoError ? read->textData() : QString());
                     });
    job->start();
}

} // namespace

void DSSecretServiceKeychain::findInternetPassword(const DSKeychainItem &item, QObject *context,
                                                   std::function<void(std::optional<QString>)> done)
{
    if (std::optional<QString> kept = m_session.passwordForItem(item)) {
        QMetaObject::invokeMethod(context, [done = std::move(done), kept] { done(kept); }, Qt::QueuedConnection);
        return;
    }
    readPassword(item, context, [done = std::move(done)](QKeychain::Error error, const QString &password) {
        done(error == QKeychain::NoError ? std::optional<QString>(password) : std::nullopt);
    });
}

void DSSecretServiceKeychain::addInternetPassword(const DSKeychainItem &item, const QString &password,
                                                  QObject *context, std::function<void(DSKeychainAddResult)> done)
{
    // Adding never replaces: a stored item answers the read and is kept.
    readPassword(item, context, [this, item, password, context, done = std::move(done)](QKeychain::Error error,
                                                                                          const QString &) {
        if (error == QKeychain::NoError) {
            done(DSKeychainAddResult::AlreadyStored);
            return;
        }
        const auto keepForSession = [this, item, password, done] {
            done(m_session.addPassword(item, password) ? DSKeychainAddResult::SessionOnly
                                                       : DSKeychainAddResult::AlreadyStored);
        };
        if (error != QKeychain::EntryNotFound) {
            keepForSession();
            return;
        }
        auto *job = new QKeychain::WritePasswordJob(serviceName);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(item.key());
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, context,
                         [done, keepForSession](QKeychain::Job *finished) {
                             if (finished->error() == QKeychain::NoError)
                                 done(DSKeychainAddResult::Added);
                             else
                                 keepForSession();
                         });
        job->start();
    });
}
