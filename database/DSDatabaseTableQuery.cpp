/*
 * Works out what the import of one table shows and reads: its display name, its row count and a
 * starting condition. The name is computed on each call from the schema, the table name and a
 * qualification level, which distinguishNames() raises for tables whose names collide. Nothing
 * here contacts the server; the row count rests on a total set beforehand.
 */
#include "database/DSDatabaseTableQuery.h"

#include "model/util/ds_sql_text.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <QDateTime>
#include <QHash>

QString DSDatabaseTableQuery::table_name() const
{
    if (m_source_schema_name.isEmpty())
        return m_source_table_name;
    switch (m_name_qualification) {
    case BareName:
        return m_source_table_name;
    case SchemaName:
        return m_source_schema_name + u'.' + m_source_table_name;
    case QuotedName:
        return ds_pgsql_quote_identifier(m_source_schema_name) + u'.' + ds_pgsql_quote_identifier(m_source_table_name);
    }
    return m_source_table_name;
}

void DSDatabaseTableQuery::distinguishNames(const QList<std::shared_ptr<DSDatabaseTableQuery>> &tables)
{
    // Each pass regroups by the current names, since a raised name can meet another. Take orders
    // in the schemas sales and public, plus a table named "sales.orders" in public: pass one
    // raises both orders, pass two finds sales.orders twice and turns them into "sales"."orders"
    // and public.sales.orders, and pass three finds no pair.
    for (bool raised = true; raised;) {
        raised = false;
        QHash<QString, QList<DSDatabaseTableQuery *>> byName;
        for (const auto &table : tables)
            byName[table->table_name()].append(table.get());
        for (const QList<DSDatabaseTableQuery *> &same : std::as_const(byName)) {
            if (same.size() < 2)
                continue;
            for (DSDatabaseTableQuery *table : same) {
                // A table rises at most two levels, so the loop ends. One without a schema has
                // nothing to add and keeps its name.
                if (table->m_name_qualification == QuotedName || table->m_source_schema_name.isEmpty())
                    continue;
                table->m_name_qualification = NameQualification(table->m_name_qualification + 1);
                raised = true;
            }
        }
    }
}

qint64 DSDatabaseTableQuery::limited_count() const
{
    // With 40 rows, a limit of 100 gives 40 and a limit of 25 gives 25; zero or less counts as no
    // limit.
    if (m_apply_row_limit && m_row_limit > 0)
        return std::min(m_row_limit, m_unlimited_count);
    return m_unlimited_count;
}

DSPredicatePtr DSDatabaseTableQuery::default_predicate() const
{
    if (m_columns.isEmpty())
        return nullptr;
    const DSDatabaseColumnInfo &column = *m_columns.first();
    DSPredicateOperatorType op = DSPredicateOperatorType::EqualTo;
    DSPredicateValue value;
    switch (column.type()) {
    case 1:
        op = DSPredicateOperatorType::GreaterThan;
        value = DSPredicateValue::fromNumber(0.0);
        break;
    case 2:
        value = DSPredicateValue::fromBool(true);
        break;
    case 3:
        value = DSPredicateValue::fromNumber(1);
        break;
    case 4:
        value = DSPredicateValue::fromString(QString(""));
        break;
    case 5:
    case 6:
    case 7:
        value = DSPredicateValue::fromDate(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 -
                                           kDSUnixToAbsoluteTime);
        break;
    default:
        return nullptr;
    }
    // The left side is a constant holding the column's name as text.
    auto comparison = DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(column.name())), op,
        DSExpression::forConstantValue(value));
    return DSCompoundPredicate::andPredicate({comparison});
}
