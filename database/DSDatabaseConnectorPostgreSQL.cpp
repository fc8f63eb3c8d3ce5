/*
 * Lists a PostgreSQL server's databases, or the tables on the search path with their columns, over
 * a connection that each listing opens and closes itself. A failed connection is described by
 * text, so its code is found by matching the start of that text. Columns are read from a row of
 * each table, one query after another on the same connection. The mutex covers storing, closing
 * and cancelling through the handle, so a cancel request from another thread cannot meet a freed
 * connection; queries run outside it.
 */
#include "database/DSDatabaseConnectorPostgreSQL.h"

#include "database/DSDataImporterPostgreSQL.h"
#include "database/ds_cleartext_refusal.h"
#include "model/util/ds_sql_text.h"

#include <libpq-fe.h>

#include <cstring>

DSDatabaseConnectorPostgreSQL::~DSDatabaseConnectorPostgreSQL()
{
    disconnect();
}

int DSDatabaseConnectorPostgreSQL::errorCodeForMessage(const char *message)
{
    // libpq 15 names the server it tried before what went wrong.
    const char *text = message;
    // 21 is the length of this prefix and 9 that of " failed: ". From "connection to server at …,
    // port 5432 failed: timeout expired\n" the text moves on to "timeout expired\n", which gives
    // 14. Without " failed: " the message stays whole.
    if (std::strncmp(text, "connection to server ", 21) == 0)
        if (const char *failed = std::strstr(text, " failed: "))
            text = failed + 9;
    // A second attempt (another address, or without SSL) appends its own
    // lines; the rules read the first.
    const char *lineEnd = std::strchr(text, '\n');
    // The line break is kept, because the rules that compare for equality end in one.
    const QByteArray first = lineEnd ? QByteArray(text, lineEnd - text + 1) : QByteArray(text);
    struct Rule
    {
        bool equals;
        const char *text;
        int code;
    };
    // Prefix rules leave room for the names that follow: a line starting with FATAL:  role "guest"
    // gives 8, whatever comes after.
    static const Rule rules[] = {
        {true, "fe_sendauth: no password supplied\n", 11},
        {false, "FATAL:  no PostgreSQL user name specified", 7},
        {false, "could not connect to server", 1},
        {false, "Connection refused", 1},
        {false, "FATAL:  no pg_hba.conf entry for host", 4},
        {false, "FATAL:  role \"", 8},
        {false, "FATAL:  password authentication failed", 10},
        {false, "FATAL:  permission denied for database", 5},
        {false, "could not translate host name", 3},
        {true, "timeout expired\n", 14},
        {false, "FATAL:  database \"", 9},
    };
    for (const Rule &rule : rules) {
        const bool match = rule.equals ? first == rule.text : first.startsWith(rule.text);
        if (match)
            return rule.code;
    }
    qWarning("Unknown PostgreSQL error: %s", message);
    return 17;
}

int DSDatabaseConnectorPostgreSQL::errorCodeForConnection(PGconn *connection)
{
    return errorCodeForMessage(PQerrorMessage(connection));
}

qint64 DSDatabaseConnectorPostgreSQL::columnKindForType(unsigned type)
{
    // The importer's own mapping decides, so the listing and the import agree on a column's kind.
    return DSDataImporterPostgreSQL::columnTypeForFieldType(type);
}

bool DSDatabaseConnectorPostgreSQL::connect(DSError *error)
{
    disconnect();
    QString failure;
    PGconn *connection = DSDataImporterPostgreSQL::connectionForURL(url(), &failure);
    // A refusal to connect in clear comes back as a reason without a connection. It is reported
    // with that reason, which setError() would replace by "Can't connect" for code 1.
    if (!connection && failure == ds_cleartext_refusal_reason()) {
        if (error)
            *error = ds_make_error(1, failure);
        return false;
    }
    // PQstatus() answers CONNECTION_BAD for a null connection and PQfinish() ignores one, so this
    // branch serves both a failed connection and none at all.
    if (PQstatus(connection) != CONNECTION_OK) {
        // Copied before PQfinish(), which frees the message together with the connection.
        const QString text = connection ? QString::fromUtf8(PQerrorMessage(connection)) : failure;
        setError(error, connection ? errorCodeForConnection(connection) : errorCodeForMessage(failure.toUtf8().constData()),
                 text);
        PQfinish(connection);
        return false;
    }
    // The handle becomes visible to cancel() only here, so a request made during opening finds
    // nothing connected.
    std::lock_guard lock(m_connectionMutex);
    m_pgsql_conn = connection;
    m_tls_version = DSDataImporterPostgreSQL::tlsVersion(connection);
    return true;
}

