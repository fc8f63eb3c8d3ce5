#include "database/ds_database_url.h"

namespace {

bool keptInURL(unsigned char c)
{
    if (c < 0x21 || c >= 0x7F)
        return false;
    switch (c) {
    case '"': case '#': case '%': case '<': case '>':
    case '{': case '}': case '|': case '\\': case '^': case '[': case ']': case '`':
        return false;
    default:
        return true;
    }
}

} // namespace

QString ds_database_url_escape(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString escaped;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (keptInURL(c)) {
            escaped += QLatin1Char(char(c));
        } else {
            escaped += QLatin1Char('%');
            escaped += QLatin1Char(hex[c >> 4]);
            escaped += QLatin1Char(hex[c & 0xF]);
        }
    }
    return escaped;
}

QString ds_database_url_string(const QString &scheme, const QString &user, const QString &password,
                               const QString &host, qint64 port)
{
    // The user name and the host as a URL's authority holds them: beyond
    // what RFC 2396 excludes, a ":" or "@" of a user name and a "/" or "?"
    // are escaped too, so that they cannot end the user name or the host
    // early; an IPv6 address goes in brackets. Ordinary names come out as
    // before, so an entry matches the ones stored before.
    QUrl authority;
    authority.setUserName(user, QUrl::DecodedMode);
    QString userText = authority.userName(QUrl::FullyEncoded);
    if (userText.isEmpty() && !user.isEmpty())
        userText = ds_database_url_escape(user);
    authority.setHost(host, QUrl::DecodedMode);
    QString hostText = authority.host(QUrl::FullyEncoded);
    if (hostText.isEmpty() || !authority.isValid())
        hostText = ds_database_url_escape(host);
    else if (hostText.contains(u':'))
        hostText = u'[' + hostText + u']';
    // Concatenated, not formatted: an escaped text holds "%3C" and the like,
    // which a second arg() would take for its own markers.
    return scheme + QStringLiteral("://") + userText + QLatin1Char(':') + ds_database_url_escape(password) +
           QLatin1Char('@') + hostText + QLatin1Char(':') + QString::number(port) + QLatin1Char('/');
}

QStringList ds_recent_database_urls_adding(const QStringList &stored, const QString &entry)
{
    QStringList recents{entry};
    for (const QString &old : stored) {
        if (recents.size() > 10)
            break;
        if (old != entry)
            recents.append(old);
    }
    return recents;
}

QString ds_friendly_name_for_database_url(const QUrl &url)
{
    QString title;
    if (!url.userName().isEmpty())
        title = url.userName() + QLatin1Char('@');
    title += url.host();
    const bool mysql = url.scheme() == QLatin1String("mysql");
    const int standardPort = mysql ? 3306 : 5432;
    const int port = url.port(standardPort);
    if (port != standardPort)
        title += QStringLiteral(":%1").arg(port);
    title += mysql ? QStringLiteral(" (MySQL)") : QStringLiteral(" (PostgreSQL)");
    return title;
}
