/*
 * Runs queries on a PostgreSQL server through libpq and turns the answered rows into tables of an
 * object pool. An import opens one connection, counts the queries' rows, then takes the queries in
 * order. Each query is first described without being run; if that works its rows stream in through
 * COPY and are converted in chunks by a pipeline, and otherwise they are read one by one in
 * single-row mode. The import's waits go through waitForInput, which polls in short steps to
 * notice an abort or a silent server. libpq takes a new command only once the last one's results
 * are read to the end, so paths that keep using the connection drain it first.
 */
#include "database/DSDataImporterPostgreSQL.h"

#include "database/DSCopyChunkPipeline.h"
#include "database/DSDatabaseSQLQuery.h"
#include "database/DSDatabaseTableQuery.h"
#include "database/ds_cleartext_refusal.h"
#include "database/ds_database_timeout.h"
#include "model/util/ds_sql_text.h"
#include "database/ds_pgsql_connect.h"
#include "database/ds_pgsql_copy.h"
#include "database/ds_sql_values.h"
#include "import/ds_whole_numbers.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/ds_gmt_calendar.h"

#include <QDateTime>

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <thread>

namespace {

// The column an import makes for a kind code of columnTypeForFieldType.
int columnKindForType(unsigned type)
{
    // Tested ahead of the switch because columnTypeForFieldType gives 1186 the code 1, which would
    // make it a plain numeric column.
    if (type == 1186)
        return DSDataImporterSQL::DurationColumn;
    switch (DSDataImporterPostgreSQL::columnTypeForFieldType(type)) {
    case 1: return DSDataImporterSQL::NumericColumn;
    case 2: return DSDataImporterSQL::BooleanColumn;
    case 5:
    case 6: return DSDataImporterSQL::TimeColumn;
    case 7: return DSDataImporterSQL::TimeOfDayColumn;
    default: return DSDataImporterSQL::TextColumn;
    }
}

// The message lives in the connection and later commands overwrite it, so it must be copied before
// the connection is used again or closed. libpq ends its messages with a line break, hence the
// trimming.
QString errorText(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// Asks the server to stop the connection's running statement, on a thread
// of its own: the request opens a connection of its own and waits for the
// server's answer, which a frozen server never gives, and Stop must not
// wait for it.
void requestCancel(PGconn *connection)
{
    // PQgetCancel copies what the request needs, so the thread never touches the connection and
    // the caller may close it while the request is still under way.
    PGcancel *cancel = PQgetCancel(connection);
    if (!cancel)
        return;
    // Nobody joins the thread, so it frees the cancel object itself. The request is best effort:
    // its outcome is not looked at, and callers go on to give up the query either way.
    std::thread([cancel] {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
    }).detach();
}

} // namespace

// The state of one query's import. The COPY path uses only the table and the first-row flag,
// because its pipeline does the reading; the row path also fills the two per-field lists, indexed
// like the table's columns.
struct DSDataImporterPostgreSQL::QueryRun
{
    ResultTable result;
    std::vector<ds_pgsql_read> reads; // of the fields
    std::vector<const char *> wholes; // of the fields (ds_pgsql_whole_numbers)
    bool madeTable = false;           // the first row was seen
    // Lent to appendText and appendWholeNumber for each field, so one buffer serves the whole
    // import.
    std::string scratch;
};

// Maps the server's built-in type numbers to kind codes: 1 number, 2 boolean, 4 text, 5 date, 6
// date with time, 7 time of day. A type not listed, such as a user's own enum, falls to 4 and is
// imported as text.
qint64 DSDataImporterPostgreSQL::columnTypeForFieldType(unsigned type)
{
    switch (type) {
    case 16: return 2;
    case 20: case 21: case 23: case 700: case 701: case 1700: case 1186: return 1;
    case 1082: return 5;
    case 702: case 1114: case 1184: return 6;
    case 1083: case 1266: return 7;
    default: return 4;
    }
}

// The caller must check PQstatus and pass the connection to PQfinish even after a failure. The
// result may be null; libpq reports a null connection as bad and ignores it in PQfinish, so both
// calls work on it.
PGconn *DSDataImporterPostgreSQL::connectionForURL(const QUrl &url, QString *failure)
{
    // These strings own the bytes that the values array points into, so they must stay alive until
    // ds_pgsql_connect returns.
    const std::string host = url.host().toStdString();
    const std::string port = std::to_string(url.port(5432));
    const std::string user = url.userName().toStdString();
    const std::string password = url.password().toStdString();
    const QString path = url.path();
    // Takes what follows the last slash: "/sales" gives "sales". Without a slash lastIndexOf gives
    // -1, so mid(0) takes the whole path.
    const std::string database = path.mid(path.lastIndexOf(u'/') + 1).toStdString();
    const std::string timeout = std::to_string(ds_database_connect_timeout().load());
    // Values travel as separate parameters, so no quote or backslash in a
    // password needs escaping. The session's styles are the ones the value
    // readers read, whatever the server's defaults.
    const char *keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", "application_name",
                          "sslmode", "client_encoding", "options", nullptr};
    // Entry i belongs to keys[i], and the null ends both lists, so a setting must be added at the
    // same place in each. With "prefer" the link is encrypted when the server offers TLS and in
    // clear otherwise.
    const char *values[] = {host.c_str(), port.c_str(), user.c_str(), password.c_str(), database.c_str(),
                            timeout.c_str(), "Ostrel", "prefer", "UTF8",
                            "-c TimeZone=UTC -c DateStyle=ISO -c IntervalStyle=postgres", nullptr};
    return ds_pgsql_connect(keys, values, ds_database_connect_timeout().load(), failure);
}

