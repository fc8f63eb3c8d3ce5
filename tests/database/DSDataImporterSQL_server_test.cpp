// The SQL importers against real PostgreSQL and MariaDB servers: the SQL
// text run on both, every column kind against the servers' own clients,
// zoned times, validation, failures and progress with abort.
#include "DatabaseServers.h"
#include "database_predicates.h"

#include "../import/ImportTestSupport.h"
#include "database/DSDataImporterMySQL.h"
#include "database/DSDataImporterPostgreSQL.h"
#include "database/DSDatabaseSQLQuery.h"
#include "database/DSDatabaseTableQuery.h"
#include "database/ds_database_timeout.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "tests/model/ds_test_time.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mysql.h>

#include <csignal>
#include <cmath>

namespace {

using Op = DSPredicateOperatorType;

// Builds a query on one table without condition, sort or limit, which the tests switch on
// afterwards. The order of the pairs is the order of the imported columns, so the tests can
// address a column by its index in the list.
DSDatabaseTableQueryPtr tableQuery(const QString &name, const QList<std::pair<QString, qint64>> &columns)
{
    auto q = std::make_shared<DSDatabaseTableQuery>();
    q->setSource_table_name(name);
    QList<DSDatabaseColumnInfoPtr> list;
    for (const auto &[columnName, kind] : columns)
        list.append(std::make_shared<DSDatabaseColumnInfo>(columnName, kind));
    q->setColumns(list);
    return q;
}

// The cast gives null for a column of another type, so T also states which type the import is
// expected to have made.
template <class T>
T *column(DSDataTable *table, qint64 i)
{
    return ds_object_cast<T>(table->columnAtIndex(i));
}

using ServerTest = DialectTest;

// The texts of the rows a text condition selects, imported in id order.
std::vector<std::string> selectedTexts(Dialect d, const QUrl &url, const DSPredicatePtr &predicate,
                                       bool backslashEscapes = true)
{
    auto q = tableQuery(QStringLiteral("wild"), {{"id", 1}, {"s", 4}});
    q->setApply_predicate(true);
    q->setPredicate(predicate);
    // SQL promises no order without a sort, and the callers compare whole lists, so the rows are
    // put in id order.
    q->setApply_sort(true);
    q->setSort_by_column_name(QStringLiteral("id"));
    auto imp = ds_sql_importer(d, url, {q});
    // Only the MySQL importer has this setting; for PostgreSQL the cast is null and the argument
    // has no effect. It is set before the run, while the query's text is still to be built.
    if (auto *my = dynamic_cast<DSDataImporterMySQL *>(imp.get()))
        my->setBackslashEscapes(backslashEscapes);
    ImportRun run(imp);
    run.run();
    EXPECT_EQ(run.errorText(), QString());
    const QList<DSDataTable *> tables = run.tables();
    // A failed import has no table to index. The empty list then fails the caller's comparison
    // instead of ending the program.
    if (tables.size() != 1)
        return {};
    return ds_text_values(column<DSTextDataColumn>(tables[0], 1));
}

} // namespace

TEST_P(ServerTest, LikePatternsMatchExactlyTheirRows)
{
    const QString setup = d() == PostgreSQL
                              ? QStringLiteral("CREATE TABLE wild (id int, s text); INSERT INTO wild VALUES "
                                               "(1, E'%_\\\\''x'), (2, E'a_\\\\''x'), (3, E'%x\\\\''x'), (4, 'plain'), "
                                               "(5, E'y%_\\\\'''), (6, E'%_\\\\')")
                              : QStringLiteral("CREATE TABLE wild (id int, s text); INSERT INTO wild VALUES "
                                               "(1, '%_\\\\''x'), (2, 'a_\\\\''x'), (3, '%x\\\\''x'), (4, 'plain'), "
                                               "(5, 'y%_\\\\'''), (6, '%_\\\\')");
    const QUrl dbURL = url(makeDatabase("wild", setup));
    // The searched text is %_\' and holds both LIKE wildcards, the escape character and the quote.
    // Were % left a wildcard, row 2 would begin with it too; were _ left one, row 3 would.
    const QString wild = QStringLiteral("%_\\'");
    using V = std::vector<std::string>;
    EXPECT_EQ(selectedTexts(d(), dbURL, columnCmp("s", Op::BeginsWith, DSPredicateValue::fromString(wild))),
              (V{"%_\\'x"}));
    EXPECT_EQ(selectedTexts(d(), dbURL, columnCmp("s", Op::EndsWith, DSPredicateValue::fromString(wild))), (V{"y%_\\'"}));
    // Rows 1, 2 and 5 hold _\' literally. Row 3 has x\' in that place and would be selected if the
    // underscore matched any character.
    EXPECT_EQ(selectedTexts(d(), dbURL, columnCmp("s", Op::Contains, DSPredicateValue::fromString(QStringLiteral("_\\'")))),
              (V{"%_\\'x", "a_\\'x", "y%_\\'"}));
    // Equality has no wildcards, so here the text must reach the server with its % and _
    // unescaped. The final backslash also must not swallow the closing quote of the literal.
    EXPECT_EQ(selectedTexts(d(), dbURL, columnCmp("s", Op::EqualTo, DSPredicateValue::fromString(QStringLiteral("%_\\")))),
              (V{"%_\\"}));
    // With Like the pattern is the user's own: one character, an escaped and so literal
    // underscore, then anything. Rows 1, 2 and 6 have the underscore in second place; row 5,
    // y%_\', has it in third.
    EXPECT_EQ(selectedTexts(d(), dbURL, columnCmp("s", Op::Like, DSPredicateValue::fromString(QStringLiteral("_\\_%")))),
              (V{"%_\\'x", "a_\\'x", "%_\\"}));
    // AND(a, OR(b, c)): without the parentheses row 4 would come too.
    auto andOr = DSCompoundPredicate::andPredicate(
        {columnCmp("s", Op::Contains, DSPredicateValue::fromString(QStringLiteral("x"))),
         DSCompoundPredicate::orPredicate({columnCmp("s", Op::BeginsWith, DSPredicateValue::fromString(QStringLiteral("a"))),
                                           columnCmp("s", Op::EqualTo, DSPredicateValue::fromString(QStringLiteral("plain")))})});
    EXPECT_EQ(selectedTexts(d(), dbURL, andOr), (V{"a_\\'x"}));
}

