#pragma once

#include "../import/ImportTestSupport.h"

#include "database/DSDataImporterSQL.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// The throwaway servers the ctest fixture started (tests/database/db_servers),
// read from its state file. Tests skip, naming the missing program, when a
// server could not be started because its program is not installed.
struct DatabaseServers
{
    QString error;      // why the state could not be read
    QString pgMissing;  // "initdb" when PostgreSQL's programs are missing
    QString myMissing;  // "mariadbd" when MariaDB's server is missing
    QString myTlsMissing; // "openssl" when no certificate could be made
    QString user, password, pgBin;
    int pgPort = 0, myPort = 0;
    int myTlsPort = 0; // the MariaDB server that offers TLS (and requires it of the user)
    // The PostgreSQL server that takes the test user only over TLS, asking
    // for the password in clear; "openssl" in pgTlsMissing without it.
    QString pgTlsMissing;
    int pgTlsPort = 0;
    qint64 pgPid = 0, myPid = 0;

    static const DatabaseServers &get();

    // "pgsql://user:password@127.0.0.1:port/database".
    QUrl pgURL(const QString &database, const QString &password = QString()) const;
    QUrl myURL(const QString &database, const QString &password = QString()) const;
    // The same user on the MariaDB server that offers TLS.
    QUrl myTlsURL(const QString &database) const;
    // The same user on the PostgreSQL server that asks for the password in
    // clear over TLS.
    QUrl pgTlsURL(const QString &database) const;
};

enum Dialect { PostgreSQL, MySQL };

// A fake server on 127.0.0.1 (cleartext_server.py) that asks every client
// for the password as it is: PostgreSQL's cleartext request, or a MariaDB
// switch to "mysql_clear_password" or "dialog". Without TLS it stands for a
// server whose offer of TLS was stripped on the way; with TLS (a
// certificate made here with openssl) it shows that the password still goes
// where the link is encrypted. It records what each client sent after the
// request and then turns it away as a wrong password.
class CleartextServer
{
public:
    // BrokenTLS offers TLS and answers the handshake in clear text.
    enum Ask { ClearPassword, Dialog, BrokenTLS };
    CleartextServer(Dialect dialect, Ask ask, bool tls);
    ~CleartextServer();
    CleartextServer(const CleartextServer &) = delete;
    CleartextServer &operator=(const CleartextServer &) = delete;

    // Why the server could not start (python3 or openssl missing); empty
    // when it runs.
    QString missing;
    int port = 0;

    // The server's URL for the test user with this password.
    QUrl url(const QString &password, const QString &database = QStringLiteral("postgres")) const;
    struct Received
    {
        bool tls = false;
        QByteArray bytes; // all the client sent after the request
    };
    // One entry per client that was asked, in order, once `clients` were
    // recorded (the fake records a client when it has gone) or after ten
    // seconds.
    QList<Received> received(qsizetype clients) const;

private:
    Dialect m_dialect;
    std::unique_ptr<class QTemporaryDir> m_dir;
    std::unique_ptr<class QProcess> m_process;
};

// Runs SQL on a server as the test user through the client libraries; an
// empty text when it worked, else the server's message.
QString ds_pg_exec(const QString &database, const QString &sql);
QString ds_my_exec(const QString &database, const QString &sql);
// An empty PostgreSQL database of that name, made afresh (a test failure
// when it cannot be).
QString ds_fresh_pg_database(const char *name);
// Standard output of a client program run with the password in its
// environment (PGPASSWORD, MYSQL_PWD), never on its command line.
QString ds_run_client(const QString &program, const QStringList &arguments);

#define SKIP_WITHOUT_POSTGRESQL()                                                                    \
    do {                                                                                             \
        const DatabaseServers &s_ = DatabaseServers::get();                                          \
        if (!s_.error.isEmpty())                                                                     \
            GTEST_SKIP() << s_.error.toStdString();                                                  \
        if (!s_.pgMissing.isEmpty())                                                                 \
            GTEST_SKIP() << "PostgreSQL tests skipped: " << s_.pgMissing.toStdString() << " is not installed"; \
    } while (0)
#define SKIP_WITHOUT_MARIADB()                                                                       \
    do {                                                                                             \
        const DatabaseServers &s_ = DatabaseServers::get();                                          \
        if (!s_.error.isEmpty())                                                                     \
            GTEST_SKIP() << s_.error.toStdString();                                                  \
        if (!s_.myMissing.isEmpty())                                                                 \
            GTEST_SKIP() << "MariaDB tests skipped: " << s_.myMissing.toStdString() << " is not installed"; \
    } while (0)

#define SKIP_WITHOUT_MARIADB_TLS()                                                                   \
    do {                                                                                             \
        SKIP_WITHOUT_MARIADB();                                                                      \
        const DatabaseServers &t_ = DatabaseServers::get();                                          \
        if (!t_.myTlsMissing.isEmpty() || t_.myTlsPort == 0)                                         \
            GTEST_SKIP() << "MariaDB TLS tests skipped: " << t_.myTlsMissing.toStdString()           \
                         << " is not installed";                                                     \
    } while (0)

// A test run once per server, skipped where that server is missing.
class DialectTest : public ::testing::TestWithParam<Dialect>
{
protected:
    void SetUp() override;
    Dialect d() const { return GetParam(); }
    // The test user's URL of a database on this dialect's server.
    QUrl url(const QString &database, const QString &password = QString()) const;
    // ds_pg_exec or ds_my_exec.
    QString exec(const QString &database, const QString &sql) const;
    // The database an administrator's statement runs in.
    QString admin() const { return d() == PostgreSQL ? QStringLiteral("postgres") : QString(); }
    // A fresh database named after base and the dialect, set up by the SQL.
    QString makeDatabase(const char *base, const QString &setup) const;
};

// "PostgreSQL" or "MySQL", as the cases' names end.
std::string ds_dialect_name(const ::testing::TestParamInfo<Dialect> &info);

// The importer of the dialect.
std::shared_ptr<DSDataImporterSQL> ds_sql_importer(Dialect d, const QUrl &url, const QList<DSDatabaseQueryPtr> &queries);

class DSDataTable;
// Expects the table to hold what the server's client printed, one line per
// row and one tab-separated field per column, in column order, nothing
// dropped. Kinds, one letter per column: 'n' a number, 'f' a
// single-precision number (within its 24-bit precision), 'x' text, 'a' an
// absolute time the client gives as seconds since 1970, 's' seconds since
// midnight. "NULL" is missing (an empty text).
void ds_expect_equals_client(DSDataTable *table, const QString &clientOutput, const char *kinds);
