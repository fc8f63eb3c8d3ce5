#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The connection URLs of the database import sheet and its recent
// connections: "scheme://user:password@host:port/", with the scheme "mysql"
// or "pgsql".

// The user name, password or host name with every character that RFC 2396
// keeps out of URLs written as %XX per UTF-8 byte: control characters,
// space, non-ASCII characters, '"', '#', '%', '<', '>', and the unwise
// '{', '}', '|', '\', '^', '[', ']', '`'. Letters, digits, the unreserved
// marks and the reserved characters (";/?:@&=+$,") stay as they are.
QString ds_database_url_escape(const QString &text);

// "%1://%2:%3@%4:%5/" with the scheme, then the escaped user name,
// password and host name, then the port in decimal. The user name and the
// host are escaped as a URL's authority needs ("@", ":", "/" and "?"
// too; an IPv6 address in brackets), so the string parses back to them.
// The recent connections keep this form with an empty password.
QString ds_database_url_string(const QString &scheme, const QString &user, const QString &password,
                               const QString &host, qint64 port);

// The recent connections after using entry: entry first, then the stored
// entries that differ from it in order, at most 11 in all.
QStringList ds_recent_database_urls_adding(const QStringList &stored, const QString &entry);

// A recent connection's menu title: "user@" when the URL has a user name,
// the host name, ":port" when the port is not the scheme's standard one
// (3306 for "mysql", 5432 otherwise), then " (MySQL)" or " (PostgreSQL)".
QString ds_friendly_name_for_database_url(const QUrl &url);