TEST_P(ServerTest, MySQLUnderAnsiQuotesAndNoBackslashEscapes)
{
    // PostgreSQL has no sql_mode, so its instance of the test is skipped.
    if (d() != MySQL)
        GTEST_SKIP() << "a MySQL sql_mode";
    // The rows are written before the mode changes, so the doubled backslashes in these literals
    // still mean one each. The stored texts are %_\'x, a_\'x and %_\.
    const QString db = makeDatabase("modes",
                                    QStringLiteral("CREATE TABLE wild (id int, s text); INSERT INTO wild VALUES "
                                                   "(1, '%_\\\\''x'), (2, 'a_\\\\''x'), (6, '%_\\\\')"));
    // A server whose sessions start in this mode: the importer reads it
    // from its own session.
    ASSERT_EQ(ds_my_exec(db, QStringLiteral("SET GLOBAL sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'")), "");
    // In this mode double quotes enclose identifiers instead of strings, and a backslash in a
    // literal is an ordinary character. A condition escaped the default way would then search for
    // two backslashes where the row has one.
    auto q = tableQuery(QStringLiteral("wild"), {{"id", 1}, {"s", 4}});
    q->setApply_predicate(true);
    q->setPredicate(columnCmp("s", Op::BeginsWith, DSPredicateValue::fromString(QStringLiteral("%_\\'"))));
    // Connecting alone must be enough to learn the mode, before any query runs. The caller owns
    // the connection it gets back and closes it.
    DSDataImporterMySQL probe(url(db), {q});
    DSError error;
    if (MYSQL *connection = probe.connectionForURL(url(db), &error))
        mysql_close(connection);
    EXPECT_FALSE(probe.backslashEscapes());
    auto imp = std::make_shared<DSDataImporterMySQL>(url(db), QList<DSDatabaseQueryPtr>{q});
    ImportRun run(imp);
    run.run();
    // The global mode applies to each session opened later, those of other tests included. It is
    // put back before the checks, because a failing ASSERT leaves the function at once.
    ds_my_exec(db, QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
    EXPECT_FALSE(imp->backslashEscapes());
    EXPECT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(run.tables()[0], 1)), (std::vector<std::string>{"%_\\'x"}));
}

