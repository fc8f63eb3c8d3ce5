// The SQL importers against the servers' own clients: every type of each
// server, NULLs in each, far years, as the connector lists the table and
// the importer reads it, cell by cell against what psql -A -t and
// mysql --batch print (fixtures/make_types.sh); Stop during a long
// statement, a frozen server, a connection killed mid-import, and
// same-named tables in two schemas.
#include "DatabaseServers.h"

#include "../import/ImportTestSupport.h"
#include "database/DSDataImporterMySQL.h"
#include "database/DSDataImporterPostgreSQL.h"
#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/DSDatabaseSQLQuery.h"
#include "database/DSDatabaseTableQuery.h"
#include "database/ds_database_timeout.h"
#include "import/DSImportOperation.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <mysql.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

QString fixture(const char *name)
{
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The first field of the first row a statement answers, through the
// importers' own statement helpers; a null text when it fails or answers
// nothing.
QString firstValue(Dialect d, const QUrl &url, const QString &sql)
{
    std::optional<QStringList> rows;
    if (d == PostgreSQL) {
        PGconn *connection = DSDataImporterPostgreSQL::connectionForURL(url);
        if (PQstatus(connection) == CONNECTION_OK)
            rows = DSDataImporterPostgreSQL::executeQuery(sql, connection, nullptr);
        PQfinish(connection);
    } else {
        unsigned number = 0;
        QString text;
        if (MYSQL *connection = DSDataImporterMySQL::openConnection(url, true, &number, &text)) {
            rows = DSDataImporterMySQL::executeQuery(sql, connection, nullptr);
            mysql_close(connection);
        }
    }
    return rows && !rows->isEmpty() ? rows->first() : QString();
}

// The server's id of the session running a statement that starts with the
// text (a PostgreSQL backend's process, a MariaDB connection); 0 while
// none runs. Waits up to 20 s for one.
qint64 sessionRunning(Dialect d, const QUrl &url, const QString &statementStart)
{
    const QString sql =
        d == PostgreSQL
            // The import may run the statement inside a COPY.
            ? QStringLiteral("SELECT pid FROM pg_stat_activity WHERE state = 'active' AND query LIKE '%%1%%' "
                             "AND pid <> pg_backend_pid()")
                  .arg(statementStart)
            : QStringLiteral("SELECT id FROM information_schema.processlist WHERE info LIKE '%1%%' AND id != "
                             "CONNECTION_ID()")
                  .arg(statementStart);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20000) {
        const qint64 id = firstValue(d, url, sql).toLongLong();
        if (id)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Restores the connect timeout the test shortened.
struct ShortTimeout
{
    int saved = ds_database_connect_timeout().exchange(2);
    ~ShortTimeout() { ds_database_connect_timeout() = saved; }
};

using TypesTest = DialectTest;

} // namespace

TEST_P(TypesTest, EveryTypeEqualsTheClientsOutput)
{
    const bool pg = d() == PostgreSQL;
    const QString db = makeDatabase("types", fixture(pg ? "types_pg.sql" : "types_my.sql"));
    // The table as the connector lists it: every column with a kind.
    std::unique_ptr<DSDatabaseConnector> connector;
    if (pg)
        connector = std::make_unique<DSDatabaseConnectorPostgreSQL>(url(db));
    else
        connector = std::make_unique<DSDatabaseConnectorMySQL>(url(db));
    DSError error;
    const auto tables = connector->tableArray(&error);
    ASSERT_TRUE(tables) << error.localizedDescription.toStdString();
    ASSERT_EQ(tables->size(), 1);
    DSDatabaseTableQueryPtr q = tables->front();
    EXPECT_EQ(q->table_name(), QStringLiteral("types"));
    for (const DSDatabaseColumnInfoPtr &column : q->columns())
        EXPECT_NE(column->type(), 0) << column->name().toStdString();
    q->setApply_sort(true);
    q->setSort_by_column_name(QStringLiteral("id"));

    ImportRun run(ds_sql_importer(d(), url(db), {q}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    DSDataTable *table = run.tables()[0];
    QStringList names;
    for (const DSDatabaseColumnInfoPtr &column : q->columns())
        names.append(column->name());
    for (int c = 0; c < names.size(); ++c)
        EXPECT_EQ(table->columnAtIndex(c)->name(), names[c]);
    // The bigints hold ids past 2^53: text, every digit as the client
    // prints it.
    ds_expect_equals_client(table, fixture(pg ? "types_pg.out" : "types_my.out"),
                       pg ? "nnnxnnnnnxxxxxxxxnxxxxxassaa" : "nnnnnxxfnnnnxxxxxxxxanaaa");

    // A zero time of day (a zero MySQL TIME, a duration) is 0, not
    // missing; a date and time at midnight keeps the interval of a second,
    // a date a day's.
    if (pg) {
        auto *time = ds_object_cast<DSTimeDataColumn>(ds_column_named(table, "t"));
        ASSERT_TRUE(time);
        EXPECT_EQ(time->relative_time_unit(), 1);
        EXPECT_EQ(ds_time_values(time)[0], 0);
    } else {
        EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(ds_column_named(table, "t")))[0], 0);
    }
    const char *dateTime = pg ? "ts" : "dt";
    for (const char *name : {dateTime, "ts"})
        for (double interval : ds_time_intervals(ds_object_cast<DSTimeDataColumn>(ds_column_named(table, name))))
            EXPECT_TRUE(interval == 1 || interval == 0) << name;
    for (double interval : ds_time_intervals(ds_object_cast<DSTimeDataColumn>(ds_column_named(table, "d"))))
        EXPECT_TRUE(interval == 86400 || interval == 0);
    if (pg) {
        // An interval is a duration in seconds.
        auto *duration = ds_object_cast<DSNumericDataColumn>(ds_column_named(table, "iv"));
        ASSERT_TRUE(duration);
        ASSERT_TRUE(duration->number_formatter());
        EXPECT_EQ(duration->number_formatter()->number_style(), 500);
        // The far years land in their own years.
        const std::vector<double> dates = ds_time_values(ds_object_cast<DSTimeDataColumn>(ds_column_named(table, "d")));
        EXPECT_EQ(ds_gmt_date(dates[5]).year, 32768);
        EXPECT_EQ(ds_gmt_date(dates[6]).year, 275000);
        EXPECT_EQ(ds_gmt_date(dates[7]).year, -4713);
    }
}

// Whole numbers past 2^53 in bigint and numeric (MySQL: BIGINT, BIGINT
// UNSIGNED, DECIMAL of no decimals) columns: a column that holds one turns
// text, every digit as the server's client prints it, whether its first one
// comes in the first rows, in the middle or near the end (PostgreSQL's rows
// arrive in chunks of 4,096: the rows before are written from their
// numbers, the chunks after from the digits sent); the notes count them.
// Columns whose whole numbers doubles hold, and numerics with decimals,
// stay numbers. PostgreSQL's rows come in COPY's binary form, its text form
// (a json column) and row by row (two statements).
TEST_P(TypesTest, WholeNumbersPastADoubleKeepEveryDigit)
{
    const bool pg = d() == PostgreSQL;
    const int rows = pg ? 10000 : 100;
    // Past 2^53: the id at rows 5000 and 6000, the numeric at 6000, the
    // numeric of no decimals at 9000 (PostgreSQL; 50, 60 and 90 on MySQL).
    const int a = rows / 2, b = rows * 6 / 10, c = rows * 9 / 10;
    const QString values =
        QStringLiteral("g, CASE WHEN g % 997 = 0 THEN NULL WHEN g IN (%1, %2) THEN 1212092628029698048 + g ELSE g END, "
                       "CASE WHEN g = 2 THEN 1.25 WHEN g = %2 THEN 12345678901234567890123 ELSE g END, "
                       "CASE WHEN g = %3 THEN 9007199254740993 ELSE g END, "
                       "CASE WHEN g = 1 THEN 9007199254740992 ELSE -g END, "
                       "CASE WHEN g = 3 THEN 1212092628029698049.00 ELSE g * 0.5 END")
            .arg(a)
            .arg(b)
            .arg(c);
    const QString setup =
        pg ? QStringLiteral("CREATE TABLE ids (r int, id bigint, nm numeric, n20 numeric(20,0), k bigint, f numeric(22,2));"
                            "INSERT INTO ids SELECT %1 FROM generate_series(1, %2) g")
                 .arg(values)
                 .arg(rows)
           : QStringLiteral("CREATE TABLE ids (r int, id bigint, nm decimal(30,0), n20 bigint unsigned, k bigint, "
                            "f decimal(22,2));"
                            "INSERT INTO ids SELECT %1 FROM (WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 "
                            "FROM s WHERE g < %2) SELECT g FROM s) t")
                 .arg(QString(values).replace(QStringLiteral("1.25"), QStringLiteral("7")))
                 .arg(rows);
    const QString db = makeDatabase("long_ids", setup);
    const QString select = QStringLiteral("SELECT r, id, nm, n20, k, f FROM ids ORDER BY r");
    const DatabaseServers &s = DatabaseServers::get();
    const QString output =
        pg ? ds_run_client(QStringLiteral("psql"),
                           {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(s.pgPort),
                            QStringLiteral("-U"), s.user, QStringLiteral("-d"), db, QStringLiteral("-A"), QStringLiteral("-t"),
                            QStringLiteral("-F"), QStringLiteral("\t"), QStringLiteral("-P"), QStringLiteral("null=NULL"),
                            QStringLiteral("-c"), select})
           : ds_run_client(QStringLiteral("mysql"),
                           {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("-P"), QString::number(s.myPort), QStringLiteral("-u"), s.user,
                            QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), db,
                            QStringLiteral("-e"), select});
    ASSERT_EQ(output.count(u'\n'), rows) << output.left(200).toStdString();
    QList<DSDatabaseQueryPtr> queries{std::make_shared<DSDatabaseSQLQuery>(select)};
    if (pg)
        queries << std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT r, id, nm, n20, k, f, '{}'::json AS z "
                                                                       "FROM ids ORDER BY r"))
                << std::make_shared<DSDatabaseSQLQuery>(select + QStringLiteral("; SELECT 1 AS r WHERE false"));
    ImportRun run(ds_sql_importer(d(), url(db), queries));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), queries.size());
    const char *forms[] = {"binary COPY", "text COPY", "rows"};
    QStringList notes;
    for (qsizetype i = 0; i < run.tables().size(); ++i) {
        DSDataTable *table = run.tables()[i];
        SCOPED_TRACE(pg ? forms[i] : "MySQL");
        if (table->columns().size() > 6)
            ds_expect_equals_client(table, QString(output).replace(u'\n', QStringLiteral("\t{}\n")), "nxxxnnx");
        else
            ds_expect_equals_client(table, output, "nxxxnn");
        const QString name = table->name();
        notes << QStringLiteral("“%1”, column “id” holds 64-bit integers; 2 of them are beyond what a double holds "
                                "exactly (2^53), so the column is read as text, every digit kept.")
                     .arg(name)
              << QStringLiteral("“%1”, column “nm” holds whole numbers; 1 of them is beyond what a double holds "
                                "exactly (2^53), so the column is read as text, every digit kept.")
                     .arg(name)
              << QStringLiteral("“%1”, column “n20” holds %2; 1 of them is beyond what a double holds exactly "
                                "(2^53), so the column is read as text, every digit kept.")
                     .arg(name, pg ? QStringLiteral("whole numbers") : QStringLiteral("64-bit integers"));
    }
    EXPECT_EQ(run.importer->asyncNotes(), notes);
}

