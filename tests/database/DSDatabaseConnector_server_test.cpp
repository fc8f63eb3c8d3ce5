// The connectors against real servers: listings, connection error codes,
// a stopped server, and the import failing within the connect timeout.
#include "DatabaseServers.h"

#include "../import/ImportTestSupport.h"
#include "database/DSDataImporterMySQL.h"
#include "database/DSDataImporterPostgreSQL.h"
#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/DSDatabaseSQLQuery.h"
#include "database/ds_cleartext_refusal.h"
#include "database/ds_database_timeout.h"
#include "model/DSNumericDataColumn.h"

#include <QElapsedTimer>

#include <mysql.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {

std::unique_ptr<DSDatabaseConnector> connector(Dialect d, const QUrl &url)
{
    if (d == PostgreSQL)
        return std::make_unique<DSDatabaseConnectorPostgreSQL>(url);
    return std::make_unique<DSDatabaseConnectorMySQL>(url);
}

using ConnectorTest = DialectTest;

// Continues a stopped server whatever the test's end.
struct Stopped
{
    qint64 pid;
    explicit Stopped(qint64 p) : pid(p) { ::kill(pid_t(pid), SIGSTOP); }
    ~Stopped() { ::kill(pid_t(pid), SIGCONT); }
};

} // namespace

TEST_P(ConnectorTest, ListsDatabasesAndTables)
{
    const QString db = makeDatabase("list", QStringLiteral("CREATE TABLE zeta (n int, s varchar(9), t date, h time); "
                                      "INSERT INTO zeta VALUES (1, 'a', '2020-01-01', '10:00:00'); "
                                      "CREATE TABLE alpha (flag boolean, v double precision); "
                                      "INSERT INTO alpha VALUES (true, 1.5); CREATE TABLE empty (x int)"));
    // Step 1 asks PostgreSQL through its "postgres" database, MySQL with "/".
    const std::optional<QStringList> names =
        connector(d(), url(d() == PostgreSQL ? QStringLiteral("postgres") : QString()))->databaseArray(nullptr);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains(db));
    EXPECT_FALSE(names->contains(QStringLiteral("postgres")) || names->contains(QStringLiteral("information_schema")));

    auto c = connector(d(), url(db));
    DSError error;
    const auto tables = c->tableArray(&error);
    ASSERT_TRUE(tables) << error.localizedDescription.toStdString();
    QStringList listed;
    for (const auto &t : *tables)
        listed << t->source_table_name();
    // An empty PostgreSQL table has no row to describe it.
    EXPECT_EQ(listed, d() == PostgreSQL ? QStringList({"alpha", "zeta"}) : QStringList({"alpha", "empty", "zeta"}));
    const auto &alpha = *tables->front();
    EXPECT_EQ(alpha.columns()[0]->type(), d() == PostgreSQL ? 2 : 1); // MySQL's BOOLEAN is TINYINT
    EXPECT_EQ(alpha.columns()[1]->type(), 1);
    const auto &zeta = *tables->back();
    QList<qint64> kinds;
    for (const auto &column : zeta.columns())
        kinds << column->type();
    EXPECT_EQ(kinds, QList<qint64>({1, 4, 5, 7}));
    EXPECT_TRUE(zeta.columns()[0]->is_enabled());
    EXPECT_FALSE(zeta.is_enabled());
    // The listing left the connector disconnected, so a cancel sends nothing.
    EXPECT_FALSE(c->cancel(nullptr));

    // "localhost" reaches the server on the URL's port (MySQL over TCP, not
    // the default socket, which this server does not have).
    QUrl local = url(db);
    local.setHost(QStringLiteral("localhost"));
    DSError localError;
    EXPECT_TRUE(connector(d(), local)->connect(&localError)) << localError.localizedDescription.toStdString();
}

