// The query objects, the SQL text both dialects build from them, the quoting
// and classification functions, and the error-code tables; nothing here
// talks to a server.
#include "database_predicates.h"

#include "database/DSDataImporterMySQL.h"
#include "database/DSDataImporterPostgreSQL.h"
#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/DSDatabaseSQLQuery.h"
#include "database/DSDatabaseTableQuery.h"
#include "model/util/ds_sql_text.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using Op = DSPredicateOperatorType;

DSPredicateValue text(const QString &s)
{
    return DSPredicateValue::fromString(s);
}

DSPredicateValue number(double x)
{
    return DSPredicateValue::fromNumber(x);
}

// A local date and time as the predicate editor holds it.
DSPredicateValue localDate(int y, int mo, int d, int h, int mi)
{
    // A QDateTime built from a bare date and time is in the machine's local zone, so expected SQL
    // that repeats the same day and minute holds in any zone, provided the text is made in local
    // time too.
    const QDateTime local(QDate(y, mo, d), QTime(h, mi));
    // Subtracting the constant moves whole Unix seconds onto the time scale that date values use;
    // the default-predicate test converts the current time in the same way.
    return DSPredicateValue::fromDate(double(local.toSecsSinceEpoch()) - kDSUnixToAbsoluteTime);
}

// The table "t" with the columns n (numeric), s (text), f (boolean),
// b (bit), d (date and time), h (time of day); s is not ticked.
DSDatabaseTableQueryPtr table(const QString &name = QStringLiteral("t"))
{
    // Each call builds a new query with its own columns, so a test can change one without touching
    // the queries of other cases.
    auto q = std::make_shared<DSDatabaseTableQuery>();
    q->setSource_table_name(name);
    // The order here is the order of the SELECT list in kSelectMy and kSelectPg. The second number
    // is the column kind that decides how a compared value is written.
    const std::pair<const char *, qint64> columns[] = {{"n", 1}, {"s", 4}, {"f", 2}, {"b", 3}, {"d", 6}, {"h", 7}};
    QList<DSDatabaseColumnInfoPtr> list;
    for (const auto &[columnName, kind] : columns)
        list.append(std::make_shared<DSDatabaseColumnInfo>(QString::fromUtf8(columnName), kind));
    // Index 1 is s. Unticking it takes it out of the SELECT list, while conditions and sorting may
    // still name it.
    list[1]->setIs_enabled(false);
    q->setColumns(list);
    return q;
}

// Sets both the predicate and its switch, because the SQL gets a WHERE only when both are present;
// two cases in QueryTextInBothDialects each leave one of them out.
DSDatabaseTableQueryPtr where(DSPredicatePtr predicate)
{
    auto q = table();
    q->setApply_predicate(true);
    q->setPredicate(std::move(predicate));
    return q;
}

// The shared beginning of the texts expected for table(). The cases store just what follows it, so
// a change to the columns there has to be repeated in both constants.
const QString kSelectMy = QStringLiteral("SELECT `n`, `f`, `b`, `d`, `h` FROM `t`");
const QString kSelectPg = QStringLiteral("SELECT \"n\", \"f\", \"b\", \"d\", \"h\" FROM \"t\"");

} // namespace