TEST_P(TypesTest, StopEndsALongStatementAtOnce)
{
    const bool pg = d() == PostgreSQL;
    const QString db = makeDatabase(
        "stop", pg ? QStringLiteral("CREATE VIEW slow AS SELECT 1 AS s FROM pg_sleep(15)")
                   : QStringLiteral("CREATE VIEW slow AS SELECT 1 AS s FROM DUAL WHERE SLEEP(15) = 0"));
    const QString sleep = pg ? QStringLiteral("SELECT pg_sleep(15)") : QStringLiteral("SELECT SLEEP(15)");
    // The count of a table query, and a custom statement.
    auto table = std::make_shared<DSDatabaseTableQuery>();
    table->setSource_table_name(QStringLiteral("slow"));
    table->setColumns({std::make_shared<DSDatabaseColumnInfo>(QStringLiteral("s"), 1)});
    struct Case
    {
        DSDatabaseQueryPtr query;
        QString running;
    } cases[] = {
        {table, QStringLiteral("SELECT COUNT(*) FROM ")},
        {std::make_shared<DSDatabaseSQLQuery>(sleep + QStringLiteral(" AS s")), sleep},
    };
    for (const Case &c : cases) {
        auto imp = ds_sql_importer(d(), url(db), {c.query});
        DSImportOperation operation;
        operation.start(imp, ds_import_test_model());
        ASSERT_NE(sessionRunning(d(), url(db), c.running), 0) << c.running.toStdString();
        QElapsedTimer timer;
        timer.start();
        imp->setAsyncAbort(true);
        ASSERT_TRUE(operation.waitForDone(10000));
        EXPECT_LT(timer.elapsed(), 1000) << c.running.toStdString();
        EXPECT_FALSE(imp->asyncResult());
        EXPECT_FALSE(imp->asyncError()) << imp->asyncError()->localizedDescription.toStdString();
        // The server let go of the statement too.
        QElapsedTimer gone;
        gone.start();
        const QString probe = pg ? QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                  "AND query LIKE '%%1%%' AND pid <> pg_backend_pid()")
                                       .arg(c.running)
                                 : QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE "
                                                  "info LIKE '%1%%' AND id != CONNECTION_ID()")
                                       .arg(c.running);
        while (firstValue(d(), url(db), probe) != QStringLiteral("0") && gone.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_LT(gone.elapsed(), 2000) << c.running.toStdString();
    }
}