TEST_P(ConnectorTest, UserDeniedPostgresGetsAnEmptyList)
{
    if (d() != PostgreSQL)
        GTEST_SKIP() << "PostgreSQL's database \"postgres\"";
    ds_pg_exec(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS denied_pg"));
    ASSERT_EQ(ds_pg_exec(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE denied_pg LOGIN PASSWORD 'pw'; "
                                                                    "REVOKE CONNECT ON DATABASE postgres FROM PUBLIC")),
              "");
    QUrl denied = url(QStringLiteral("postgres"), QStringLiteral("pw"));
    denied.setUserName(QStringLiteral("denied_pg"));
    DSError error;
    auto c = connector(d(), denied);
    EXPECT_FALSE(c->connect(&error));
    EXPECT_EQ(error.code, 5);
    error = DSError();
    const auto names = c->databaseArray(&error);
    ds_pg_exec(QStringLiteral("postgres"), QStringLiteral("GRANT CONNECT ON DATABASE postgres TO PUBLIC"));
    // Step 1 then falls back to a database name the user types.
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->isEmpty());
    EXPECT_EQ(error.code, 0);
}

TEST_P(ConnectorTest, ConnectionErrorCodes)
{
    QUrl closed = url(QStringLiteral("postgres"));
    closed.setPort(1);
    QUrl host = url(QStringLiteral("postgres"));
    host.setHost(QStringLiteral("nonexistent.invalid"));
    struct Case
    {
        const char *what;
        QUrl url;
        int code;
    } cases[] = {
        {"wrong password", url(QStringLiteral("postgres"), QStringLiteral("wrong")), 10},
        {"unknown database", url(QStringLiteral("no_such_database")), 9},
        {"unknown host", host, 3},
        {"closed port", closed, 1},
    };
    for (const Case &c : cases) {
        DSError error;
        auto conn = connector(d(), c.url);
        EXPECT_FALSE(conn->connect(&error)) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.localizedDescription, DSDatabaseConnector::stringForErrorCode(c.code)) << c.what;
        EXPECT_FALSE(conn->databaseArray(&error)) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
    }
    DSError error;
    EXPECT_FALSE(connector(d(), cases[0].url)->tableArray(&error));
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Invalid password"));
}