TEST_P(ServerTest, EveryKindEqualsTheServersClient)
{
    const QString longText = QString(1000, QChar(0xE9)); // 2,000 bytes of UTF-8
    QString output;
    const char *kinds;
    QString db;
    // The list of columns is filled per dialect below. The sort by id makes the rows line up with
    // those of the client, whose statement has the same ORDER BY.
    auto q = std::make_shared<DSDatabaseTableQuery>();
    q->setSource_table_name(QStringLiteral("alltypes"));
    q->setApply_sort(true);
    q->setSort_by_column_name(QStringLiteral("id"));
    const DatabaseServers &s = DatabaseServers::get();
    if (d() == PostgreSQL) {
        // Row 1 has ordinary values, row 2 is NULL in everything but its id, and row 3 holds
        // edges: an integer past 2^53, a tiny double, an empty bytea, midnight and the epoch
        // itself.
        db = makeDatabase("kinds", QStringLiteral(
            "CREATE TABLE alltypes (id int, i bigint, r double precision, nm numeric, bo boolean, tx text, "
            "by bytea, d date, t time, ts timestamp, tz timestamptz);"
            "INSERT INTO alltypes VALUES "
            "(1, -42, 0.1, 12345.678, true, repeat(E'\\u00e9', 1000), '\\x0102', '2012-02-29', '13:45:30.5', "
            "'2020-01-01 12:00:00.75', '2020-01-01 12:00+01'),"
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(3, 9007199254740993, 1e-300, -0.5, false, 'plain', '', '1999-12-31', '00:00:00', "
            "'1970-01-01 00:00:00', '1999-12-31 23:59:59-08')"));
        // Each column is given the same kind, 0, so the query itself says nothing about the types
        // that the checks below find.
        for (const char *c : {"id", "i", "r", "nm", "bo", "tx", "by", "d", "t", "ts", "tz"})
            q->setColumns(QList<DSDatabaseColumnInfoPtr>(q->columns()) << std::make_shared<DSDatabaseColumnInfo>(QString::fromUtf8(c), 0));
        // The client prints bare tab-separated rows with NULL spelled out, as the mysql client
        // does in batch mode. The statement turns values into what the import should hold:
        // booleans as 0 or 1 and times as seconds. floor drops the fraction, so 13:45:30.5 becomes
        // 13 * 3600 + 45 * 60 + 30 = 49530.
        output = ds_run_client(QStringLiteral("psql"),
                               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                QString::number(s.pgPort), QStringLiteral("-U"), s.user, QStringLiteral("-d"), db,
                                QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"), QStringLiteral("\t"),
                                QStringLiteral("-P"), QStringLiteral("null=NULL"), QStringLiteral("-c"),
                                QStringLiteral("SELECT id, i, r, nm, bo::int, tx, by, extract(epoch from d), "
                                               "floor(extract(epoch from t)), floor(extract(epoch from ts)), "
                                               "extract(epoch from tz) FROM alltypes ORDER BY id")});
        // The bigint holds 2^53 + 1: text, every digit.
        kinds = "nxnnnxxasaa";
    } else {
        // The same three kinds of row with MySQL's own types added: BIT, where b'101' is the
        // number 5, a BLOB of four letters, a TIMESTAMP beside the DATETIME, and a YEAR, once a
        // leap year and once not.
        db = makeDatabase("kinds", QStringLiteral(
            "CREATE TABLE alltypes (id int, i bigint, r double, nm decimal(12,3), bi bit(3), bo boolean, tx text, "
            "bl blob, d date, t time, dt datetime, ts timestamp NULL, y year);"
            "INSERT INTO alltypes VALUES "
            "(1, -42, 0.1, 12345.678, b'101', 1, REPEAT('\u00e9', 1000), x'41424344', '2012-02-29', '13:45:30', "
            "'2020-01-01 12:00:00', '2020-01-01 16:00:00', 2012),"
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(3, 9007199254740993, 1e-300, -0.5, b'0', 0, 'plain', '', '1999-12-31', '23:59:59', "
            "'1970-01-01 00:00:01', '1999-12-31 23:59:59', 1999)"));
        for (const char *c : {"id", "i", "r", "nm", "bi", "bo", "tx", "bl", "d", "t", "dt", "ts", "y"})
            q->setColumns(QList<DSDatabaseColumnInfoPtr>(q->columns()) << std::make_shared<DSDatabaseColumnInfo>(QString::fromUtf8(c), 0));
        // The session is set to UTC because UNIX_TIMESTAMP reads its argument in the session's
        // zone. bi+0 makes the client print the bits as a number, and MAKEDATE(y, 1) turns a year
        // into its first of January.
        output = ds_run_client(QStringLiteral("mysql"),
                               {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("-P"), QString::number(s.myPort), QStringLiteral("-u"), s.user,
                                QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--batch"),
                                QStringLiteral("--skip-column-names"), db, QStringLiteral("-e"),
                                QStringLiteral("SET time_zone = '+00:00'; SELECT id, i, r, nm, bi+0, bo, tx, bl, "
                                               "UNIX_TIMESTAMP(CAST(d AS DATETIME)), TIME_TO_SEC(t), "
                                               "UNIX_TIMESTAMP(dt), UNIX_TIMESTAMP(ts), "
                                               "UNIX_TIMESTAMP(MAKEDATE(y, 1)) FROM alltypes ORDER BY id")});
        kinds = "nxnnnnxxanaaa";
    }
    ImportRun run(ds_sql_importer(d(), url(db), {q}));
    run.run();
    // The checks from here on index the tables and their columns, so an import that failed has to
    // stop the test here.
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    DSDataTable *table = run.tables()[0];
    EXPECT_EQ(table->name(), QStringLiteral("alltypes"));
    // kinds has one letter for each column, in the order of the query: 11 for PostgreSQL, 13 for
    // MySQL. A column added to one of the tables needs its name in the list, its expression in the
    // client's statement and its letter here.
    ds_expect_equals_client(table, output, kinds);

    // The long text arrives whole, and the interval of each time kind.
    const int textColumn = d() == PostgreSQL ? 5 : 6;
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(table, textColumn))[0], longText.toStdString());
    // From the date on, the two tables run in step: the time is at date + 1, the timestamp or
    // DATETIME without a zone at date + 2, and the zoned value at date + 3. MySQL's indexes are
    // one higher because of its extra BIT column.
    const int date = d() == PostgreSQL ? 7 : 8;
    EXPECT_EQ(ds_time_intervals(column<DSTimeDataColumn>(table, date))[0], 86400);
    if (d() == PostgreSQL) {
        // A MySQL TIME is a duration: seconds in a numeric column.
        EXPECT_EQ(column<DSTimeDataColumn>(table, date + 1)->relative_time_unit(), 1);
        EXPECT_EQ(ds_time_intervals(column<DSTimeDataColumn>(table, date + 1))[0], 1);
    }
    EXPECT_EQ(ds_time_intervals(column<DSTimeDataColumn>(table, date + 2))[0], 1);
    // A zoned value keeps its instant: 12:00+01 in Berlin's session, 16:00
    // under +05:00.
    EXPECT_EQ(ds_time_values(column<DSTimeDataColumn>(table, date + 3))[0], ds_test_time(2020, 1, 1, 11));
    // A PostgreSQL boolean arrives as the numbers 0 and 1, shown as categories under these labels.
    if (d() == PostgreSQL) {
        auto *flag = column<DSNumericDataColumn>(table, 4);
        EXPECT_TRUE(flag->treat_as_categories());
        EXPECT_EQ(flag->category_labels().value(0).toString(), QStringLiteral("FALSE"));
        EXPECT_EQ(flag->category_labels().value(1).toString(), QStringLiteral("TRUE"));
    } else {
        // A year is stored as its first instant with the length of that year as interval: 366 days
        // for 2012 in row 1, 365 for 1999 in row 3.
        auto *year = column<DSTimeDataColumn>(table, 12);
        EXPECT_EQ(ds_time_values(year)[0], ds_test_time(2012, 1, 1));
        EXPECT_EQ(ds_time_intervals(year)[0], 366 * 86400.0);
        EXPECT_EQ(ds_time_intervals(year)[2], 365 * 86400.0);
    }
}