TEST_P(TypesTest, AFrozenServerEndsTheImportAfterTheTimeout)
{
    const bool pg = d() == PostgreSQL;
    const QString db = makeDatabase("frozen", QStringLiteral("CREATE TABLE t (a int)"));
    const ShortTimeout timeout;
    // A statement that would answer after a second, well inside the limit,
    // had the server not stopped.
    const QString sql = pg ? QStringLiteral("SELECT 1 AS a FROM pg_sleep(1)") : QStringLiteral("SELECT SLEEP(1) AS a");
    auto imp = ds_sql_importer(d(), url(db), {std::make_shared<DSDatabaseSQLQuery>(sql)});
    DSImportOperation operation;
    operation.start(imp, ds_import_test_model());
    const qint64 session = sessionRunning(d(), url(db), sql);
    ASSERT_NE(session, 0);
    // PostgreSQL's backend of the import, or the whole MariaDB server.
    const pid_t frozen = pid_t(pg ? session : DatabaseServers::get().myPid);
    ASSERT_EQ(::kill(frozen, SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    const bool done = operation.waitForDone(20000);
    const qint64 elapsed = timer.elapsed();
    ::kill(frozen, SIGCONT);
    ASSERT_TRUE(done);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 8000);
    EXPECT_FALSE(imp->asyncResult());
    ASSERT_TRUE(imp->asyncError());
    const QString message = imp->asyncError()->localizedDescription;
    // Both say why in the same words (MariaDB's library calls it a lost
    // connection).
    EXPECT_EQ(message, (pg ? QStringLiteral("Error fetching: ") : QStringLiteral("Error fetching data: ")) +
                           QStringLiteral("the server sent nothing for 2 seconds"));
}

TEST_P(TypesTest, AConnectionLostMidImportNamesTheReason)
{
    const bool pg = d() == PostgreSQL;
    const QString db = makeDatabase("lost", QStringLiteral("CREATE TABLE t (a int)"));
    const QString sql = pg ? QStringLiteral("SELECT 1 AS a FROM pg_sleep(10)") : QStringLiteral("SELECT SLEEP(10) AS a");
    auto imp = ds_sql_importer(d(), url(db), {std::make_shared<DSDatabaseSQLQuery>(sql)});
    DSImportOperation operation;
    operation.start(imp, ds_import_test_model());
    const qint64 session = sessionRunning(d(), url(db), sql);
    ASSERT_NE(session, 0);
    EXPECT_EQ(exec(db, pg ? QStringLiteral("SELECT pg_terminate_backend(%1)").arg(session)
                          : QStringLiteral("KILL CONNECTION %1").arg(session)),
              "");
    ASSERT_TRUE(operation.waitForDone(10000));
    EXPECT_FALSE(imp->asyncResult());
    ASSERT_TRUE(imp->asyncError());
    // "Error …: " and the client library's reason.
    const QString message = imp->asyncError()->localizedDescription;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error "))) << message.toStdString();
    EXPECT_FALSE(message.section(QStringLiteral(": "), 1).trimmed().isEmpty()) << message.toStdString();
}

namespace {

// An empty PostgreSQL database of that name, made afresh.
} // namespace

INSTANTIATE_TEST_SUITE_P(Dialects, TypesTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

TEST(DSDataImporterPostgreSQLSchemas, EachSchemasTableIsListedAndImportsItsOwnRows)
{
    SKIP_WITHOUT_POSTGRESQL();
    const QString db = ds_fresh_pg_database("schemas_pg");
    // The user's own schema comes first on the default search path; a
    // third schema is added to it, and one stays off it.
    const QString user = DatabaseServers::get().user;
    ASSERT_EQ(ds_pg_exec(db, QStringLiteral(
                                 "CREATE SCHEMA %1; CREATE SCHEMA extra; CREATE SCHEMA hidden;"
                                 "CREATE TABLE public.t (a int); INSERT INTO public.t VALUES (1), (2);"
                                 "CREATE TABLE %1.t (a int); INSERT INTO %1.t VALUES (10);"
                                 "CREATE TABLE extra.u (a int); INSERT INTO extra.u VALUES (7);"
                                 "CREATE TABLE hidden.h (a int); INSERT INTO hidden.h VALUES (0);"
                                 // A name in two schemas, and a table named as one of them qualified.
                                 "CREATE TABLE public.shared (a int); INSERT INTO public.shared VALUES (5);"
                                 "CREATE TABLE extra.shared (a int); INSERT INTO extra.shared VALUES (3);"
                                 "CREATE TABLE public.\"extra.shared\" (a int); "
                                 "INSERT INTO public.\"extra.shared\" VALUES (4);"
                                 "ALTER DATABASE %2 SET search_path = \"$user\", public, extra")
                                 .arg(user, db)),
              "");
    DSDatabaseConnectorPostgreSQL connector(DatabaseServers::get().pgURL(db));
    DSError error;
    const auto tables = connector.tableArray(&error);
    ASSERT_TRUE(tables) << error.localizedDescription.toStdString();
    QStringList names;
    for (const DSDatabaseTableQueryPtr &table : *tables)
        names.append(table->table_name());
    // Names are qualified until no two are the same: "shared" by its
    // schema, and where "extra.shared" still names two tables, by quoting.
    EXPECT_EQ(names, (QStringList{QStringLiteral("public.extra.shared"), QStringLiteral("public.shared"),
                                  QStringLiteral("\"extra\".\"shared\""), user + QStringLiteral(".t"),
                                  QStringLiteral("public.t"), QStringLiteral("u")}));
    QList<DSDatabaseQueryPtr> queries(tables->begin(), tables->end());
    ImportRun run(std::make_shared<DSDataImporterPostgreSQL>(DatabaseServers::get().pgURL(db), queries));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 6);
    const std::vector<std::vector<double>> expected = {{4}, {5}, {3}, {10}, {1, 2}, {7}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(run.tables()[i]->name(), names[i]);
        EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(run.tables()[i]->columnAtIndex(0))),
                  expected[size_t(i)])
            << names[i].toStdString();
    }
}