QString DSDataImporterPostgreSQL::tlsVersion(PGconn *connection)
{
    if (!connection || !PQsslInUse(connection))
        return QString();
    const char *protocol = PQsslAttribute(connection, "protocol");
    // An encrypted connection whose protocol is not named still answers "TLS", because an empty
    // string means not encrypted.
    return protocol && *protocol ? QString::fromUtf8(protocol) : QStringLiteral("TLS");
}

// PQexec blocks until the entire result has arrived and does not look at the abort flag, unlike
// the waits of an import. An SQL null comes out as an empty string, since PQgetvalue gives one for
// a null field.
std::optional<QList<QStringList>> DSDataImporterPostgreSQL::executeRows(const QString &sql, PGconn *connection,
                                                                        DSError *error)
{
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    // A null result counts as a fatal error in PQresultStatus, so this test covers it too. A
    // command that answers no rows set, such as an UPDATE, is also treated as a failure.
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        if (error)
            *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(errorText(connection)));
        PQclear(result);
        return std::nullopt;
    }
    QList<QStringList> rows;
    const int n = PQntuples(result), fields = PQnfields(result);
    for (int i = 0; i < n; ++i) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row.append(QString::fromUtf8(PQgetvalue(result, i, f), PQgetlength(result, i, f)));
        rows.append(row);
    }
    PQclear(result);
    return rows;
}

std::optional<QStringList> DSDataImporterPostgreSQL::executeQuery(const QString &sql, PGconn *connection,
                                                                  DSError *error)
{
    const std::optional<QList<QStringList>> rows = executeRows(sql, connection, error);
    if (!rows)
        return std::nullopt;
    QStringList first;
    // value(0) gives an empty string for a row without fields, where indexing would be out of
    // range.
    for (const QStringList &row : *rows)
        first.append(row.value(0));
    return first;
}

qint64 DSDataImporterPostgreSQL::executeCount(const QString &sql, PGconn *connection, DSError *error)
{
    return countFromRows(executeQuery(sql, connection, error), error);
}

// Goes by the SQLSTATE because the message text depends on the server's language. 42P01 is an
// undefined table, 42703 an undefined column and 42601 a syntax error. Errors raised by libpq
// itself can come without a state, which gives 6.
int DSDataImporterPostgreSQL::errorCodeForSQLState(const char *sqlState)
{
    if (!sqlState)
        return 6;
    if (std::strcmp(sqlState, "42P01") == 0)
        return 2;
    if (std::strcmp(sqlState, "42703") == 0)
        return 3;
    if (std::strcmp(sqlState, "42601") == 0)
        return 5;
    return 6;
}

bool DSDataImporterPostgreSQL::validateURL(const QUrl &url, const DSDatabaseQuery &query, DSError *error)
{
    // Only custom SQL is checked; a query of another kind passes without a connection being
    // opened.
    if (!dynamic_cast<const DSDatabaseSQLQuery *>(&query))
        return true;
    const QString text = queryStringForQuery(query);
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = ds_make_error(4, stringForErrorCode(4));
        return false;
    }
    QString failure;
    PGconn *connection = connectionForURL(url, &failure);
    // Covers a null connection as well. The refusal to send a password in clear keeps its own
    // reason, while any other connection failure gets the fixed text of code 1.
    if (PQstatus(connection) != CONNECTION_OK) {
        PQfinish(connection);
        if (error)
            *error = failure == ds_cleartext_refusal_reason() ? ds_make_error(1, failure)
                                                              : ds_make_error(1, stringForErrorCode(1));
        return false;
    }
    // Preparing makes the server parse the text and look up its tables and columns without running
    // it, so a misspelt column is found and no data changes. It also accepts one statement only.
    PGresult *result = PQprepare(connection, "foobar134431", text.toUtf8().constData(), 0, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok && error) {
        // The state string belongs to the result, so it must be read before PQclear.
        const int code = errorCodeForSQLState(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        *error = ds_make_error(code, stringForErrorCode(code));
    }
    PQclear(result);
    if (ok)
        PQclear(PQexec(connection, "DEALLOCATE foobar134431"));
    PQfinish(connection);
    return ok;
}