// The count is the smaller of limit and total when the limit is applied and positive, and the
// total otherwise: 40 of 50 gives 40, 40 of 30 gives 30, and limits of 0 or -3 leave 50. With no
// rows at all, a limit of 10 gives 0.
TEST(DSDatabaseTableQuery, LimitedCountAndDefaults)
{
    struct Case
    {
        bool apply;
        qint64 limit, unlimited, expected;
    } cases[] = {
        {true, 40, 50, 40}, {true, 40, 30, 30}, {true, 50, 50, 50}, {true, 0, 50, 50},
        {true, -3, 50, 50}, {false, 10, 50, 50}, {true, 10, 0, 0},
    };
    for (const Case &c : cases) {
        DSDatabaseTableQuery q;
        q.setApply_row_limit(c.apply);
        q.setRow_limit(c.limit);
        q.setUnlimited_count(c.unlimited);
        EXPECT_EQ(q.limited_count(), c.expected) << c.limit << " of " << c.unlimited;
    }
    DSDatabaseTableQuery fresh;
    EXPECT_TRUE(fresh.sort_ascending());
    // One expectation covers four switches: it fails as soon as any of them starts out set.
    EXPECT_FALSE(fresh.is_enabled() || fresh.apply_predicate() || fresh.apply_row_limit() || fresh.apply_sort());
    EXPECT_TRUE(DSDatabaseColumnInfo().is_enabled());
    // A custom statement has no source table to be named after, so it gets a fixed name, whatever
    // table the SQL mentions.
    EXPECT_EQ(DSDatabaseSQLQuery(QStringLiteral("SELECT 1 AS t")).table_name(), QStringLiteral("New Table"));
    EXPECT_EQ(table(QStringLiteral("people"))->table_name(), QStringLiteral("people"));
}

// The kind of the first column chooses the default comparison. Kinds 1 to 4 give constant values
// and are compared as text; kinds 5 to 7 hold the current time, so their tree is taken apart and
// the date compared with a tolerance.
TEST(DSDatabaseTableQuery, DefaultPredicateByFirstColumnKind)
{
    struct Case
    {
        qint64 kind;
        const char *text; // the predicate's text form, or null for none
    } cases[] = {
        {1, "\"c\" > 0"},      {2, "\"c\" == TRUE"},         {3, "\"c\" == 1"},
        {4, "\"c\" == \"\""}, {0, nullptr},
    };
    for (const Case &c : cases) {
        DSDatabaseTableQuery q;
        q.setColumns({std::make_shared<DSDatabaseColumnInfo>(QStringLiteral("c"), c.kind)});
        const DSPredicatePtr p = q.default_predicate();
        if (!c.text) {
            EXPECT_FALSE(p) << c.kind;
            // A kind without a default is finished here, since the checks below require a
            // predicate.
            continue;
        }
        ASSERT_TRUE(p) << c.kind;
        // The single comparison comes wrapped in an AND compound. The text is therefore taken from
        // the child, not from the compound itself.
        const auto *compound = dynamic_cast<const DSCompoundPredicate *>(p.get());
        ASSERT_TRUE(compound);
        EXPECT_EQ(compound->compoundPredicateType(), DSCompoundPredicateType::And);
        // This has to be an ASSERT: the next line reads the first child and must not run on an
        // empty list.
        ASSERT_EQ(compound->subpredicates().size(), 1u);
        EXPECT_EQ(compound->subpredicates()[0]->toString().toStdString(), c.text) << c.kind;
    }
    for (qint64 kind : {5, 6, 7}) {
        DSDatabaseTableQuery q;
        q.setColumns({std::make_shared<DSDatabaseColumnInfo>(QStringLiteral("c"), kind)});
        const DSPredicatePtr p = q.default_predicate();
        const auto *compound = dynamic_cast<const DSCompoundPredicate *>(p.get());
        ASSERT_TRUE(compound);
        const auto *leaf = dynamic_cast<const DSComparisonPredicate *>(compound->subpredicates()[0].get());
        ASSERT_TRUE(leaf);
        EXPECT_EQ(leaf->predicateOperatorType(), Op::EqualTo);
        // Read after the predicate was made, so it can be slightly later than the stored date; the
        // five seconds below absorb that gap and the rounding to whole seconds.
        const double now = double(QDateTime::currentSecsSinceEpoch()) - kDSUnixToAbsoluteTime;
        EXPECT_NEAR(leaf->rightExpression().constantValue().dateValue(), now, 5);
    }
    // Without columns there is no first column to choose a comparison by, so the result is null.
    EXPECT_FALSE(DSDatabaseTableQuery().default_predicate());
}