TEST(DSDataImporterPostgreSQLConditions, AZeroCharacterInAConditionIsRefusedByName)
{
    SKIP_WITHOUT_POSTGRESQL();
    const QString db = ds_fresh_pg_database("nul_pg");
    ASSERT_EQ(ds_pg_exec(db, QStringLiteral("CREATE TABLE t (s text); INSERT INTO t VALUES ('a')")), "");
    auto q = std::make_shared<DSDatabaseTableQuery>();
    q->setSource_table_name(QStringLiteral("t"));
    q->setColumns({std::make_shared<DSDatabaseColumnInfo>(QStringLiteral("s"), 4)});
    q->setApply_predicate(true);
    q->setPredicate(DSCompoundPredicate::andPredicate({DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("s"))),
        DSPredicateOperatorType::EqualTo,
        DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("a") + QChar(0) + u'b')))}));
    ImportRun run(std::make_shared<DSDataImporterPostgreSQL>(DatabaseServers::get().pgURL(db),
                                                             QList<DSDatabaseQueryPtr>{q}));
    run.run();
    EXPECT_TRUE(run.tables().isEmpty());
    EXPECT_TRUE(run.errorText().contains(QStringLiteral("zero (NUL) character"))) << run.errorText().toStdString();
}

namespace {

// The one table of a custom statement imported from the server.
DSDataTable *importStatement(Dialect d, const QString &db, const char *sql, std::unique_ptr<ImportRun> *keep)
{
    const DatabaseServers &s = DatabaseServers::get();
    const QUrl url = d == PostgreSQL ? s.pgURL(db) : s.myURL(db);
    *keep = std::make_unique<ImportRun>(
        ds_sql_importer(d, url, {std::make_shared<DSDatabaseSQLQuery>(QString::fromUtf8(sql))}));
    (*keep)->run();
    EXPECT_EQ((*keep)->errorText(), QString());
    return (*keep)->tables().size() == 1 ? (*keep)->tables()[0] : nullptr;
}

} // namespace