// Checks all texts before connecting, then counts, then imports until the first query that fails.
// The connection is closed on each way out, which lets the import functions return early with
// results still unread.
bool DSDataImporterPostgreSQL::importURL(const QUrl &url, const QList<DSDatabaseQueryPtr> &queries,
                                         DSObjectPool &pool, DSError *error)
{
    // A text of the server cannot hold a zero character; sent, a statement
    // would end there.
    for (const DSDatabaseQueryPtr &query : queries) {
        if (queryStringForQuery(*query).contains(QChar(0))) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("A condition on \u201c%1\u201d holds a zero (NUL) "
                                                         "character, which PostgreSQL texts cannot hold.")
                                              .arg(query->table_name()));
            return false;
        }
    }
    QString failure;
    PGconn *connection = connectionForURL(url, &failure);
    if (PQstatus(connection) != CONNECTION_OK) {
        // The message must be taken before PQfinish, which frees it. When there is no connection
        // to ask, the text from connectionForURL is used instead.
        if (error)
            *error = ds_make_error(1, failure == ds_cleartext_refusal_reason()
                                          ? failure
                                          : QStringLiteral("Error connecting: %1")
                                                .arg(connection ? errorText(connection) : failure.trimmed()));
        PQfinish(connection);
        return false;
    }
    // All counts are finished before the first row is imported. They use this same connection
    // through countRows, whose waits notice an abort.
    bool ok = countQueries(
        queries, [this, connection](const QString &sql, DSError *e) { return countRows(sql, connection, e); },
        error);
    for (qsizetype i = 0; ok && i < queries.size(); ++i)
        ok = importQuery(connection, *queries[i], pool, error);
    PQfinish(connection);
    if (ok)
        setAsyncProgress(1);
    return ok;
}

// One step of waiting, at most about 100 ms. Ready means only that the caller should look again,
// as it is also returned when nothing arrived, so callers loop. lastHeard moves only when input
// arrives, so the limit measures silence and not total time: with a limit of 10 s, about 100 empty
// polls in a row end the wait.
DSDataImporterPostgreSQL::Wait DSDataImporterPostgreSQL::waitForInput(PGconn *connection,
                                                                      std::chrono::steady_clock::time_point *lastHeard,
                                                                      DSError *error)
{
    // An abort leaves the error untouched; callers tell it from a failure by the returned value.
    if (asyncAbort()) {
        requestCancel(connection);
        return Wait::Aborted;
    }
    pollfd socket{PQsocket(connection), POLLIN, 0};
    const int ready = poll(&socket, 1, 100);
    // A signal can interrupt the poll. That is no failure: it falls through to the silence check
    // and the caller tries again.
    if (ready < 0 && errno != EINTR) {
        if (error)
            *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(QString::fromUtf8(strerror(errno))));
        return Wait::Failed;
    }
    const auto now = std::chrono::steady_clock::now();
    if (ready > 0) {
        // Moves the bytes from the socket into libpq. Without it PQisBusy would stay true and poll
        // would return at once each time. A connection closed by the server also polls as readable
        // and is found out here.
        if (!PQconsumeInput(connection)) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(errorText(connection)));
            return Wait::Failed;
        }
        *lastHeard = now;
        return Wait::Ready;
    }
    const auto limit = std::chrono::seconds(ds_database_connect_timeout().load());
    if (now - *lastHeard >= limit) {
        requestCancel(connection);
        if (error)
            *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(ds_database_timeout_reason()));
        return Wait::Failed;
    }
    return Wait::Ready;
}

DSDataImporterPostgreSQL::Wait DSDataImporterPostgreSQL::waitForResult(PGconn *connection, DSError *error)
{
    // A row already read costs no clock reading: rows mostly are.
    if (!PQisBusy(connection))
        return Wait::Ready;
    // Silence is counted from the start of this wait, so time the program spent elsewhere is not
    // held against the server.
    auto lastHeard = std::chrono::steady_clock::now();
    while (PQisBusy(connection))
        if (const Wait wait = waitForInput(connection, &lastHeard, error); wait != Wait::Ready)
            return wait;
    return Wait::Ready;
}