TEST(DSSQLText, QuotingAndEscaping)
{
    struct Case
    {
        // A plain function pointer, so that functions of both dialects fit in one table.
        // ds_mysql_quote_string takes a second argument, and a default argument is not part of a
        // function's type, so it is wrapped in lambdas without captures, which convert to this
        // pointer.
        QString (*quote)(const QString &);
        // These are C++ literals, so each real backslash is written twice. The LIKE case turns
        // 50%_a\b into 50\%\_a\\b: the two wildcards and the backslash each gain a backslash in
        // front.
        const char *in, *out;
    } cases[] = {
        {[](const QString &s) { return ds_mysql_quote_string(s); }, "a'b\\c\"d", "'a''b\\\\c\"d'"},
        {[](const QString &s) { return ds_mysql_quote_string(s, false); }, "a'b\\c", "'a''b\\c'"},
        {ds_pgsql_quote_string, "a'b\\c\"d", "E'a''b\\\\c\"d'"},
        {ds_mysql_quote_identifier, "we`ird\"", "`we``ird\"`"},
        {ds_pgsql_quote_identifier, "we`ird\"", "\"we`ird\"\"\""},
        {ds_sql_escape_like, "50%_a\\b", "50\\%\\_a\\\\b"},
        {ds_pgsql_quote_string, "", "E''"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.quote(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    // A null QString is quoted as an empty literal, not as the SQL keyword NULL.
    EXPECT_EQ(ds_mysql_quote_string(QString()), QStringLiteral("''"));
}

// The type classes and the column kinds are separate mappings, and neither follows from the other.
// PostgreSQL type 16 is in the numeric class but has kind 2, and type 1042 is in no class but has
// kind 4.
TEST(DSSQLText, TypeClassification)
{
    for (unsigned t : {16u, 20u, 21u, 23u, 700u, 701u, 1700u})
        EXPECT_TRUE(ds_pgsql_type_is_numeric(t)) << t;
    for (unsigned t : {17u, 18u, 19u, 25u, 114u, 142u, 1043u})
        EXPECT_TRUE(ds_pgsql_type_is_text(t)) << t;
    for (unsigned t : {702u, 1082u, 1083u, 1114u, 1184u, 1266u})
        EXPECT_TRUE(ds_pgsql_type_is_time(t)) << t;
    // Joined with ||, so a type listed here must be refused by all three functions.
    for (unsigned t : {0u, 26u, 1042u, 2950u, 3802u})
        EXPECT_FALSE(ds_pgsql_type_is_numeric(t) || ds_pgsql_type_is_text(t) || ds_pgsql_type_is_time(t)) << t;
    for (int t : {0, 1, 2, 3, 4, 5, 8, 9, 16, 246})
        EXPECT_TRUE(ds_mysql_type_is_numeric(t)) << t;
    for (int t : {7, 10, 11, 12, 13, 14})
        EXPECT_TRUE(ds_mysql_type_is_time(t)) << t;
    EXPECT_TRUE(ds_mysql_field_is_text(253, 0));
    // For type 252 the second argument decides: 45 makes the field text and 0 does not. Type 253
    // is text even with 0.
    EXPECT_TRUE(ds_mysql_field_is_text(252, 45));
    EXPECT_FALSE(ds_mysql_field_is_text(252, 0));
    EXPECT_TRUE(ds_mysql_field_is_blob(249, 0));
    // Type 245 is not text even with 45, yet the table below gives it the same column kind, 4, as
    // text fields.
    EXPECT_FALSE(ds_mysql_field_is_text(245, 45) || ds_mysql_field_is_blob(253, 45));

    struct Kind
    {
        unsigned pgType;
        // Uses the same numbers as the kinds in table(), so these results decide which default
        // predicate and which SQL literal a column gets.
        qint64 pgKind;
    } pg[] = {{16, 2}, {20, 1}, {1700, 1}, {25, 4}, {1043, 4}, {1082, 5},
              {1114, 6}, {1184, 6}, {702, 6}, {1083, 7}, {1266, 7}, {1186, 1}, {1042, 4}, {2950, 4}, {3802, 4}};
    for (const Kind &k : pg)
        EXPECT_EQ(DSDatabaseConnectorPostgreSQL::columnKindForType(k.pgType), k.pgKind) << k.pgType;
    struct MyKind
    {
        int type;
        // Passed along with the type, but both 252 rows, with 45 and with 0, end in kind 4: the
        // difference between text and blob is lost at this level.
        unsigned charset;
        qint64 kind;
    } my[] = {{16, 63, 3}, {3, 63, 1}, {246, 63, 1}, {7, 63, 6}, {12, 63, 6}, {10, 63, 5},
              {13, 63, 5}, {11, 63, 7}, {253, 45, 4}, {252, 45, 4}, {252, 0, 4}, {245, 45, 4}, {255, 63, 4}};
    for (const MyKind &k : my)
        EXPECT_EQ(DSDatabaseConnectorMySQL::columnKindForField(k.type, k.charset), k.kind) << k.type;
}

// Each query object is turned into text by both importers and compared whole, from SELECT to the
// last clause. The clauses come in the order WHERE, ORDER BY, LIMIT, OFFSET, and a clause that
// does not apply leaves nothing behind, not even a space.
TEST(DSSQLText, QueryTextInBothDialects)
{
    struct Case
    {
        const char *name;
        DSDatabaseQueryPtr query;
        QString mysql, pgsql; // after the SELECT … FROM of the table
    };
    // Disposition 0 keeps the first rows and 1 the last. The count is the number of rows without a
    // limit, from which the offset of the last rows is worked out.
    auto limited = [](qint64 limit, qint64 disposition, qint64 count) {
        auto q = table();
        q->setApply_row_limit(true);
        q->setRow_limit(limit);
        q->setRow_disposition(disposition);
        q->setUnlimited_count(count);
        return q;
    };
    auto sorted = table();
    sorted->setApply_sort(true);
    // The sort column is the unticked s, which shows that ORDER BY does not depend on the SELECT
    // list.
    sorted->setSort_by_column_name(QStringLiteral("s"));
    sorted->setSort_ascending(false);
    // The last 100 of 250 rows start after 250 - 100 = 150, hence OFFSET 150. The sort direction
    // is not turned round for this; it stays at its ascending default and appears as ASC.
    auto sortedLast = limited(100, 1, 250);
    sortedLast->setApply_sort(true);
    sortedLast->setSort_by_column_name(QStringLiteral("n"));
    auto unapplied = table();
    unapplied->setPredicate(columnCmp("n", Op::GreaterThan, number(1)));
    auto noPredicate = table();
    noPredicate->setApply_predicate(true);
    // Four characters: percent, underscore, backslash and quote. They are escaped twice, first for
    // LIKE, giving \%\_\\', then for the string literal, giving \\%\\_\\\\''. The wildcard added
    // by "begins with" comes after both steps and stays bare.
    const QString wild = QStringLiteral("%_\\'");
    // A value with no literal form for the column's kind is written as NULL: kind 2 in MySQL, kind
    // 3 in PostgreSQL, and a column absent from the list in both. In the type tables tested above,
    // kind 2 comes up just for PostgreSQL and kind 3 just for MySQL. A nested compound gets
    // parentheses even as an only child, the outermost gets none, and an OR without children
    // becomes FALSE. A limit of 300 over 250 rows cuts nothing off, so no LIMIT is written.
    const Case cases[] = {
        {"plain", table(), "", ""},
        {"conditions off", unapplied, "", ""},
        {"conditions on, none set", noPredicate, "", ""},
        {"greater than 30", where(columnCmp("n", Op::GreaterThan, number(30))), " WHERE `n` > 30", " WHERE \"n\" > 30"},
        {"a small number exactly", where(columnCmp("n", Op::LessThan, number(1e-07))), " WHERE `n` < 1e-07",
         " WHERE \"n\" < 1e-07"},
        {"begins with wildcards", where(columnCmp("s", Op::BeginsWith, text(wild))),
         " WHERE `s` LIKE '\\\\%\\\\_\\\\\\\\''%'", " WHERE \"s\" LIKE E'\\\\%\\\\_\\\\\\\\''%'"},
        {"ends with", where(columnCmp("s", Op::EndsWith, text("a_b"))), " WHERE `s` LIKE '%a\\\\_b'",
         " WHERE \"s\" LIKE E'%a\\\\_b'"},
        {"contains", where(columnCmp("s", Op::Contains, text("5%"))), " WHERE `s` LIKE '%5\\\\%%'",
         " WHERE \"s\" LIKE E'%5\\\\%%'"},
        {"like keeps the user's wildcards", where(columnCmp("s", Op::Like, text("a%_"))), " WHERE `s` LIKE 'a%_'",
         " WHERE \"s\" LIKE E'a%_'"},
        {"equal to a quote", where(columnCmp("s", Op::EqualTo, text("O'Brien \"x\""))),
         " WHERE `s` = 'O''Brien \"x\"'", " WHERE \"s\" = E'O''Brien \"x\"'"},
        {"matches", where(columnCmp("s", Op::Matches, text("^a.*"))), " WHERE `s` REGEXP '^a.*'",
         " WHERE \"s\" ~ E'^a.*'"},
        {"not equal", where(columnCmp("n", Op::NotEqualTo, number(-2.5))), " WHERE `n` != -2.5", " WHERE \"n\" != -2.5"},
        {"boolean and bit", where(DSCompoundPredicate::andPredicate({columnCmp("f", Op::EqualTo, DSPredicateValue::fromBool(true)),
                                                                     columnCmp("b", Op::EqualTo, number(1))})),
         " WHERE `f` = NULL AND `b` = 1", " WHERE \"f\" = TRUE AND \"b\" = NULL"},
        {"date of a date and time", where(columnCmp("d", Op::GreaterThanOrEqualTo, localDate(2024, 3, 1, 23, 30))),
         " WHERE CAST(`d` AS DATE) >= '2024-03-01'", " WHERE \"d\"::date >= DATE '2024-03-01'"},
        {"time to the minute", where(columnCmp("h", Op::LessThanOrEqualTo, localDate(2024, 3, 1, 14, 5))),
         " WHERE `h` <= '14:05:00'", " WHERE \"h\" <= TIME '14:05:00'"},
        {"AND(a, OR(b, c))",
         where(DSCompoundPredicate::andPredicate(
             {columnCmp("n", Op::GreaterThan, number(1)),
              DSCompoundPredicate::orPredicate({columnCmp("s", Op::EqualTo, text("x")), columnCmp("s", Op::EqualTo, text("y"))})})),
         " WHERE `n` > 1 AND (`s` = 'x' OR `s` = 'y')", " WHERE \"n\" > 1 AND (\"s\" = E'x' OR \"s\" = E'y')"},
        {"OR of one nested AND", where(DSCompoundPredicate::orPredicate({DSCompoundPredicate::andPredicate(
                                      {columnCmp("n", Op::GreaterThan, number(1)), columnCmp("n", Op::LessThan, number(5))})})),
         " WHERE (`n` > 1 AND `n` < 5)", " WHERE (\"n\" > 1 AND \"n\" < 5)"},
        {"an empty OR", where(DSCompoundPredicate::orPredicate({})), " WHERE FALSE", " WHERE FALSE"},
        {"a column missing from the kinds", where(columnCmp("zz", Op::EqualTo, number(1))), " WHERE `zz` = NULL",
         " WHERE \"zz\" = NULL"},
        {"sorted by an unticked column", sorted, " ORDER BY `s` DESC", " ORDER BY \"s\" DESC"},
        {"first 100 of 250", limited(100, 0, 250), " LIMIT 100", " LIMIT 100"},
        {"last 100 of 250, sorted", sortedLast, " ORDER BY `n` ASC LIMIT 100 OFFSET 150",
         " ORDER BY \"n\" ASC LIMIT 100 OFFSET 150"},
        {"limit above the count", limited(300, 0, 250), "", ""},
        {"limit switched off", [&] { auto q = limited(100, 0, 250); q->setApply_row_limit(false); return q; }(), "", ""},
    };
    // Building the text needs no connection, so an empty URL is enough. Backslash escapes are on
    // by default, which is why the expected MySQL strings double their backslashes.
    DSDataImporterMySQL my(QUrl(), {});
    DSDataImporterPostgreSQL pg(QUrl(), {});
    for (const Case &c : cases) {
        EXPECT_EQ(my.queryStringForQuery(*c.query), kSelectMy + c.mysql) << c.name;
        EXPECT_EQ(pg.queryStringForQuery(*c.query), kSelectPg + c.pgsql) << c.name;
    }
}

TEST(DSSQLText, CountsIdentifiersAndCustomSQL)
{
    DSDataImporterMySQL my(QUrl(), {});
    DSDataImporterPostgreSQL pg(QUrl(), {});
    auto q = where(columnCmp("n", Op::GreaterThan, number(2)));
    // A limit of 1 out of 9 rows is set on purpose: the base text keeps the WHERE but must leave
    // out the LIMIT, or a count would be taken under the limit.
    q->setApply_row_limit(true);
    q->setRow_limit(1);
    q->setUnlimited_count(9);
    EXPECT_EQ(my.baseQueryStringForQuery(*q, QStringLiteral("COUNT(*)")),
              QStringLiteral("SELECT COUNT(*) FROM `t` WHERE `n` > 2"));
    EXPECT_EQ(pg.baseQueryStringForQuery(*q, QStringLiteral("COUNT(*)")),
              QStringLiteral("SELECT COUNT(*) FROM \"t\" WHERE \"n\" > 2"));

    auto odd = std::make_shared<DSDatabaseTableQuery>();
    odd->setSource_table_name(QStringLiteral("we`i\"rd"));
    // Each dialect doubles just its own quote character: c`o"l becomes `c``o"l` in MySQL and
    // "c`o""l" in PostgreSQL.
    odd->setColumns({std::make_shared<DSDatabaseColumnInfo>(QStringLiteral("c`o\"l"), 1)});
    EXPECT_EQ(my.queryStringForQuery(*odd), QStringLiteral("SELECT `c``o\"l` FROM `we``i\"rd`"));
    EXPECT_EQ(pg.queryStringForQuery(*odd), QStringLiteral("SELECT \"c`o\"\"l\" FROM \"we`i\"\"rd\""));

    // Custom SQL passes through unchanged in both dialects, with its own limit and lower-case
    // keywords.
    const DSDatabaseSQLQuery custom(QStringLiteral("select * from t where a = 'x' limit 3"));
    EXPECT_EQ(my.queryStringForQuery(custom), custom.query_string());
    EXPECT_EQ(pg.queryStringForQuery(custom), custom.query_string());
    // A plain base query is neither a table query nor custom SQL, so there is no text for it; the
    // result is a null string, not merely an empty one.
    EXPECT_TRUE(my.queryStringForQuery(DSDatabaseQuery()).isNull());

    // Under NO_BACKSLASH_ESCAPES a backslash is itself in a string, and LIKE
    // is told its escape character.
    my.setBackslashEscapes(false);
    // The LIKE escaping still turns the value into \%\_\\', but quoting now doubles just the
    // quote, so the backslashes appear once each.
    EXPECT_EQ(my.queryStringForQuery(*where(columnCmp("s", Op::BeginsWith, text(QStringLiteral("%_\\'"))))),
              kSelectMy + QStringLiteral(" WHERE `s` LIKE '\\%\\_\\\\''%' ESCAPE '\\'"));
    // Outside LIKE the backslash has no special meaning in this mode, so it stays single and no
    // ESCAPE clause is added.
    EXPECT_EQ(my.queryStringForQuery(*where(columnCmp("s", Op::EqualTo, text(QStringLiteral("a\\b"))))),
              kSelectMy + QStringLiteral(" WHERE `s` = 'a\\b'"));
}

TEST(DSDatabaseErrors, MessagesAndCodes)
{
    // The codes jump from 14 to 17. Code 17 is what the PostgreSQL and MySQL mappings below return
    // for an error they do not recognise, and it shares its text with code 2.
    const std::pair<int, const char *> connection[] = {
        {1, "Can't connect"},      {2, "Unknown error"},     {3, "Unknown host"},     {4, "Access denied"},
        {5, "User denied"},        {6, "Lost server"},       {7, "No user name"},     {8, "Unknown user"},
        {9, "Unknown database"},   {10, "Invalid password"}, {11, "Empty password"},  {12, "Out of memory"},
        {13, "Unsupported version"}, {14, "Server timeout"}, {17, "Unknown error"},
    };
    for (const auto &[code, message] : connection)
        EXPECT_EQ(DSDatabaseConnector::stringForErrorCode(code).toStdString(), message) << code;
    // Query errors are numbered apart from connection errors: 1 means a lost connection here but a
    // failed connect above, so a code must go to the function of its own class.
    const std::pair<int, const char *> query[] = {
        {1, "Lost connection"}, {2, "Unknown table"}, {3, "Unknown column"},
        {4, "Empty query"},     {5, "Syntax error"},  {6, "Unknown error"},
    };
    for (const auto &[code, message] : query)
        EXPECT_EQ(DSDataImporterSQL::stringForErrorCode(code).toStdString(), message) << code;

    // The line end counts for some messages: "timeout expired" maps to 14 with it and to 17
    // without. Text in front of the reason, such as the server's address, must not hide it, and
    // two timed-out addresses in one message still give 14.
    const std::pair<const char *, int> pg[] = {
        {"fe_sendauth: no password supplied\n", 11},
        {"fe_sendauth: no password supplied", 17},
        {"FATAL:  role \"nobody\" does not exist\n", 8},
        {"timeout expired\n", 14},
        {"timeout expired", 17},
        {"could not translate host name \"nonexistent.invalid\" to address: Name or service not known\n", 3},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for "
         "user \"u\"\n", 10},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  database \"x\" does not exist\n", 9},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that "
         "host and accepting TCP/IP connections?\n", 1},
        {"connection to server at \"127.0.0.1\", port 5432 failed: timeout expired\nconnection to server at "
         "\"::1\", port 5432 failed: timeout expired\n", 14},
        {"FATAL:  permission denied for database \"postgres\"\n", 5},
        {"FATAL:  no pg_hba.conf entry for host \"1.2.3.4\"\n", 4},
        {"something else\n", 17},
    };
    for (const auto &[message, code] : pg)
        EXPECT_EQ(DSDatabaseConnectorPostgreSQL::errorCodeForMessage(message), code) << message;

    // Number 0 means no error and stays 0. Several numbers can share a code, as 1044 and 1049 do,
    // and an unlisted one such as 9999 falls back to 17.
    const std::pair<unsigned, int> my[] = {{0, 0},    {1044, 9},  {1049, 9},  {1045, 10}, {2001, 1}, {2002, 1},
                                           {2003, 1}, {2005, 3},  {2007, 13}, {2008, 12}, {2013, 6}, {2026, 2},
                                           {9999, 17}};
    for (const auto &[number, code] : my)
        EXPECT_EQ(ds_mysql_connect_error_code(number, QStringLiteral("text")), code) << number;
    EXPECT_EQ(DSDatabaseConnector::stringForErrorCode(ds_mysql_connect_error_code(2026, QString())),
              QStringLiteral("Unknown error"));

    // Error number 1 stands for whatever the mapping does not list and gives 6, "Unknown error" in
    // the query table.
    const std::pair<unsigned, int> myQuery[] = {{1054, 3}, {1064, 5}, {1065, 4}, {1146, 2}, {1, 6}};
    for (const auto &[number, code] : myQuery)
        EXPECT_EQ(DSDataImporterMySQL::errorCodeForErrorNumber(number), code) << number;
    const std::pair<const char *, int> pgQuery[] = {{"42P01", 2}, {"42703", 3}, {"42601", 5}, {"57014", 6}};
    for (const auto &[state, code] : pgQuery)
        EXPECT_EQ(DSDataImporterPostgreSQL::errorCodeForSQLState(state), code) << state;
    // libpq returns a null SQLSTATE for errors it raises itself, so null must be accepted and
    // counts as unknown.
    EXPECT_EQ(DSDataImporterPostgreSQL::errorCodeForSQLState(nullptr), 6);
}