TEST(DSDataImporterMySQLTime, ATimeIsTheDurationItHoldsBeyondADayAndBelowZero)
{
    SKIP_WITHOUT_MARIADB();
    ds_import_test_model();
    ds_my_exec(QString(), QStringLiteral("DROP DATABASE IF EXISTS durations_my"));
    ASSERT_EQ(ds_my_exec(QString(), QStringLiteral("CREATE DATABASE durations_my")), "");
    struct Case
    {
        const char *text; // as inserted
        double seconds;   // NaN: missing
    } cases[] = {
        {"'12:30:00'", 45000},
        {"'00:00:00'", 0},
        {"'36:15:00'", 130500},
        {"'838:59:59'", 3020399},
        {"'-838:59:59'", -3020399},
        {"'-01:30:00'", -5400},
        {"'1 02:00:00'", 93600},
        {"'-00:00:00.5'", -0.5},
        {"'12:34:56.789012'", 45296.789012},
        {"NULL", NAN},
    };
    QString sql = QStringLiteral("CREATE TABLE t (id int, t time(6)); INSERT INTO t VALUES ");
    for (size_t i = 0; i < std::size(cases); ++i)
        sql += QStringLiteral("%1(%2, %3)").arg(i ? ", " : "").arg(i).arg(QString::fromUtf8(cases[i].text));
    ASSERT_EQ(ds_my_exec(QStringLiteral("durations_my"), sql), "");
    std::unique_ptr<ImportRun> run;
    // The server's own seconds of each value beside it.
    DSDataTable *table = importStatement(MySQL, QStringLiteral("durations_my"),
                                         "SELECT t, TIME_TO_SEC(t) FROM t ORDER BY id", &run);
    ASSERT_TRUE(table);
    // Seconds, shown as a duration, as a PostgreSQL interval is.
    auto *column = ds_object_cast<DSNumericDataColumn>(table->columnAtIndex(0));
    ASSERT_TRUE(column) << "a TIME is no time of day";
    ASSERT_TRUE(column->number_formatter());
    EXPECT_EQ(column->number_formatter()->number_style(), 500);
    const std::vector<double> values = ds_column_values(column);
    const std::vector<double> server = ds_column_values(ds_object_cast<DSNumericDataColumn>(table->columnAtIndex(1)));
    ASSERT_EQ(values.size(), std::size(cases));
    ASSERT_EQ(server.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (std::isnan(cases[i].seconds)) {
            EXPECT_TRUE(std::isnan(values[i])) << cases[i].text;
            continue;
        }
        // Exact to the microsecond the type holds.
        EXPECT_NEAR(values[i], cases[i].seconds, 1e-9) << cases[i].text;
        EXPECT_NEAR(values[i], server[i], 1e-9) << cases[i].text;
    }
}