// A null answer has two meanings: with Ready the command has no more results, otherwise the wait
// was aborted or failed. Callers must therefore look at *wait as well. They own the result and
// must clear it.
PGresult *DSDataImporterPostgreSQL::nextResult(PGconn *connection, Wait *wait, DSError *error)
{
    *wait = waitForResult(connection, error);
    return *wait == Wait::Ready ? PQgetResult(connection) : nullptr;
}

// Reads up to the null that ends a command, without which libpq would refuse the next one. An
// abort or failed wait also ends the loop, and no error is passed on.
void DSDataImporterPostgreSQL::discardResults(PGconn *connection)
{
    Wait wait;
    while (PGresult *result = nextResult(connection, &wait, nullptr))
        PQclear(result);
}

// Does the work of executeCount with waits that can be aborted. Answers -1 on failure or abort,
// and an abort sets no error.
qint64 DSDataImporterPostgreSQL::countRows(const QString &sql, PGconn *connection, DSError *error)
{
    if (!PQsendQuery(connection, sql.toUtf8().constData())) {
        if (error)
            *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(errorText(connection)));
        return -1;
    }
    QStringList rows;
    bool failed = false;
    for (;;) {
        if (waitForResult(connection, error) != Wait::Ready)
            return -1;
        PGresult *result = PQgetResult(connection);
        if (!result)
            break;
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            // Keeps the first error and reads on, since the results must be drained to their end
            // even after a failure.
            if (!failed && error)
                *error = ds_make_error(1, QStringLiteral("Error fetching: %1").arg(errorText(connection)));
            failed = true;
        }
        for (int i = 0; i < PQntuples(result); ++i)
            rows.append(QString::fromUtf8(PQgetvalue(result, i, 0), PQgetlength(result, i, 0)));
        PQclear(result);
    }
    return failed ? -1 : countFromRows(rows, error);
}

bool DSDataImporterPostgreSQL::importQuery(PGconn *connection, const DSDatabaseQuery &query, DSObjectPool &pool,
                                           DSError *error)
{
    const QByteArray sql = queryStringForQuery(query).toUtf8();
    QStringList names;
    QList<unsigned> types;
    Wait wait = Wait::Ready;
    // A false answer with wait still Ready means the server would not describe the text, for
    // instance because it holds two statements or a mistake. importByRows then runs it as it is
    // and reports the server's own error, if there is one.
    if (describe(connection, sql, &names, &types, &wait, error)) {
        const Copy copy = importByCopy(connection, query, sql, names, types, pool, error);
        // NotTaken comes back only before any table was made, so the query can be started afresh
        // by the row path without doubling rows.
        if (copy != Copy::NotTaken)
            return copy == Copy::Done;
    } else if (wait != Wait::Ready) {
        return false;
    }
    return importByRows(connection, query, sql, pool, error);
}

// Has the server prepare the statement and tell its column names and types without running it. The
// lists are appended to, so they must be empty on entry. The error is set only when a wait fails;
// a plain refusal by the server is not reported here.
bool DSDataImporterPostgreSQL::describe(PGconn *connection, const QByteArray &sql, QStringList *names,
                                        QList<unsigned> *types, Wait *wait, DSError *error)
{
    *wait = Wait::Ready;
    // The unnamed statement: one statement only, as a COPY can hold, and
    // replaced by the next.
    if (!PQsendPrepare(connection, "", sql.constData(), 0, nullptr))
        return false;
    PGresult *prepared = nextResult(connection, wait, error);
    const bool preparedOK = prepared && PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (*wait != Wait::Ready)
        return false;
    // The prepare must be read to its end before the describe can be sent.
    discardResults(connection);
    if (!preparedOK || !PQsendDescribePrepared(connection, ""))
        return false;
    PGresult *description = nextResult(connection, wait, error);
    const bool described = description && PQresultStatus(description) == PGRES_COMMAND_OK;
    for (int f = 0; described && f < PQnfields(description); ++f) {
        names->append(QString::fromUtf8(PQfname(description, f)));
        types->append(PQftype(description, f));
    }
    PQclear(description);
    if (*wait != Wait::Ready)
        return false;
    discardResults(connection);
    // A statement that returns no columns, such as a plain UPDATE, is prepared without trouble but
    // has nothing to COPY.
    return described && !names->isEmpty();
}