TEST_P(ConnectorTest, PasswordWithQuoteAndBackslash)
{
    const QString password = QStringLiteral("a'b\\c d");
    const QString role = d() == PostgreSQL ? QStringLiteral("quoted_pg") : QStringLiteral("quoted_my");
    if (d() == PostgreSQL) {
        ds_pg_exec(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        ASSERT_EQ(ds_pg_exec(QStringLiteral("postgres"),
                             QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD E'a\\'b\\\\c d'").arg(role)),
                  "");
    } else {
        ds_my_exec(QString(), QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(role));
        ASSERT_EQ(ds_my_exec(QString(), QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'a\\'b\\\\c d'")
                                            .arg(role)),
                  "");
    }
    QUrl u = url(d() == PostgreSQL ? QStringLiteral("postgres") : QString(), password);
    u.setUserName(role);
    auto c = connector(d(), u);
    DSError error;
    EXPECT_TRUE(c->connect(&error)) << error.localizedDescription.toStdString();
    c->disconnect();
}

TEST_P(ConnectorTest, OnlyTemplatesIsAnEmptyDatabaseList)
{
    if (d() != PostgreSQL)
        GTEST_SKIP() << "PostgreSQL's template databases";
    // Every other database becomes a template for the moment.
    ASSERT_EQ(ds_pg_exec(QStringLiteral("postgres"),
                         QStringLiteral("CREATE TEMP TABLE marked AS SELECT datname FROM pg_database WHERE NOT "
                                        "datistemplate AND datname <> 'postgres'; DO $$ DECLARE r record; BEGIN FOR r "
                                        "IN SELECT datname FROM marked LOOP EXECUTE format('ALTER DATABASE %I "
                                        "IS_TEMPLATE true', r.datname); END LOOP; END $$")),
              "");
    DSError error;
    const auto names = connector(d(), url(QStringLiteral("postgres")))->databaseArray(&error);
    ds_pg_exec(QStringLiteral("postgres"),
               QStringLiteral("DO $$ DECLARE r record; BEGIN FOR r IN SELECT datname FROM pg_database WHERE "
                              "datistemplate AND datname NOT IN ('template0', 'template1') LOOP EXECUTE "
                              "format('ALTER DATABASE %I IS_TEMPLATE false', r.datname); END LOOP; END $$"));
    EXPECT_FALSE(names);
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Empty database"));
}

TEST_P(ConnectorTest, StoppedServerFailsWithinTheTimeout)
{
    const QString db = makeDatabase("stopped", QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1)"));
    const DatabaseServers &s = DatabaseServers::get();
    const int saved = ds_database_connect_timeout().exchange(2);
    {
        Stopped stopped(d() == PostgreSQL ? s.pgPid : s.myPid);
        QElapsedTimer timer;
        timer.start();
        DSError error;
        EXPECT_FALSE(connector(d(), url(db))->connect(&error));
        // Worded alike for both servers, though MariaDB's library calls it
        // a lost connection.
        EXPECT_EQ(error.code, 14);
        EXPECT_EQ(error.localizedDescription, QStringLiteral("Server timeout"));
        EXPECT_LT(timer.restart(), 5000) << error.localizedDescription.toStdString();

        auto query = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT a FROM t"));
        std::shared_ptr<DSDataImporterSQL> imp;
        if (d() == PostgreSQL)
            imp = std::make_shared<DSDataImporterPostgreSQL>(url(db), QList<DSDatabaseQueryPtr>{query});
        else
            imp = std::make_shared<DSDataImporterMySQL>(url(db), QList<DSDatabaseQueryPtr>{query});
        EXPECT_FALSE(imp->validateQueries(&error));
        EXPECT_EQ(error.localizedDescription, QStringLiteral("Lost connection"));
        EXPECT_LT(timer.restart(), 5000);

        ImportRun run(imp);
        run.run();
        EXPECT_TRUE(run.tables().isEmpty());
        EXPECT_FALSE(run.errorText().isEmpty());
        if (d() == MySQL) {
            EXPECT_EQ(run.errorText(),
                      QStringLiteral("1 Error connecting to database: the server sent nothing for 2 seconds"));
        }
        EXPECT_LT(timer.restart(), 5000) << run.errorText().toStdString();
    }
    ds_database_connect_timeout() = saved;
    // Continued, the server answers again.
    EXPECT_TRUE(connector(d(), url(db))->connect(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Dialects, ConnectorTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

namespace {

// The session's TLS protocol as the server sees it; empty in clear.
QString serverSideTLSVersion(st_mysql *connection)
{
    const std::optional<QStringList> version = DSDataImporterMySQL::executeQuery(
        QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                       "WHERE VARIABLE_NAME = 'SSL_VERSION'"),
        connection, nullptr);
    return version && !version->isEmpty() ? version->first() : QStringLiteral("<no answer>");
}

} // namespace

// A MariaDB server that offers TLS (with a certificate nobody signed) gets
// encrypted connections from the listings and the import, as PostgreSQL's
// do; its test user may not connect otherwise. A server without TLS is
// still answered, in clear, and the connector says so. No connection
// offers to send local files.
TEST(MariaDBEncryption, TLSWheneverTheServerOffersIt)
{
    SKIP_WITHOUT_MARIADB_TLS();
    const DatabaseServers &s = DatabaseServers::get();
    struct Server
    {
        const char *name;
        QUrl url;
        bool encrypted;
    } servers[] = {{"TLS", s.myTlsURL(QString()), true}, {"plain", s.myURL(QString()), false}};
    for (const Server &server : servers) {
        SCOPED_TRACE(server.name);
        DSDatabaseConnectorMySQL listing(server.url);
        EXPECT_FALSE(listing.tls_version()) << "no connection yet";
        DSError error;
        const std::optional<QStringList> databases = listing.databaseArray(&error);
        ASSERT_TRUE(databases) << error.localizedDescription.toStdString();
        ASSERT_TRUE(listing.tls_version());
        EXPECT_EQ(listing.tls_version()->startsWith(QStringLiteral("TLSv1.")), server.encrypted)
            << listing.tls_version()->toStdString();

        // The import's own connection, asked on the server's side.
        unsigned number = 0;
        QString text;
        st_mysql *connection = DSDataImporterMySQL::openConnection(server.url, false, &number, &text);
        ASSERT_TRUE(connection) << text.toStdString();
        const QString version = serverSideTLSVersion(connection);
        EXPECT_EQ(!version.isEmpty(), server.encrypted) << version.toStdString();
        EXPECT_EQ(DSDataImporterMySQL::tlsVersion(connection), version);
        // The server refuses LOAD DATA LOCAL itself (4166, the capability
        // disabled) when the client does not offer local files, before it
        // could ask for one.
        const QByteArray setup = "CREATE DATABASE IF NOT EXISTS tls_import; CREATE OR REPLACE TABLE "
                                 "tls_import.t (a int, s varchar(9)); INSERT INTO tls_import.t VALUES (1, 'x'), "
                                 "(2, 'y')";
        for (const QByteArray &statement : setup.split(';'))
            ASSERT_EQ(mysql_query(connection, statement.constData()), 0) << mysql_error(connection);
        EXPECT_NE(mysql_query(connection, "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE tls_import.t"), 0);
        EXPECT_EQ(mysql_errno(connection), 4166u) << mysql_error(connection);
        mysql_close(connection);

        QUrl database = server.url;
        database.setPath(QStringLiteral("/tls_import"));
        auto query = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT a, s FROM t ORDER BY a"));
        ImportRun run(std::make_shared<DSDataImporterMySQL>(database, QList<DSDatabaseQueryPtr>{query}));
        run.run();
        ASSERT_EQ(run.errorText(), QString());
        ASSERT_EQ(run.tables().size(), 1);
        EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(ds_column_named(run.tables()[0], "a"))),
                  (std::vector<double>{1, 2}));
    }
}

// PostgreSQL's test server has no certificate: the connector says the
// connection is in clear.
TEST(PostgreSQLEncryption, TheConnectorSaysWhetherTheConnectionIsEncrypted)
{
    SKIP_WITHOUT_POSTGRESQL();
    DSDatabaseConnectorPostgreSQL listing(DatabaseServers::get().pgURL(QStringLiteral("postgres")));
    ASSERT_TRUE(listing.connect(nullptr));
    listing.disconnect();
    ASSERT_TRUE(listing.tls_version());
    EXPECT_EQ(*listing.tls_version(), QString());
}

// The PostgreSQL server that takes the test user only over TLS asks for the
// password as it is: over the encrypted link it is sent, and a connection
// and an import work as on the server in clear.
TEST(PostgreSQLEncryption, ACleartextRequestOverTLSSignsIn)
{
    SKIP_WITHOUT_POSTGRESQL();
    const DatabaseServers &s = DatabaseServers::get();
    if (!s.pgTlsMissing.isEmpty() || s.pgTlsPort == 0)
        GTEST_SKIP() << "PostgreSQL TLS tests skipped: " << s.pgTlsMissing.toStdString() << " is not installed";
    DSDatabaseConnectorPostgreSQL listing(s.pgTlsURL(QStringLiteral("postgres")));
    DSError error;
    ASSERT_TRUE(listing.connect(&error)) << error.localizedDescription.toStdString();
    listing.disconnect();
    ASSERT_TRUE(listing.tls_version());
    EXPECT_TRUE(listing.tls_version()->startsWith(QStringLiteral("TLS"))) << listing.tls_version()->toStdString();

    auto query = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT generate_series(1, 3) AS a"));
    ImportRun run(std::make_shared<DSDataImporterPostgreSQL>(s.pgTlsURL(QStringLiteral("postgres")),
                                                             QList<DSDatabaseQueryPtr>{query}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(ds_column_named(run.tables()[0], "a"))),
              (std::vector<double>{1, 2, 3}));
}

// A server that asks for the password as it is, on a link without TLS (a
// fake whose offer of TLS is missing, as when someone on the way strips
// it): the connectors and the importers end the sign-in without sending
// it, and say why. Where the link is encrypted the password goes and the
// sign-in goes on. The fake records what each client sent after its
// request.
TEST(CleartextPassword, IsNeverSentWithoutEncryption)
{
    const QString password = QStringLiteral("pw-never-in-clear");
    const struct
    {
        Dialect dialect;
        CleartextServer::Ask ask;
        bool tls;
    } cases[] = {
        {PostgreSQL, CleartextServer::ClearPassword, false}, {MySQL, CleartextServer::ClearPassword, false},
        {MySQL, CleartextServer::Dialog, false},             {PostgreSQL, CleartextServer::ClearPassword, true},
        {MySQL, CleartextServer::ClearPassword, true},       {MySQL, CleartextServer::Dialog, true},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.dialect == PostgreSQL ? "PostgreSQL" : "MySQL") +
                                 (c.ask == CleartextServer::Dialog ? " dialog" : " clear password") +
                                 (c.tls ? " over TLS" : " in clear");
        CleartextServer server(c.dialect, c.ask, c.tls);
        if (!server.missing.isEmpty()) {
            ADD_FAILURE() << what << ": " << server.missing.toStdString() << " is missing";
            continue;
        }
        const QUrl url = server.url(password);
        DSError error;
        auto listing = connector(c.dialect, url);
        const bool connected = listing->connect(&error);
        if (c.tls) {
            EXPECT_TRUE(connected) << what << ": " << error.localizedDescription.toStdString();
            listing->disconnect();
        } else {
            EXPECT_FALSE(connected) << what;
            EXPECT_EQ(error.code, 1) << what;
            EXPECT_EQ(error.localizedDescription, ds_cleartext_refusal_reason()) << what;
            // The importer's own connections (validation, import) refuse alike.
            auto query = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT 1"));
            error = DSError();
            EXPECT_FALSE(ds_sql_importer(c.dialect, url, {query})->validateQueries(&error)) << what;
            EXPECT_EQ(error.localizedDescription, ds_cleartext_refusal_reason()) << what;
            ImportRun run(ds_sql_importer(c.dialect, url, {query}));
            run.run();
            EXPECT_EQ(run.errorText(), QStringLiteral("1 ") + ds_cleartext_refusal_reason()) << what;
        }
        const QList<CleartextServer::Received> received = server.received(c.tls ? 1 : 3);
        ASSERT_EQ(received.size(), c.tls ? 1 : 3) << what;
        for (const CleartextServer::Received &r : received) {
            EXPECT_EQ(r.tls, c.tls) << what;
            EXPECT_EQ(r.bytes.contains(password.toUtf8()), c.tls) << what << ": " << r.bytes.toHex().toStdString();
            if (!c.tls) {
                EXPECT_EQ(r.bytes, QByteArray()) << what;
            }
        }
    }
}

// A TLS failure while listing a server says what the import of the same
// server says, the client library's own words ("TLS/SSL error: wrong
// version number"), not "Unknown error". The fake offers TLS and answers
// the handshake in clear text. (libpq, asked to prefer TLS, tries again in
// clear after such a failure, so only MariaDB's client meets it.)
TEST(BrokenTLS, TheListingSaysWhatTheImportSays)
{
    CleartextServer server(MySQL, CleartextServer::BrokenTLS, false);
    ASSERT_TRUE(server.missing.isEmpty()) << server.missing.toStdString() << " is missing";
    const QUrl url = server.url(QStringLiteral("pw"));
    DSError listed;
    EXPECT_FALSE(connector(MySQL, url)->tableArray(&listed).has_value());
    auto query = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT 1"));
    ImportRun run(ds_sql_importer(MySQL, url, {query}));
    run.run();
    const QString imported = run.errorText();
    EXPECT_TRUE(listed.localizedDescription.contains(QStringLiteral("wrong version number")))
        << listed.localizedDescription.toStdString();
    EXPECT_TRUE(imported.contains(listed.localizedDescription))
        << imported.toStdString() << " / " << listed.localizedDescription.toStdString();
}