void DSDatabaseConnectorPostgreSQL::disconnect()
{
    std::lock_guard lock(m_connectionMutex);
    if (m_pgsql_conn)
        PQfinish(m_pgsql_conn);
    m_pgsql_conn = nullptr;
}

bool DSDatabaseConnectorPostgreSQL::cancel(DSError *error)
{
    // Held until the request is sent, so disconnect() on the listing's thread waits and cannot
    // free the handle in between.
    std::lock_guard lock(m_connectionMutex);
    if (!m_pgsql_conn)
        return false;
    PGcancel *request = PQgetCancel(m_pgsql_conn);
    char buffer[256] = {};
    // PQcancel() fills the buffer when it fails. If no request object could be made, the buffer
    // stays empty and so does the error's text.
    const bool sent = request && PQcancel(request, buffer, sizeof buffer);
    if (request)
        PQfreeCancel(request);
    if (!sent && error)
        *error = ds_make_error(1, QString::fromUtf8(buffer));
    return sent;
}

std::optional<QStringList> DSDatabaseConnectorPostgreSQL::databaseArray(DSError *error)
{
    // A local error, so that code 5 can become an empty list while the caller's error stays
    // unwritten.
    DSError failure;
    if (!connect(&failure)) {
        if (failure.code == 5)
            return QStringList();
        if (error)
            *error = failure;
        return std::nullopt;
    }
    std::optional<QStringList> names = DSDataImporterPostgreSQL::executeQuery(
        QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false ORDER BY datname"), m_pgsql_conn,
        error);
    disconnect();
    return userDatabases(std::move(names), QStringLiteral("postgres"), error);
}

std::optional<QList<DSDatabaseTableQueryPtr>> DSDatabaseConnectorPostgreSQL::tableArray(DSError *error)
{
    if (!connect(error))
        return std::nullopt;
    // Every schema of the search path, not only "public": a user's own
    // schema comes first on it. Names that would show twice are qualified
    // until they differ; each table is read through its schema.
    const std::optional<QList<QStringList>> names = DSDataImporterPostgreSQL::executeRows(
        QStringLiteral("SELECT table_schema, table_name "
                       "FROM information_schema.tables WHERE table_schema::name = ANY (current_schemas(false)) "
                       "ORDER BY table_name, array_position(current_schemas(false), table_schema::name)"),
        m_pgsql_conn, error);
    if (!names) {
        disconnect();
        return std::nullopt;
    }
    QList<DSDatabaseTableQueryPtr> tables;
    for (const QStringList &row : *names) {
        const QString &schema = row.value(0), &name = row.value(1);
        const QByteArray sql = QStringLiteral("SELECT * FROM %1.%2 LIMIT 1")
                                   .arg(ds_pgsql_quote_identifier(schema), ds_pgsql_quote_identifier(name))
                                   .toUtf8();
        if (!PQsendQuery(m_pgsql_conn, sql.constData()))
            continue;
        // Single-row mode can be chosen only after sending a query and before fetching its first
        // result.
        PQsetSingleRowMode(m_pgsql_conn);
        bool first = true;
        // Results are fetched until null even once the table is listed, because libpq accepts no
        // new query before then.
        while (PGresult *result = PQgetResult(m_pgsql_conn)) {
            // A row arrives as PGRES_SINGLE_TUPLE, followed by a closing result without rows. An
            // empty table gives only the closing result and a refused query an error result, so
            // neither is listed.
            if (first && PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
                QList<DSDatabaseColumnInfoPtr> columns;
                for (int f = 0; f < PQnfields(result); ++f)
                    columns.append(std::make_shared<DSDatabaseColumnInfo>(QString::fromUtf8(PQfname(result, f)),
                                                                          columnKindForType(PQftype(result, f))));
                DSDatabaseTableQueryPtr table = listedTable(name, columns);
                table->setSource_schema_name(schema);
                tables.append(table);
            }
            first = false;
            PQclear(result);
        }
    }
    disconnect();
    // Runs last because a clash shows only when all the tables are known.
    DSDatabaseTableQuery::distinguishNames(tables);
    return tables;
}