// Streams the result as one COPY. NotTaken means the server did not start it and nothing was made,
// Failed means any table begun was dropped, and Done includes a result without rows, which leaves
// no table.
DSDataImporterPostgreSQL::Copy DSDataImporterPostgreSQL::importByCopy(PGconn *connection,
                                                                      const DSDatabaseQuery &query,
                                                                      const QByteArray &sql, const QStringList &names,
                                                                      const QList<unsigned> &types,
                                                                      DSObjectPool &pool, DSError *error)
{
    // A final semicolon cannot stand inside the parentheses, and the line
    // end closes a comment that ends the text.
    QByteArray statement = sql.trimmed();
    // Repeats because several may end the text: "select 1 ; ;" becomes "select 1 ;" and then
    // "select 1". One followed by a comment stays, the COPY is then refused, and the row path
    // takes over.
    while (statement.endsWith(';'))
        statement = statement.chopped(1).trimmed();
    // The binary form spares the server writing numbers and times out, where
    // every field's type is read in it.
    const bool binary = std::all_of(types.begin(), types.end(), ds_pgsql_binary_readable);
    // The format holds for the whole COPY, so a single type that cannot be read in binary puts all
    // fields into text.
    const ds_pgsql_copy_format format = binary ? ds_pgsql_copy_format::Binary : ds_pgsql_copy_format::Text;
    // The extended protocol takes one statement only, whatever the text
    // holds.
    const QByteArray copy = "COPY (" + statement + (binary ? "\n) TO STDOUT (FORMAT binary)" : "\n) TO STDOUT");
    if (!PQsendQueryParams(connection, copy.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return Copy::NotTaken;
    Wait wait;
    PGresult *started = nextResult(connection, &wait, error);
    const bool copying = started && PQresultStatus(started) == PGRES_COPY_OUT;
    PQclear(started);
    if (wait != Wait::Ready)
        return Copy::Failed;
    // The server can refuse to COPY a statement it was able to describe, such as a SHOW. Its error
    // is drained and not reported, because the row path can still run the statement.
    if (!copying) {
        discardResults(connection);
        return Copy::NotTaken;
    }

    // Declared before the pipeline, whose callback refers to it: locals are destroyed in reverse
    // order, so the pipeline goes first on every return.
    QueryRun run;
    QList<int> kinds;
    for (unsigned type : types)
        kinds.append(columnKindForType(type));
    // Made at the first row, after the table: it appends to the table's
    // columns on its own thread until it has finished or is destroyed.
    std::optional<DSCopyChunkPipeline> pipeline;
    // The pipeline is destroyed first because it may still be appending to the columns that
    // dropTable removes. An empty message stands for an abort and leaves the caller's error as it
    // was.
    auto fail = [&](const QString &message) {
        pipeline.reset();
        if (error && !message.isEmpty())
            *error = ds_make_error(1, message);
        if (run.result.table)
            dropTable(&run.result);
        return Copy::Failed;
    };
    const QString outOfMemory = QStringLiteral("Out of memory");
    // Chunks small enough to spread a short result over the threads and
    // large enough that handing them on costs little.
    constexpr int64_t chunkRows = 4096;
    // Whichever limit is met first closes a chunk: rows of 100 bytes reach 4096 rows at about 400
    // KB, while rows of 1 KB reach 1 MiB after 1024 rows.
    constexpr size_t chunkBytes = size_t(1) << 20;
    ds_pgsql_copy_chunk_s chunk;
    bool header = binary; // the binary form's file header is still to come
    auto lastHeard = std::chrono::steady_clock::now();
    for (;;) {
        char *row = nullptr;
        // The final 1 asks libpq not to block: a positive answer is the row's length, 0 means
        // nothing has arrived yet, -1 that the data has ended and -2 an error.
        const int length = PQgetCopyData(connection, &row, 1);
        if (length > 0) {
            // Only a view into libpq's buffer, so its bytes must be copied into the chunk before
            // PQfreemem.
            std::optional<std::string_view> tuple(std::in_place, row, size_t(length));
            if (binary)
                tuple = ds_pgsql_binary_copy_tuple(*tuple, &header);
            if (!tuple) {
                PQfreemem(row);
                requestCancel(connection);
                return fail(QStringLiteral("Error fetching: the server's COPY data has no binary header"));
            }
            // The binary form's trailer (and a header alone) holds no row.
            if (!tuple->empty()) {
                // The table waits for the first row, so a query that answers none adds no table to
                // the pool.
                if (!run.madeTable) {
                    run.madeTable = true;
                    if (!makeTable(pool, query.table_name(), names, kinds, &run.result)) {
                        PQfreemem(row);
                        requestCancel(connection);
                        return fail(outOfMemory);
                    }
                    reserveCountedRows(query, run.result);
                    pipeline.emplace(std::vector<unsigned>(types.begin(), types.end()), format,
                                     [&run](const ds_pgsql_copy_chunk_s &rows,
                                            std::vector<ds_pgsql_copy_column_s> &columns) {
                                         return appendColumns(run.result, rows.rows, columns);
                                     });
                }
                // The raw bytes are only collected here; reading them as values is left to the
                // pipeline, which keeps this loop free to empty the socket.
                chunk.bytes.append(*tuple);
                ++chunk.rows;
                rowImported();
            }
            PQfreemem(row);
            // A chunk can reach either limit only after a row went in, and the first row made the
            // pipeline, so it exists here.
            if (chunk.rows >= chunkRows || chunk.bytes.size() >= chunkBytes) {
                // The exchange leaves an empty chunk with a zero row count for the next rows; a
                // plain move would keep the old count.
                if (!pipeline->submit(std::exchange(chunk, {}))) {
                    requestCancel(connection);
                    return fail(outOfMemory);
                }
                // Time spent waiting for the conversion is not the server's
                // silence.
                lastHeard = std::chrono::steady_clock::now();
            }
            // Checked after each row as well, because a server that sends fast enough never lets
            // the loop reach waitForInput.
            if (asyncAbort()) {
                requestCancel(connection);
                return fail(QString());
            }
            continue;
        }
        if (length == 0) {
            // Kept apart from the caller's error so that fail alone writes that, after the
            // pipeline has stopped.
            DSError waitError;
            const Wait waited = waitForInput(connection, &lastHeard, &waitError);
            if (waited != Wait::Ready)
                return fail(waited == Wait::Failed ? waitError.localizedDescription : QString());
            continue;
        }
        if (length == -2)
            return fail(QStringLiteral("Error connecting: %1").arg(errorText(connection)));
        break;
    }
    // Hands over the last, partly filled chunk and waits until all chunks are appended. Without
    // rows there is no pipeline and nothing to hand over.
    if (pipeline && ((chunk.rows > 0 && !pipeline->submit(std::move(chunk))) || !pipeline->finish()))
        return fail(outOfMemory);
    DSError endError;
    // The end of the data does not mean success. A query that breaks midway, say by dividing by
    // zero in its 5000th row, shows it only in this closing result, and the rows already appended
    // are then dropped with the table.
    PGresult *ended = nextResult(connection, &wait, &endError);
    const bool endedOK = ended && PQresultStatus(ended) == PGRES_COMMAND_OK;
    PQclear(ended);
    if (wait != Wait::Ready)
        return fail(wait == Wait::Failed ? endError.localizedDescription : QString());
    if (!endedOK) {
        // Taken before the remaining results are read, which can replace the message.
        const QString message = QStringLiteral("Error connecting: %1").arg(errorText(connection));
        discardResults(connection);
        return fail(message);
    }
    discardResults(connection);
    // Ends the pipeline before finishTable works on the columns it was filling.
    pipeline.reset();
    if (run.result.table && !finishTable(run.result))
        return fail(outOfMemory);
    return Copy::Done;
}

// Runs the text as it is through the simple protocol, which also takes several statements. Slower
// than COPY, as each row arrives in a result of its own and is converted on this thread.
bool DSDataImporterPostgreSQL::importByRows(PGconn *connection, const DSDatabaseQuery &query, const QByteArray &sql,
                                            DSObjectPool &pool, DSError *error)
{
    // Single-row mode must be asked for right after sending and before any result is read. Without
    // it libpq would gather the entire result in memory first.
    if (!PQsendQuery(connection, sql.constData()) || !PQsetSingleRowMode(connection)) {
        if (error)
            *error = ds_make_error(1, QStringLiteral("Error connecting: %1").arg(errorText(connection)));
        return false;
    }
    QueryRun run;
    auto fail = [&](const QString &message) {
        if (error && !message.isEmpty())
            *error = ds_make_error(1, message);
        if (run.result.table)
            dropTable(&run.result);
        return false;
    };
    for (;;) {
        DSError waitError;
        const Wait wait = waitForResult(connection, &waitError);
        if (wait == Wait::Aborted)
            return fail(QString());
        if (wait == Wait::Failed)
            return fail(waitError.localizedDescription);
        PGresult *result = PQgetResult(connection);
        if (!result)
            break;
        // Each row comes as a PGRES_SINGLE_TUPLE. A PGRES_TUPLES_OK without rows closes the set
        // and needs no action; any other status, including that of a command without a result set,
        // ends the import.
        const ExecStatusType status = PQresultStatus(result);
        bool appended = true;
        if (status == PGRES_SINGLE_TUPLE) {
            if (!run.madeTable) {
                run.madeTable = true;
                QStringList names;
                QList<int> kinds;
                for (int f = 0; f < PQnfields(result); ++f) {
                    names.append(QString::fromUtf8(PQfname(result, f)));
                    kinds.append(columnKindForType(PQftype(result, f)));
                    run.reads.push_back(ds_pgsql_read_for_type(PQftype(result, f)));
                    run.wholes.push_back(ds_pgsql_whole_numbers(PQftype(result, f)));
                }
                appended = makeTable(pool, query.table_name(), names, kinds, &run.result);
            }
            appended = appended && appendRow(run, result);
            rowImported();
        } else if (status != PGRES_TUPLES_OK) {
            const QString message = QStringLiteral("Error connecting: %1").arg(errorText(connection));
            PQclear(result);
            return fail(message);
        }
        PQclear(result);
        if (!appended) {
            requestCancel(connection);
            return fail(QStringLiteral("Out of memory"));
        }
        if (asyncAbort()) {
            // The rest of the rows is not wanted: the server stops sending
            // and the connection is closed by the caller.
            requestCancel(connection);
            return fail(QString());
        }
    }
    if (run.result.table && !finishTable(run.result))
        return fail(QStringLiteral("Out of memory"));
    return true;
}

// Adds one value to each column so that they stay equally long. A failure midway leaves them
// uneven, so the caller must drop the table.
bool DSDataImporterPostgreSQL::appendRow(QueryRun &run, const PGresult *row)
{
    for (size_t c = 0; c < run.reads.size(); ++c) {
        DSColumnSlots::Slot &slot = *run.result.slots.slotAt(qsizetype(c));
        const int f = int(c);
        // Asked before the value is read, because PQgetvalue gives an empty text for a null, which
        // could not be told from a real empty string.
        if (PQgetisnull(row, 0, f)) {
            if (!slot.data->appendEmptyValue())
                return false;
            continue;
        }
        const char *text = PQgetvalue(row, 0, f);
        size_t length = size_t(PQgetlength(row, 0, f));
        const ds_pgsql_read read = run.reads[c];
        bool appended;
        if (ds_pgsql_read_is_text(read)) {
            // Strips the blanks that fill up a fixed-width text by shortening the length: "ab"
            // with three blanks goes from 5 to 2. Blanks at the start or inside stay.
            if (read == ds_pgsql_read::PaddedText)
                while (length > 0 && text[length - 1] == ' ')
                    --length;
            appended = appendText(slot, text, length, &run.scratch);
        } else {
            double interval = 1;
            const double value = ds_pgsql_read_value(read, text, length, &interval);
            // The row count rises only at the end of this method, so here it is the index, from 0,
            // of the row being added.
            if (ds_pgsql_read_is_infinite(read, text, length, value))
                run.result.noteInfinities(qsizetype(c), QString::fromUtf8(text, qsizetype(length)), run.result.rows);
            // Whole numbers are passed with their text as well as their value, since a double
            // holds them exactly only up to 2^53: 9007199254740993 would become 9007199254740992.
            if (run.wholes[c])
                appended = appendWholeNumber(run.result, qsizetype(c), text, length, value, run.wholes[c], &run.scratch);
            else if (ds_pgsql_read_is_time(read))
                appended = static_cast<DSTimeDataColumn *>(slot.column)->appendTimeValue(value, interval);
            else
                appended = static_cast<DSNumericDataColumn *>(slot.column)->appendValue(value);
        }
        if (!appended)
            return false;
    }
    ++run.result.rows;
    return true;
}

// Reserves room ahead of the rows so the columns need not grow step by step. Only a table query
// brings a count; for any other the count is 0 and the loop does nothing.
void DSDataImporterPostgreSQL::reserveCountedRows(const DSDatabaseQuery &query, ResultTable &result)
{
    const auto *table = dynamic_cast<const DSDatabaseTableQuery *>(&query);
    const qint64 rows = table ? table->limited_count() : 0;
    // Room that is not there only costs the growing it spares.
    for (qsizetype i = 0; rows > 0 && i < result.slots.size(); ++i)
        if (DSColumnSlots::Slot *slot = result.slots.slotAt(i); slot && slot->data)
            slot->data->reserveRows(rows);
}

// The pipeline's callback: appends a converted chunk column by column, entry c going to slot c. On
// failure some columns may be longer than others, and importByCopy then drops the table.
bool DSDataImporterPostgreSQL::appendColumns(ResultTable &result, int64_t rows,
                                             std::vector<ds_pgsql_copy_column_s> &columns)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const ds_pgsql_copy_column_s &column = columns[c];
        // infinityRow counts from the start of the chunk, so the rows already in the table are
        // added: row 10 of a chunk that follows 4096 rows is row 4106.
        if (column.infinities > 0)
            result.noteInfinities(qsizetype(c), QString::fromStdString(column.infinity),
                                  result.rows + column.infinityRow, column.infinities);
        if (column.beyond > 0 && !result.keepDigits(qsizetype(c), column.holds, column.beyond))
            return false;
        // Looked up after keepDigits, which can turn the column into text, so that the kind and
        // column used below are the current ones.
        const DSColumnSlots::Slot &slot = *result.slots.slotAt(qsizetype(c));
        // Once a column keeps digits it does so for the later chunks too, even those whose numbers
        // would all fit a double.
        if (column.holds && result.keepsDigits(qsizetype(c))) {
            if (!appendDigits(slot, column, rows))
                return false;
            continue;
        }
        bool appended;
        switch (slot.kind) {
        case TextColumn:
            appended = static_cast<DSTextDataColumn *>(slot.column)
                           ->appendTextValues(column.offsets.data(), rows, column.texts.data(),
                                              qint64(column.texts.size()));
            break;
        case TimeColumn:
        case TimeOfDayColumn:
            appended = static_cast<DSTimeDataColumn *>(slot.column)
                           ->appendTimeValues(column.values.data(), column.intervals.data(), rows);
            break;
        // Numeric, boolean and duration columns all store plain doubles and share this branch.
        default:
            appended = static_cast<DSNumericDataColumn *>(slot.column)->appendValues(column.values.data(), rows);
        }
        if (!appended)
            return false;
    }
    // Raised only after all columns are done, because the infinity rows above are offset by the
    // count before this chunk.
    result.rows += rows;
    return true;
}