// A date whose day its month does not have, which MariaDB keeps under
// sql_mode ALLOW_INVALID_DATES ("2023-02-30"), in a DATE or a DATETIME
// column, is missing, never the day it would carry over to, and the notes
// count such cells per column with the first and its row, as the file
// readers count the texts that are no date; the zero date, MySQL's own "no
// date", is missing unnamed, and 29 February of a leap year is its day.
TEST_P(ServerTest, MySQLDatesThatDoNotExistAreMissingAndNamed)
{
    if (d() != MySQL)
        GTEST_SKIP() << "a MySQL sql_mode";
    // Without this mode the INSERT would be refused or the dates zeroed. It is set for the session
    // that fills the table, so the importer meets the stored dates from a session of its own.
    const QString db = makeDatabase("invalid_dates", QStringLiteral(
        "SET SESSION sql_mode = 'ALLOW_INVALID_DATES';"
        "CREATE TABLE days (id int, d date, dt datetime);"
        "INSERT INTO days VALUES (1, '2024-02-29', '2024-02-29 10:00:00'), (2, '2023-02-30', '2023-04-31 10:00:00'),"
        "(3, '0000-00-00', '2023-02-29 23:59:59'), (4, '2023-02-29', NULL), (5, '2023-03-01', '2023-03-01 00:00:00')"));
    // The sort matters for the notes as well as the values: the row they name is the row in the
    // imported table, which equals the id only in this order.
    auto q = tableQuery(QStringLiteral("days"), {{"id", 1}, {"d", 5}, {"dt", 6}});
    q->setApply_sort(true);
    q->setSort_by_column_name(QStringLiteral("id"));
    ImportRun run(ds_sql_importer(d(), url(db), {q}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    DSDataTable *table = run.tables()[0];
    EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(table, 1)),
                               {ds_test_time(2024, 2, 29), NAN, NAN, NAN, ds_test_time(2023, 3, 1)}));
    EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(table, 2)),
                               {ds_test_time(2024, 2, 29, 10), NAN, NAN, NAN, ds_test_time(2023, 3, 1)}));
    // Column d counts rows 2 and 4, since the zero date of row 3 is left out. Column dt counts
    // rows 2 and 3, since the NULL of row 4 is simply missing. A DATETIME is quoted with its time
    // of day.
    EXPECT_EQ(run.importer->asyncNotes(),
              (QStringList{"“days”, column “d”: 2 cells hold a date that does not exist (the first, “2023-02-30”, "
                           "in row 2); they are missing.",
                           "“days”, column “dt”: 2 cells hold a date that does not exist (the first, "
                           "“2023-04-31 10:00:00”, in row 2); they are missing."}));
}

