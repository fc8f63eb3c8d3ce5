#include "platform/keychain/DSSecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

const QString DSSecretServiceKeychain::serviceName = QStringLiteral("Ostrel");

namespace {

// The items' attributes: "user" holds DSKeychainItem::key() and "server" the
// service name, as the application has always stored them, so the items
// saved before are found. Lookups match the attributes alone, whatever
// schema name an item was stored under.
const SecretSchema *passwordSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.quillmoth.ostrel.Password";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"type", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// One request to the secret service. libsecret answers through ready() on
// the main thread's GLib context, which Qt's event loop runs; the timer
// gives up first when the service does not answer in time. Either way the
// answer is delivered once, and only while the context lives: a null
// result means no answer came in time. The request goes when libsecret's
// callback has come, as libsecret holds it until then.
class SecretRequest
{
public:
    using Answer = std::function<void(GAsyncResult *result)>;
    using Call = std::function<void(GCancellable *cancellable, GAsyncReadyCallback ready, gpointer request)>;

    static void start(QObject *context, qint64 timeoutMs, Answer answer, const Call &call)
    {
        auto *request = new SecretRequest(context, std::move(answer));
        request->m_timer.setSingleShot(true);
        request->m_timer.callOnTimeout([request] { request->giveUp(); });
        request->m_timer.start(int(std::max<qint64>(timeoutMs, 1)));
        call(request->m_cancellable, &SecretRequest::ready, request);
    }

private:
    SecretRequest(QObject *context, Answer answer)
        : m_cancellable(g_cancellable_new()), m_context(context), m_answer(std::move(answer))
    {
    }
    ~SecretRequest() { g_object_unref(m_cancellable); }

    static void ready(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *request = static_cast<SecretRequest *>(data);
        request->deliver(result);
        delete request;
    }

    void deliver(GAsyncResult *result)
    {
        if (m_delivered)
            return;
        m_delivered = true;
        m_timer.stop();
        if (m_context)
            m_answer(result);
    }

    // Cancelling may call ready() at once, which deletes the request, so
    // the cancel runs after this timer's signal has returned.
    void giveUp()
    {
        deliver(nullptr);
        GCancellable *cancellable = G_CANCELLABLE(g_object_ref(m_cancellable));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [cancellable] {
                g_cancellable_cancel(cancellable);
                g_object_unref(cancellable);
            },
            Qt::QueuedConnection);
    }

    GCancellable *m_cancellable;
    QPointer<QObject> m_context;
    Answer m_answer;
    QTimer m_timer;
    bool m_delivered = false;
};

enum class Lookup
{
    Found,
    NotFound,
    Unanswered,  // no service, a refusal, or no answer in time
};

// Reads the item's password; done(what happened, password) on the main
// thread, within timeoutMs.
void lookUpPassword(const DSKeychainItem &item, QObject *context, qint64 timeoutMs,
                    std::function<void(Lookup, QString)> done)
{
    const QByteArray key = item.key().toUtf8();
    SecretRequest::start(
        context, timeoutMs,
        [done = std::move(done)](GAsyncResult *result) {
            if (!result)
                return done(Lookup::Unanswered, QString());
            GError *error = nullptr;
            gchar *password = secret_password_lookup_finish(result, &error);
            if (error) {
                g_error_free(error);
                return done(Lookup::Unanswered, QString());
            }
            const QString text = password ? QString::fromUtf8(password) : QString();
            const Lookup found = password ? Lookup::Found : Lookup::NotFound;
            secret_password_free(password);
            done(found, text);
        },
        [&key](GCancellable *cancellable, GAsyncReadyCallback ready, gpointer request) {
            secret_password_lookup(passwordSchema(), cancellable, ready, request, "user", key.constData(), "server",
                                   DSSecretServiceKeychain::serviceName.toUtf8().constData(), nullptr);
        });
}

// Stores the item's password in the default collection; done(stored) on the
// main thread, within timeoutMs.
void storePassword(const DSKeychainItem &item, const QString &password, QObject *context, qint64 timeoutMs,
                   std::function<void(bool)> done)
{
    const QByteArray key = item.key().toUtf8();
    const QByteArray label = DSSecretServiceKeychain::labelForItem(item).toUtf8();
    const QByteArray secret = password.toUtf8();
    SecretRequest::start(
        context, timeoutMs,
        [done = std::move(done)](GAsyncResult *result) {
            GError *error = nullptr;
            const bool stored = result && secret_password_store_finish(result, &error);
            if (error)
                g_error_free(error);
            done(stored);
        },
        [&](GCancellable *cancellable, GAsyncReadyCallback ready, gpointer request) {
            secret_password_store(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
                                  cancellable, ready, request, "user", key.constData(), "server",
                                  DSSecretServiceKeychain::serviceName.toUtf8().constData(), "type", "plaintext",
                                  nullptr);
        });
}

} // namespace

QString DSSecretServiceKeychain::labelForItem(const DSKeychainItem &item)
{
    return serviceName + QStringLiteral(": ") + item.address();
}

void DSSecretServiceKeychain::findInternetPassword(const DSKeychainItem &item, QObject *context,
                                                   std::function<void(std::optional<QString>)> done)
{
    if (std::optional<QString> kept = m_session.passwordForItem(item)) {
        QMetaObject::invokeMethod(context, [done = std::move(done), kept] { done(kept); }, Qt::QueuedConnection);
        return;
    }
    lookUpPassword(item, context, requestTimeoutMs, [done = std::move(done)](Lookup found, const QString &password) {
        done(found == Lookup::Found ? std::optional<QString>(password) : std::nullopt);
    });
}

void DSSecretServiceKeychain::addInternetPassword(const DSKeychainItem &item, const QString &password,
                                                  QObject *context, std::function<void(DSKeychainAddResult)> done)
{
    // The read and the write share one time limit.
    const QDeadlineTimer deadline(requestTimeoutMs);
    const auto keepForSession = [this, item, password, done] {
        done(m_session.addPassword(item, password) ? DSKeychainAddResult::SessionOnly
                                                   : DSKeychainAddResult::AlreadyStored);
    };
    // Adding never replaces: a stored item answers the read and is kept.
    lookUpPassword(item, context, deadline.remainingTime(),
                   [item, password, context, done, deadline, keepForSession](Lookup found, const QString &) {
                       if (found == Lookup::Found)
                           return done(DSKeychainAddResult::AlreadyStored);
                       if (found == Lookup::Unanswered)
                           return keepForSession();
                       storePassword(item, password, context, deadline.remainingTime(),
                                     [done, keepForSession](bool stored) {
                                         if (stored)
                                             done(DSKeychainAddResult::Added);
                                         else
                                             keepForSession();
                                     });
                   });
}