bool DSDataImporterPostgreSQL::appendDigits(const DSColumnSlots::Slot &slot, const ds_pgsql_copy_column_s &column,
                                            int64_t rows)
{
    auto *texts = static_cast<DSTextDataColumn *>(slot.column);
    // A chunk with numbers beyond what doubles hold brings the digits as texts, and they are
    // appended unchanged.
    if (column.beyond > 0)
        return texts->appendTextValues(column.offsets.data(), rows, column.texts.data(), qint64(column.texts.size()));
    // A chunk of whole numbers that doubles hold, after the column turned
    // text: their digits are their values'.
    char digits[32];
    for (int64_t r = 0; r < rows; ++r) {
        const double x = column.values[size_t(r)];
        // ds_number_as_text answers the length it wrote, where the text is ended: 42 fills two
        // characters and the zero goes to digits[2]. A value that is not finite puts the zero at
        // the start, giving an empty text.
        digits[std::isfinite(x) ? ds_number_as_text(x, digits) : 0] = '\0';
        if (!texts->appendTextValue(digits))
            return false;
    }
    return true;
}

QString DSDataImporterPostgreSQL::quoteString(const QString &text) const
{
    return ds_pgsql_quote_string(text);
}

QString DSDataImporterPostgreSQL::quoteIdentifier(const QString &name) const
{
    return ds_pgsql_quote_identifier(name);
}