TEST_P(ServerTest, RowLimitsIdentifiersAndEmptyResults)
{
    // The table is called we`i"rd and its column c`o"l. Each dialect doubles only its own quote
    // character inside a name: PostgreSQL the double quote, MySQL the backtick. A name with both
    // shows that the importer doubles the right one and leaves the other alone.
    const QString setup =
        d() == PostgreSQL
            ? QStringLiteral("CREATE TABLE \"we`i\"\"rd\" (\"c`o\"\"l\" int); INSERT INTO \"we`i\"\"rd\" "
                             "SELECT g FROM generate_series(1, 250) g; CREATE TABLE empty (x int)")
            : QStringLiteral("CREATE TABLE `we``i\"rd` (`c``o\"l` int); INSERT INTO `we``i\"rd` "
                             "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 250) "
                             "SELECT n FROM g; CREATE TABLE empty (x int)");
    const QUrl dbURL = url(makeDatabase("limits", setup));
    // Disposition 0 keeps the first rows of the sorted result and 1 keeps the last ones. Both
    // queries are otherwise the same, so the difference between their tables comes from this
    // value.
    auto make = [](qint64 disposition) {
        auto q = tableQuery(QStringLiteral("we`i\"rd"), {{QStringLiteral("c`o\"l"), 1}});
        q->setApply_sort(true);
        q->setSort_by_column_name(QStringLiteral("c`o\"l"));
        q->setApply_row_limit(true);
        q->setRow_limit(100);
        q->setRow_disposition(disposition);
        return q;
    };
    // Three queries go through one importer. The empty one comes last, so its table, present or
    // not, does not move the indexes of the other two.
    auto first = make(0), last = make(1);
    auto none = tableQuery(QStringLiteral("empty"), {{QStringLiteral("x"), 1}});
    ImportRun run(ds_sql_importer(d(), dbURL, {first, last, none}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    // The count is taken before the limit: the table has 250 rows although 100 are imported.
    EXPECT_EQ(first->unlimited_count(), 250);
    const QList<DSDataTable *> tables = run.tables();
    // A query without rows makes an empty table on MySQL and none on
    // PostgreSQL, whose columns come from the first row.
    ASSERT_EQ(tables.size(), d() == PostgreSQL ? 2 : 3);
    const std::vector<double> a = ds_column_values(column<DSNumericDataColumn>(tables[0], 0));
    const std::vector<double> b = ds_column_values(column<DSNumericDataColumn>(tables[1], 0));
    ASSERT_EQ(a.size(), 100u);
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(a.front(), 1);
    EXPECT_EQ(a.back(), 100);
    // The last 100 of 250 rows start at 250 - 100 + 1 = 151. They still come in ascending order,
    // even if the server had to be asked for them from the other end.
    EXPECT_EQ(b.front(), 151);
    EXPECT_EQ(b.back(), 250);
    EXPECT_EQ(column<DSNumericDataColumn>(tables[0], 0)->name(), QStringLiteral("c`o\"l"));
    if (d() == MySQL) {
        EXPECT_EQ(tables[2]->num_records(), 0);
    }
}

TEST_P(ServerTest, TextsArriveAsUTF8WhateverTheServerHolds)
{
    // A PostgreSQL database in Latin-1, and MySQL bytes that are not UTF-8.
    QString db;
    if (d() == PostgreSQL) {
        // The shared helper is not used here because the encoding has to be given when the
        // database is created. PostgreSQL accepts one that differs from the template's only with
        // template0, and the C locale goes with every encoding. Dropping the database first lets
        // the test run again on the same server.
        db = QStringLiteral("latin_pg");
        exec(admin(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
        ASSERT_EQ(exec(admin(), QStringLiteral("CREATE DATABASE %1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
                                               "TEMPLATE template0")
                                    .arg(db)),
                  "");
        ASSERT_EQ(exec(db, QStringLiteral("CREATE TABLE t (s text); INSERT INTO t VALUES (E'caf\\u00e9')")), "");
    } else {
        // The bytes are "caf" followed by E9, which is é in Latin-1 but an incomplete sequence in
        // UTF-8. A BLOB keeps them as they are, where a text column might refuse or convert them.
        db = makeDatabase("bytes", QStringLiteral("CREATE TABLE t (s blob); INSERT INTO t VALUES (x'636166E9')"));
    }
    ImportRun run(ds_sql_importer(d(), url(db), {tableQuery(QStringLiteral("t"), {{"s", 4}})}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    // Both dialects must end at the same five bytes, with é as C3 A9.
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(run.tables()[0], 0)), (std::vector<std::string>{"caf\xc3\xa9"}));
}

TEST_P(ServerTest, ValidationOfCustomSQL)
{
    const QUrl dbURL = url(makeDatabase("valid", QStringLiteral("CREATE TABLE t (a int)")));
    // The codes and messages are the importer's own and the same for both dialects, though the
    // servers word and number these errors differently.
    struct Case
    {
        const char *sql;
        int code; // 0: passes
        const char *message;
    } cases[] = {
        {"SELECT a FROM t", 0, ""},
        {"SELEKT a FROM t", 5, "Syntax error"},
        {"SELECT a FROM missing_table", 2, "Unknown table"},
        {"SELECT nope FROM t", 3, "Unknown column"},
    };
    for (const Case &c : cases) {
        // A table query that passes goes along with each statement, so the outcome is decided by
        // the custom SQL alone, also in a mixed list.
        auto imp = ds_sql_importer(d(), dbURL, {std::make_shared<DSDatabaseSQLQuery>(QString::fromUtf8(c.sql)),
                                       tableQuery(QStringLiteral("t"), {{"a", 1}})});
        // A fresh error for each case, so that a code left by the previous one cannot pass for
        // this one's.
        DSError error;
        EXPECT_EQ(imp->validateQueries(&error), c.code == 0) << c.sql;
        if (c.code) {
            EXPECT_EQ(error.code, c.code) << c.sql;
            EXPECT_EQ(error.localizedDescription.toStdString(), c.message) << c.sql;
        }
    }
    // An empty text: PostgreSQL refuses it before connecting (the closed
    // port would say "Lost connection"); MySQL's server calls it empty.
    QUrl closed = dbURL;
    closed.setPort(1);
    auto blank = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral(" \n\t"));
    DSError error;
    // Blank means nothing but white space here. The code is 4 in both dialects, whether the
    // importer or the server found the text empty.
    EXPECT_FALSE(ds_sql_importer(d(), d() == PostgreSQL ? closed : dbURL, {blank})->validateQueries(&error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Empty query"));
    // Table queries always pass, even against a server that is not there.
    EXPECT_TRUE(ds_sql_importer(d(), closed, {tableQuery(QStringLiteral("t"), {{"a", 1}})})->validateQueries(&error));
    // Custom SQL cannot be checked without the server, so the same closed port fails it. This also
    // confirms that port 1 refuses connections, on which the two checks above depend.
    EXPECT_FALSE(ds_sql_importer(d(), closed, {std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT 1"))})
                     ->validateQueries(&error));
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Lost connection"));
}

TEST_P(ServerTest, ProgressAcrossQueriesAndAbortInTheSecond)
{
    const QString setup =
        d() == PostgreSQL
            ? QStringLiteral("CREATE TABLE a AS SELECT g AS x FROM generate_series(1, 50) g; "
                             "CREATE TABLE b AS SELECT g AS x FROM generate_series(1, 30) g")
            : QStringLiteral("CREATE TABLE a (x int); CREATE TABLE b (x int); INSERT INTO a WITH RECURSIVE g(n) AS "
                             "(SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 50) SELECT n FROM g; "
                             "INSERT INTO b SELECT x FROM a WHERE x <= 30");
    const QUrl dbURL = url(makeDatabase("progress", setup));
    // Each run gets new query objects, because an import writes results such as the unlimited
    // count into them.
    auto queries = [] {
        QList<DSDatabaseQueryPtr> list;
        for (const char *t : {"a", "b"}) {
            auto q = tableQuery(QString::fromUtf8(t), {{"x", 1}});
            q->setApply_row_limit(true);
            // The limit cuts table a from 50 rows to 40 and leaves the 30 of table b alone. The
            // total for the progress must be the sum of what is really fetched, 40 + 30 = 70, and
            // neither 50 + 30 nor 2 * 40.
            q->setRow_limit(40);
            list.append(q);
        }
        return list;
    };
    ImportRun run(ds_sql_importer(d(), dbURL, queries()));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 2);
    EXPECT_EQ(run.tables()[0]->num_records(), 40);
    EXPECT_EQ(run.tables()[1]->num_records(), 30);
    // 70 rows in all: half of them after the 35th.
    EXPECT_NE(std::find(run.progress.begin(), run.progress.end(), 0.5), run.progress.end());
    EXPECT_FALSE(run.importer->asyncProgressIsIndeterminate());
    EXPECT_EQ(run.progress.back(), 1);

    // An abort while the second table's rows arrive: no tables, no error.
    auto aborted = ds_sql_importer(d(), dbURL, queries());
    ImportRun second(aborted);
    // The observer is set after the ImportRun is made and records the progress itself. It captures
    // a plain pointer, since a shared one held by the importer's own observer would keep the
    // importer alive for ever.
    aborted->setProgressObserver([raw = aborted.get(), &second](double p) {
        second.progress.push_back(p);
        // The first table ends at 40/70, so a value above 45/70 lies well inside the second. The
        // report of 1 is left out, because an abort after the last row would no longer interrupt
        // anything.
        if (p > 45.0 / 70 && p < 1)
            raw->setAsyncAbort(true);
    });
    second.run();
    // The first table was complete at the time of the abort and is dropped all the same: an
    // aborted import gives all of its tables or none.
    EXPECT_TRUE(second.tables().isEmpty());
    EXPECT_EQ(second.errorText(), QString());

    // Only custom SQL: no total to show.
    ImportRun custom(ds_sql_importer(d(), dbURL, {std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT x FROM a"))}));
    custom.run();
    EXPECT_TRUE(custom.importer->asyncProgressIsIndeterminate());
    ASSERT_EQ(custom.tables().size(), 1);
    // Custom SQL has no source table to take a name from, so its table gets this default one.
    EXPECT_EQ(custom.tables()[0]->name(), QStringLiteral("New Table"));
    EXPECT_EQ(custom.tables()[0]->num_records(), 50);
}

TEST_P(ServerTest, FailuresOfConnectionAndStatement)
{
    const QUrl dbURL = url(makeDatabase("fail", QStringLiteral("CREATE TABLE t (a int)")));
    // Only the password differs, so the server is reached and the login itself is what fails.
    QUrl wrong = dbURL;
    wrong.setPassword(QStringLiteral("wrong"));
    ImportRun denied(ds_sql_importer(d(), wrong, {tableQuery(QStringLiteral("t"), {{"a", 1}})}));
    denied.run();
    EXPECT_TRUE(denied.tables().isEmpty());
    EXPECT_TRUE(denied.errorText().startsWith(d() == PostgreSQL ? QStringLiteral("1 Error connecting: ")
                                                                : QStringLiteral("1 Error connecting to database: ")))
        << denied.errorText().toStdString();
    // This looks for the real password, not the wrong one used for this login: an error text may
    // be shown to the user and must not carry it.
    EXPECT_FALSE(denied.errorText().contains(DatabaseServers::get().password));

    // The table is missed only when the statement runs, after a good login, and each dialect names
    // that stage in its own words.
    ImportRun missing(ds_sql_importer(d(), dbURL, {tableQuery(QStringLiteral("nope"), {{"a", 1}})}));
    missing.run();
    EXPECT_TRUE(missing.tables().isEmpty());
    EXPECT_TRUE(missing.errorText().startsWith(d() == PostgreSQL ? QStringLiteral("1 Error fetching: ")
                                                                 : QStringLiteral("1 Error executing ")))
        << missing.errorText().toStdString();

    // PostgreSQL reports this unknown column under the same heading as a refused login, while the
    // missing table above comes as a fetching error. The heading therefore does not tell the
    // cause, and only the prefix is compared because the rest is the server's wording.
    ImportRun bad(ds_sql_importer(d(), dbURL, {std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT nope FROM t"))}));
    bad.run();
    EXPECT_TRUE(bad.tables().isEmpty());
    EXPECT_TRUE(bad.errorText().startsWith(d() == PostgreSQL ? QStringLiteral("1 Error connecting: ")
                                                             : QStringLiteral("1 Error preparing statement: ")))
        << bad.errorText().toStdString();
}

// Every TEST_P of the suite runs once for each dialect, and ds_dialect_name supplies the suffix
// that tells the two apart in the test's name.
INSTANTIATE_TEST_SUITE_P(Dialects, ServerTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

// PostgreSQL's rows come through COPY in chunks converted on several
// threads: many chunks keep their order, every value is the one psql
// prints (an infinity missing), the notes name the infinities of every
// chunk with the first one's row in the table, texts keep the tabs, line
// ends and backslashes COPY escapes, and custom SQL that COPY cannot hold
// as typed (a final semicolon, a final comment, two statements) imports
// all the same.
TEST(PostgreSQLCopy, ManyChunksArriveWholeAndInOrder)
{
    // These tests are not part of the suite with a parameter, so they check for the server
    // themselves.
    SKIP_WITHOUT_POSTGRESQL();
    const QString db = ds_fresh_pg_database("copy_pg");
    // 5000, 10000, 15000 and 20000 are the infinite rows; none of them is a multiple of 97, so all
    // four stay infinite. Every fifth text ends in \N\, as in r5\N\. COPY writes a NULL as \N, so
    // an unescaping mistake would show as a missing or shortened text.
    ASSERT_EQ(ds_pg_exec(db, QStringLiteral(
                  "CREATE TABLE big AS SELECT g AS id, CASE WHEN g % 97 = 0 THEN NULL WHEN g % 5000 = 0 THEN "
                  "'Infinity' ELSE g * 0.25 END AS x, "
                  "'r' || g || CASE WHEN g % 5 = 0 THEN E'\\\\N\\\\' ELSE '' END AS s, "
                  "DATE '2000-01-01' + g AS d FROM generate_series(1, 20000) g")),
              QString());
    const DatabaseServers &s = DatabaseServers::get();
    // NULLIF makes the client print NULL for an infinity, which is how the import is expected to
    // treat it.
    const QString output = ds_run_client(
        QStringLiteral("psql"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                 QString::number(s.pgPort), QStringLiteral("-U"), s.user, QStringLiteral("-d"), db,
                                 QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"),
                                 QStringLiteral("\t"), QStringLiteral("-P"), QStringLiteral("null=NULL"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("SELECT id, NULLIF(x, 'Infinity'), s, extract(epoch from d) FROM big "
                                                "ORDER BY id")});
    auto big = tableQuery(QStringLiteral("big"), {{"id", 1}, {"x", 1}, {"s", 4}, {"d", 5}});
    big->setApply_sort(true);
    big->setSort_by_column_name(QStringLiteral("id"));
    const QUrl url = s.pgURL(db);
    ImportRun run(ds_sql_importer(PostgreSQL, url, {big}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 1);
    EXPECT_EQ(run.tables()[0]->num_records(), 20000);
    ds_expect_equals_client(run.tables()[0], output, "nnxa");
    // The four infinities lie 5000 rows apart. The note must add up the counts of all chunks and
    // give the first one's row within the table, not within its chunk.
    EXPECT_EQ(run.importer->asyncNotes(),
              QStringList{"“big”, column “x”: 4 cells hold an infinite number (the first, “Infinity”, in row "
                          "5000); they are missing."});

    // After the C++ escapes the server reads E'a\tb\nc\\d', which is a tab, a line feed and one
    // backslash between four letters: the characters COPY has to escape in its text form.
    const QString escapes = QStringLiteral("SELECT E'a\\tb\\nc\\\\d' AS t, 1 AS n");
    // A semicolon is not allowed inside COPY's parentheses, and a final -- comment would swallow a
    // closing parenthesis put on the same line. The last form is the plain statement, for
    // comparison.
    const QStringList forms = {escapes + u';', escapes + QStringLiteral(" ;  \n"),
                               escapes + QStringLiteral(" -- the last line"), escapes};
    for (const QString &form : forms) {
        SCOPED_TRACE(form.toStdString());
        ImportRun custom(ds_sql_importer(PostgreSQL, url, {std::make_shared<DSDatabaseSQLQuery>(form)}));
        custom.run();
        ASSERT_EQ(custom.errorText(), QString());
        ASSERT_EQ(custom.tables().size(), 1);
        EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(custom.tables()[0], 0)),
                  std::vector<std::string>{"a\tb\nc\\d"});
    }
    // Two statements cannot go inside one COPY: their rows come row by row,
    // as before.
    ImportRun two(ds_sql_importer(PostgreSQL, url,
                                  {std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT 7 AS n; SELECT 8 AS n"))}));
    // Both results go into one table, one row from each statement, in the order of the statements.
    two.run();
    ASSERT_EQ(two.errorText(), QString());
    ASSERT_EQ(two.tables().size(), 1);
    EXPECT_EQ(ds_column_values(column<DSNumericDataColumn>(two.tables()[0], 0)), (std::vector<double>{7, 8}));
}

// Where every column is of a type the binary form is read for, the rows come
// in it; each value then is the one the text form gives (a bytea column
// makes the same query come as text), and the one of the rows that come
// row by row (two statements cannot go inside one COPY), down to NULLs,
// infinities, BC dates, the calendar's ends, a real's decimal and texts
// with their padding cut. An infinity, of a number (a numeric past a
// double's range too) or a date or timestamp, is missing, and the notes
// name such cells per column in every form (how many, the first as the
// server writes it and its row); a NaN is missing unnamed.
TEST(PostgreSQLCopy, TheBinaryFormReadsAsTheTextForm)
{
    SKIP_WITHOUT_POSTGRESQL();
    const QString db = ds_fresh_pg_database("binary_pg");
    // Row 1 has ordinary values and the earliest date, row 2 is all NULL, and row 4 has the latest
    // date and timestamp, a negative zero and texts to escape. Rows 3 and 5 hold the infinities
    // with opposite signs, and row 6 adds one more in the numeric column alone.
    ASSERT_EQ(ds_pg_exec(db, QStringLiteral(
                  "CREATE TABLE b (id int, s2 smallint, i8 bigint, f4 real, f8 double precision, nm numeric, "
                  "bo boolean, d date, t time, ts timestamp, tz timestamptz, tx text, vc varchar(9), ch char(5), "
                  "nmn name);"
                  "INSERT INTO b VALUES "
                  "(1, -5, 9007199254740993, 0.1, 1e-300, 12345.678, true, '4714-11-24 BC', '23:59:59.999999', "
                  "'1999-12-31 23:59:59.5 BC', '2020-01-01 12:00+01', E'\\u00e9t\\u00e9', 'v', 'ab', 'nm'),"
                  "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                  "(3, 32767, -9223372036854775808, 'Infinity', '-Infinity', 'NaN', false, 'infinity', '24:00:00', "
                  "'-infinity', 'infinity', '', '', '', ''),"
                  "(4, 0, 0, -0.0, 3.4028235e38, -0.000120, false, '5874897-12-31', '00:00:00', "
                  "'294276-12-31 23:59:59', '2000-01-01 00:00:00+00', E'a\\tb\\\\c', 'x y', 'abcde', 'n m'),"
                  "(5, 1, 1, '-Infinity', 'NaN', 1e400, true, '-infinity', '12:00:00', 'infinity', '-infinity', "
                  "'', '', '', ''),"
                  "(6, NULL, NULL, NULL, NULL, '-Infinity', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")),
              QString());
    const QString columns = QStringLiteral("id, s2, i8, f4, f8, nm, bo, d, t, ts, tz, tx, vc, ch, nmn");
    const QUrl url = DatabaseServers::get().pgURL(db);
    auto binaryQuery = std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT %1 FROM b ORDER BY id").arg(columns));
    // The bytea comes last, so the columns under test keep the same indexes in all three tables.
    // It is the one difference from the query above.
    auto textQuery =
        std::make_shared<DSDatabaseSQLQuery>(QStringLiteral("SELECT %1, ''::bytea AS z FROM b ORDER BY id").arg(columns));
    // The second statement returns no rows and is there only to rule out COPY. The table still has
    // six rows, but they arrive by the row-by-row way.
    auto rowsQuery = std::make_shared<DSDatabaseSQLQuery>(
        QStringLiteral("SELECT %1 FROM b ORDER BY id; SELECT 1 AS id WHERE false").arg(columns));
    ImportRun run(ds_sql_importer(PostgreSQL, url, {binaryQuery, textQuery, rowsQuery}));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    ASSERT_EQ(run.tables().size(), 3);
    DSDataTable *binary = run.tables()[0], *text = run.tables()[1];
    ASSERT_EQ(text->num_records(), 6);
    // The text form is the reference for the other two. The loop runs over the other table's
    // columns, so the additional z at the end of the text table is not compared.
    for (DSDataTable *other : {binary, run.tables()[2]}) {
        ASSERT_EQ(other->num_records(), 6);
        for (qint64 c = 0; c < other->columns().size(); ++c) {
            DSColumn *fromOther = other->columnAtIndex(c), *fromText = text->columnAtIndex(c);
            SCOPED_TRACE(fromOther->name().toStdString());
            ASSERT_EQ(fromOther->name(), fromText->name());
            if (auto *numbers = ds_object_cast<DSNumericDataColumn>(fromOther)) {
                // Missing values are NaN, which equals nothing, not even itself; a plain
                // comparison of the vectors would fail on the first NULL.
                EXPECT_TRUE(ds_same_values(ds_column_values(numbers),
                                           ds_column_values(ds_object_cast<DSNumericDataColumn>(fromText))));
            } else if (auto *times = ds_object_cast<DSTimeDataColumn>(fromOther)) {
                auto *textTimes = ds_object_cast<DSTimeDataColumn>(fromText);
                EXPECT_TRUE(ds_same_values(ds_time_values(times), ds_time_values(textTimes)));
                EXPECT_TRUE(ds_same_values(ds_time_intervals(times), ds_time_intervals(textTimes)));
                // A time of day and a timestamp can hold the same numbers, and the unit is what
                // tells them apart.
                EXPECT_EQ(times->relative_time_unit(), textTimes->relative_time_unit());
            } else {
                EXPECT_EQ(ds_text_values(ds_object_cast<DSTextDataColumn>(fromOther)),
                          ds_text_values(ds_object_cast<DSTextDataColumn>(fromText)));
            }
        }
    }
    // A few against what they are, lest every form be wrong alike.
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(binary, 3)), {0.1, NAN, NAN, -0.0, NAN, NAN}));
    // Row 5 is 1e400, beyond the largest double of about 1.8e308, so it counts as infinite; row 3
    // is a NaN, row 2 a NULL and row 6 a true infinity. All four read as missing.
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(binary, 5)),
                               {12345.678, NAN, NAN, -0.00012, NAN, NAN}));
    // The year before 1 AD is 1 BC and is counted as year 0, so 4714 BC is the year -4713.
    EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(binary, 7)),
                               {ds_test_time(-4713, 11, 24), NAN, NAN, ds_test_time(5874897, 12, 31), NAN, NAN}));
    // A timestamp that is present has an interval of one second; a missing one, whether NULL or
    // infinite, has 0.
    EXPECT_TRUE(ds_same_values(ds_time_intervals(column<DSTimeDataColumn>(binary, 9)), {1, 0, 0, 1, 0, 0}));
    // char(5) pads "ab" with three blanks on the server, and the import cuts them.
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(binary, 13))[0], "ab");
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(binary, 11))[3], "a\tb\\c");

    const QString table = QStringLiteral("“New Table”, column ");
    // Of the two large integers only 9007199254740993, which is 2^53 + 1, counts.
    // -9223372036854775808 is -2^63, a power of two, which a double holds exactly. In f8 the NaN
    // of row 5 is not counted, which leaves one cell and the singular wording. The numeric's 401
    // digits are cut after 40: a 1, 39 zeros and an ellipsis.
    const QStringList notes = {
        table + "“i8” holds 64-bit integers; 1 of them is beyond what a double holds exactly (2^53), so the column "
                "is read as text, every digit kept.",
        table + "“f4”: 2 cells hold an infinite number (the first, “Infinity”, in row 3); they are missing.",
        table + "“f8”: 1 cell holds an infinite number (the first, “-Infinity”, in row 3); it is missing.",
        table + "“nm”: 2 cells hold an infinite number (the first, “" + QString(40, u'0').replace(0, 1, u'1') +
            "…”, in row 5); they are missing.",
        table + "“d”: 2 cells hold an infinite date (the first, “infinity”, in row 3); they are missing.",
        table + "“ts”: 2 cells hold an infinite date (the first, “-infinity”, in row 3); they are missing.",
        table + "“tz”: 2 cells hold an infinite date (the first, “infinity”, in row 3); they are missing.",
    };
    // One list for each query, in the order of the queries. All three are the same because the
    // table name is the default one each time and the notes must not depend on the form the rows
    // came in.
    EXPECT_EQ(run.importer->asyncNotes(), notes + notes + notes);
}
