#pragma once

#include "database/DSDatabaseQuery.h"
#include "import/DSColumnSlots.h"
#include "import/DSLostCells.h"
#include "model/DSDataImporter.h"
#include "platform/predicate/DSComparisonPredicate.h"

#include <QHash>
#include <QStringList>

#include <vector>

class DSDataTable;

// The importer of database queries: one new table per query, read from a
// MySQL or PostgreSQL server (the dialect subclasses), with the server URL
// (user, password, host, port, database as the last path component) as its
// one URL. It also builds the SQL text of table queries, through the
// dialect's quoting and value forms.
//
// Query error codes: 1 "Lost connection", 2 "Unknown table", 3 "Unknown
// column", 4 "Empty query", 5 "Syntax error", any other "Unknown error".
class DSDataImporterSQL : public DSDataImporter
{
public:
    DSDataImporterSQL(const QUrl &url, const QList<DSDatabaseQueryPtr> &queries);

    const QList<DSDatabaseQueryPtr> &table_queries() const { return m_table_queries; }

    // Whether every query passes validateURL with the importer's URL, tried
    // in order; the first failure answers false with its error. Blocks while
    // it talks to the server.
    bool validateQueries(DSError *error);
    // Table queries always pass; custom SQL is checked by the server without
    // running it. The base refuses.
    virtual bool validateURL(const QUrl &url, const DSDatabaseQuery &query, DSError *error);

    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;
    // Counts the table queries' rows, then imports every query into a new
    // table of the pool, in query order. False with the error (none after an
    // abort); the pool then holds nothing the document should take.
    virtual bool importURL(const QUrl &url, const QList<DSDatabaseQueryPtr> &queries, DSObjectPool &pool,
                           DSError *error);

    static QString stringForErrorCode(int code);

    virtual QString quoteString(const QString &text) const;
    virtual QString quoteIdentifier(const QString &name) const;
    // "<", "LIKE", ...; empty for a code that has none.
    virtual QString operatorStringForOperatorType(DSPredicateOperatorType type) const;
    // "column operator value" for a leaf on a column of the kind.
    virtual QString comparisonStringForComparisonPredicate(const DSComparisonPredicate &leaf, qint64 columnType) const;
    // "WHERE …"; nested AND and OR nodes in parentheses.
    QString whereClauseForPredicate(const DSPredicate &predicate, const QHash<QString, qint64> &columnTypes) const;
    // "SELECT select FROM table [WHERE …]".
    QString baseQueryStringForQuery(const DSDatabaseQuery &query, const QString &select) const;
    // The whole statement of a query; a null text for a query of no known
    // class.
    QString queryStringForQuery(const DSDatabaseQuery &query) const;

    // Appends a received text to the text column of the slot: as UTF-8 when
    // it is, else as Windows-1252 (binary data), else missing. The text is
    // read up to length or its first zero byte; the byte at length must be
    // readable (the client libraries end their values with a zero). False
    // when memory ran out.
    static bool appendText(DSColumnSlots::Slot &slot, const char *text, size_t length, std::string *scratch);

    // The kinds of the columns an import makes.
    // A duration is a numeric column of seconds shown as a duration.
    enum ColumnKind { NumericColumn, BooleanColumn, TextColumn, TimeColumn, TimeOfDayColumn, DurationColumn };

protected:

    // The table of one query while its rows arrive.
    struct ResultTable
    {
        DSDataTable *table = nullptr;
        DSColumnSlots slots;
        qint64 rows = 0;
        DSObjectPool *pool = nullptr;
        // Per column, the whole numbers it met that no double holds
        // (ds_whole_numbers.h), and what its values are called in the
        // notes: a numeric column that meets one turns text, every value
        // its digits, and goes on counting.
        std::vector<qint64> beyond;
        QStringList holds;
        // The cells of each column read as missing that the notes name (a
        // date whose day its month does not have, an infinity).
        DSLostCells lost;

        // Sets the row count and saves and numbers the columns.
        bool finish();
        // Counts `count` whole numbers no double holds in column c, whose
        // values the notes call `holds` ("64-bit integers"); the first
        // turns a numeric column text, its rows so far written in digits
        // (ds_numbers_as_texts), for the caller to append the values'
        // digits to. False when memory ran out.
        bool keepDigits(qsizetype c, const char *holds, qint64 count = 1);
        // Whether column c turned text for such whole numbers: its values
        // are appended as their digits.
        bool keepsDigits(qsizetype c) const { return beyond[size_t(c)] > 0; }
        // Counts `count` infinities of column c, which it holds as missing:
        // the first as the server writes it ("Infinity", "-infinity"), in
        // `row` (from 0); the notes name them in the words of the column's
        // kind (ds_infinity_words), in a column turned text for its whole
        // numbers as in one of numbers.
        void noteInfinities(qsizetype c, const QString &first, qint64 row, qint64 count = 1);
        // The notes on the columns that turned text and on the cells lost.
        QStringList notes() const;
    };

    // Makes a table of the pool named after the query, with one column per
    // name and kind (the kinds given by ColumnKind), in order. False when
    // the pool cannot make them.
    static bool makeTable(DSObjectPool &pool, const QString &name, const QStringList &names,
                          const QList<int> &kinds, ResultTable *result);
    // Drops the import buffers of the table's columns (after a failure).
    static void dropTable(ResultTable *result);
    // Finishes the table (ResultTable::finish()) and adds its notes to the
    // import's. False when memory ran out.
    bool finishTable(ResultTable &result);
    // Appends a value of the numeric column c that the server sent as a
    // whole number's digits (a bigint, or a numeric of no decimals), with
    // value the nearest double: the number while the column holds numbers;
    // its digits as sent once a whole number no double holds has come
    // (ResultTable::keepDigits(), `holds` naming the values), an infinity
    // or NaN then missing. The digits need no terminating zero. False when
    // memory ran out.
    static bool appendWholeNumber(ResultTable &result, qsizetype c, const char *digits, size_t length, double value,
                                  const char *holds, std::string *scratch);


    // The dialect's value text of a right-hand constant on a column of a
    // kind other than numeric and text; "NULL" where it has none.
    virtual QString valueStringForKind(const DSPredicateValue &value, qint64 columnType) const;
    // The column as compared for a kind (a date part for dates and times).
    virtual QString columnStringForKind(const QString &quotedColumn, qint64 columnType) const;

    // The user's date in the machine's time zone, quoted: '2024-03-01' for
    // kinds 5 and 6, '14:05:00' (to the minute) for 7; "NULL" for no date.
    static QString localDateOrTime(const DSPredicateValue &value, qint64 columnType);
    // One count answer: exactly one row, read as an integer, else -1 with
    // the error.
    static qint64 countFromRows(const std::optional<QStringList> &rows, DSError *error);
    // The count phase: each table query's unlimited_count from count, the
    // total of the limited counts kept for the progress (indeterminate at
    // 0). False with count's error.
    bool countQueries(const QList<DSDatabaseQueryPtr> &queries,
                      const std::function<qint64(const QString &, DSError *)> &count, DSError *error);
    // One more row imported: the progress moves with each whole percent.
    void rowImported();

private:
    QString textValueString(const DSComparisonPredicate &leaf) const;

    QList<DSDatabaseQueryPtr> m_table_queries;
    qint64 m_rowTotal = 0;
    qint64 m_rowCount = 0;
};