QString DSDataImporterPostgreSQL::operatorStringForOperatorType(DSPredicateOperatorType type) const
{
    // PostgreSQL matches regular expressions with "~", which heeds case; the other operators are
    // the base class's.
    if (type == DSPredicateOperatorType::Matches)
        return QStringLiteral("~");
    return DSDataImporterSQL::operatorStringForOperatorType(type);
}

QString DSDataImporterPostgreSQL::valueStringForKind(const DSPredicateValue &value, qint64 columnType) const
{
    switch (columnType) {
    case 2:
        return value.toDouble() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case 5:
    case 6:
    case 7: {
        const QString text = localDateOrTime(value, columnType);
        // Returned bare, since the server takes no type name in front of NULL.
        if (text == QStringLiteral("NULL"))
            return text;
        // Kind 6 also gets a DATE, so dates with a time are compared by day. This relies on
        // columnStringForKind casting the column the same way: without the cast a row at 14:30
        // would not equal its own day.
        return (columnType == 7 ? QStringLiteral("TIME ") : QStringLiteral("DATE ")) + text;
    }
    default:
        return QStringLiteral("NULL");
    }
}

QString DSDataImporterPostgreSQL::columnStringForKind(const QString &quotedColumn, qint64 columnType) const
{
    // For a column with a time zone the cast takes the day in the session's zone, which
    // connectionForURL sets to UTC. Kind 7 stays as it is, to be compared with a TIME literal.
    return columnType == 5 || columnType == 6 ? quotedColumn + QStringLiteral("::date") : quotedColumn;
}