TEST(DSDataImporterPostgreSQLInfinities, InfiniteAndNaNValuesAreMissingAsInEveryImport)
{
    SKIP_WITHOUT_POSTGRESQL();
    const QString db = ds_fresh_pg_database("infinities_pg");
    // Stored numbers and times hold no infinities (an appended infinity is
    // missing, as a text file's "inf" is), and NaN is missing everywhere;
    // the finite row lands exactly. The notes name the infinities per
    // column, as the server writes them, and no NaN.
    ASSERT_EQ(ds_pg_exec(db, QStringLiteral(
                                 "CREATE TABLE t (id int, f4 real, f8 double precision, nm numeric, d date, "
                                 "ts timestamp, tz timestamptz);"
                                 "INSERT INTO t VALUES "
                                 "(1, 'Infinity', 'Infinity', 'Infinity', 'infinity', 'infinity', 'infinity'),"
                                 "(2, '-Infinity', '-Infinity', '-Infinity', '-infinity', '-infinity', '-infinity'),"
                                 "(3, 'NaN', 'NaN', 'NaN', NULL, NULL, NULL),"
                                 "(4, 1.5, 2.25, 3.125, '2020-01-02', '2020-01-02 03:04:05', "
                                 "'2020-01-02 03:04:05+00')")),
              "");
    std::unique_ptr<ImportRun> run;
    DSDataTable *table = importStatement(PostgreSQL, db, "SELECT f4, f8, nm, d, ts, tz FROM t ORDER BY id", &run);
    ASSERT_TRUE(table);
    // 2020-01-02 and 03:04:05 that day, in seconds since 2001-01-01 GMT
    // (date -u +%s of each, less 978307200).
    const double finite[] = {1.5, 2.25, 3.125, 599616000, 599627045, 599627045};
    for (int c = 0; c < 6; ++c) {
        DSColumn *column = table->columnAtIndex(c);
        const std::vector<double> values =
            c < 3 ? ds_column_values(ds_object_cast<DSNumericDataColumn>(column))
                  : ds_time_values(ds_object_cast<DSTimeDataColumn>(column));
        ASSERT_EQ(values.size(), 4u) << c;
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(std::isnan(values[size_t(r)])) << "column " << c << " row " << r << " gave " << values[size_t(r)];
        EXPECT_EQ(values[3], finite[c]) << "column " << c;
    }
    QStringList notes;
    for (const char *column : {"f4", "f8", "nm"})
        notes << QStringLiteral("“New Table”, column “%1”: 2 cells hold an infinite number (the first, “Infinity”, "
                                "in row 1); they are missing.")
                     .arg(QLatin1String(column));
    for (const char *column : {"d", "ts", "tz"})
        notes << QStringLiteral("“New Table”, column “%1”: 2 cells hold an infinite date (the first, “infinity”, "
                                "in row 1); they are missing.")
                     .arg(QLatin1String(column));
    EXPECT_EQ(run->importer->asyncNotes(), notes);
}
