#include "import/DSDataImporterRData.h"

#include "import/ds_imported_time.h"
#include "import/DSRSerialReader.h"
#include "import/ds_rdata_parse.h"
#include "model/DSDataTable.h"
#include "model/DSImporterInfo.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_compression.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/store/DSObjectPool.h"

#include <QCborMap>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// One object of the file as the library reports it: its table, made at
// its first column (an object without one, such as an empty data frame or
// a list, makes none), and its shape when it is a matrix or an array.
struct RObject
{
    QString name;
    DSDataTable *table = nullptr; // owned by the pool
    // R's random seed is no data.
    bool skipped = false;
    QList<qint64> dims;
    // The names of the second dimension (a matrix's columns), a null string
    // where there is none; and how many dimension names came so far.
    QStringList columnNames;
    qint64 dimNamesSeen = 0;
};

// The per-file state the callbacks share.
struct ds_rdata_ctx_s
{
    QList<DSDataTable *> tables;   // owned by the pool
    DSObjectPool *pool = nullptr;
    std::vector<RObject> objects;
    // The table that takes the columns now: the last object's, once made.
    DSDataTable *table = nullptr;
    QCborMap pendingLabels;
    DSColumn *column = nullptr;
    DSDataImporterRData *importer = nullptr;
    QString defaultName;
    // Whether the file is an .rds, which holds one object.
    bool singleObject = false;
    // What was left out, one line each for the import's notes.
    QStringList skipped;
    // Set when a callback stopped the parse for a fault of the file or of
    // memory, not for an abort.
    bool failed = false;
};

int rdata_handle_table(const char *name, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    RObject object;
    object.name = name ? QString::fromUtf8(name) : ctx->defaultName;
    object.skipped = object.name == QLatin1String(".Random.seed");
    ctx->objects.push_back(object);
    ctx->column = nullptr;
    ctx->pendingLabels = {};
    ctx->table = nullptr;
    return 0;
}

// The current object's table, made at its first column; null for no
// object or one skipped, and when it cannot be made (ctx->failed).
DSDataTable *currentTable(ds_rdata_ctx_s *ctx)
{
    if (ctx->objects.empty() || ctx->objects.back().skipped)
        return nullptr;
    RObject &object = ctx->objects.back();
    if (!object.table) {
        object.table = ctx->pool->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        if (!object.table) {
            ctx->failed = true;
            return nullptr;
        }
        object.table->setName(object.name);
        ctx->tables.append(object.table);
        ctx->table = object.table;
    }
    return object.table;
}

// A day start in GMT, as R writes a date-time at midnight.
bool isDayStart(double unixSeconds)
{
    return std::fmod(unixSeconds, 86400.0) == 0;
}

DSColumn *makeTimeColumn(ds_rdata_ctx_s *ctx, const double *seconds, int64_t count)
{
    auto *column = ctx->pool->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    if (!column)
        return nullptr;
    // A missing value tells nothing of the column's precision.
    bool days = true;
    for (int64_t i = 0; i < count && days; ++i)
        days = std::isnan(seconds[i]) || isDayStart(seconds[i]);
    const double interval = days ? 86400 : 1;
    for (int64_t i = 0; i < count; ++i) {
        const double t = seconds[i] - kDSUnixToAbsoluteTime;
        const bool missing = !std::isfinite(t) || std::fabs(t) > kDSMaxImportedTime;
        if (!column->appendTimeValue(missing ? double(NAN) : t, missing ? 0 : interval))
            return nullptr;
    }
    return column->save() ? column : nullptr;
}

// R keeps infinities, so the values are stored as they are rather than
// appended (which reads an infinity as missing).
DSColumn *makeNumericColumn(ds_rdata_ctx_s *ctx, int32_t type, const void *values, int64_t count)
{
    auto *column = ctx->pool->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    if (!column)
        return nullptr;
    QByteArray doubles;
    doubles.resize(qsizetype(count) * qsizetype(sizeof(double)));
    auto *x = reinterpret_cast<double *>(doubles.data());
    for (int64_t i = 0; i < count; ++i) {
        if (type == 3) {
            const int32_t n = static_cast<const int32_t *>(values)[i];
            x[i] = n == std::numeric_limits<int32_t>::min() ? std::nan("") : double(n);
        } else {
            x[i] = static_cast<const double *>(values)[i];
        }
    }
    if (count == 0) {
        column->setValues(QByteArray(""));
        return column;
    }
    std::optional<QByteArray> deflated = zlibDeflate(doubles);
    if (!deflated)
        return nullptr;
    column->setValues(*deflated);
    return column;
}

int rdata_handle_column(const char *name, int32_t type, bool date, const void *values, int64_t count, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    const QCborMap labels = std::exchange(ctx->pendingLabels, {});
    if (!currentTable(ctx))
        return ctx->failed ? 1 : 0;
    if (count < 0) {
        ctx->failed = true;
        return 1;
    }
    if (ctx->table->num_records() == 0) {
        ctx->table->setNum_records(count);
    } else if (ctx->table->num_records() != count) {
        ctx->failed = true;
        return 1;
    }
    DSColumn *column = nullptr;
    if (type == 0)
        column = ctx->pool->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
    else if (type == 5 && date)
        column = makeTimeColumn(ctx, static_cast<const double *>(values), count);
    else if (type == 5 || type == 3)
        column = makeNumericColumn(ctx, type, values, count);
    else
        return 0;
    if (!column) {
        ctx->failed = true;
        return 1;
    }
    column->setName(name ? QString::fromUtf8(name) : ctx->defaultName);
    column->setIndex(ctx->table->columns().size());
    column->setTable(ctx->table);
    column->setTreat_as_categories(!labels.isEmpty());
    if (!labels.isEmpty())
        column->setCategory_labels(labels);
    ctx->column = column;
    return 0;
}

int rdata_handle_column_name(const char *name, int32_t position, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    // A matrix's are the names of its dimensions ("rows", "cols"), not of
    // its columns.
    if (!ctx->objects.empty() && !ctx->objects.back().dims.isEmpty())
        return 0;
    if (ctx->table && name)
        if (DSColumn *column = ctx->table->columnAtIndex(position))
            column->setName(QString::fromUtf8(name));
    return 0;
}

int rdata_handle_text_value(const char *text, int32_t, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    if (auto *column = dynamic_cast<DSTextDataColumn *>(ctx->column))
        if (!column->appendTextValue(text ? text : "")) {
            ctx->failed = true;
            return 1;
        }
    return 0;
}

int rdata_handle_value_label(const char *label, int32_t position, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    ctx->pendingLabels.insert(QCborValue(double(position) + 1), QString::fromUtf8(label ? label : ""));
    return 0;
}

int rdata_handle_dims(const int32_t *dims, int64_t count, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    // The first dimensions an object reports are its own.
    if (ctx->objects.empty() || !ctx->objects.back().dims.isEmpty())
        return 0;
    RObject &object = ctx->objects.back();
    for (int64_t i = 0; i < count; ++i)
        object.dims.append(dims[i]);
    return 0;
}

int rdata_handle_dim_name(const char *name, int32_t, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    if (ctx->objects.empty())
        return 0;
    // The names come a dimension after another, as many as it is long: a
    // matrix's rows first, then its columns.
    RObject &object = ctx->objects.back();
    const qint64 k = object.dimNamesSeen++;
    if (object.dims.size() != 2 || k < object.dims[0] || k >= object.dims[0] + object.dims[1])
        return 0;
    // The list grows with the names the file holds, not with what its
    // dimensions claim.
    const qsizetype j = qsizetype(k - object.dims[0]);
    if (object.columnNames.size() <= j)
        object.columnNames.resize(j + 1);
    object.columnNames[j] = name ? QString::fromUtf8(name) : QString();
    return 0;
}

int rdata_handle_skipped(const char *column, const char *what, void *context)
{
    auto *ctx = static_cast<ds_rdata_ctx_s *>(context);
    if (ctx->importer->asyncAbort())
        return 1;
    if (ctx->objects.empty() || ctx->objects.back().skipped)
        return 0;
    const QString object = ctx->objects.back().name;
    const QString kind = QString::fromUtf8(what);
    if (column)
        ctx->skipped << QStringLiteral("column “%1” of “%2”, %3, was not imported.")
                            .arg(QString::fromUtf8(column), object, kind);
    else
        ctx->skipped << QStringLiteral("“%1”, %2, is not a table and was not imported.").arg(object, kind);
    return 0;
}

constexpr ds_rdata_callbacks_s k_callbacks{
    rdata_handle_table,       rdata_handle_column, rdata_handle_column_name, rdata_handle_text_value,
    rdata_handle_value_label, rdata_handle_dims,   rdata_handle_dim_name,    rdata_handle_skipped};

// Stores every text column of the file's tables.
bool saveTextColumns(const QList<DSDataTable *> &tables)
{
    for (DSDataTable *table : tables)
        for (DSColumn *column : table->columns())
            if (auto *text = dynamic_cast<DSTextDataColumn *>(column); text && !text->save())
                return false;
    return true;
}

// The values of rows [from, from + count) of the column, in a new column of
// the same kind, labels and treatment; null when it cannot be made.
DSColumn *sliceOf(ds_rdata_ctx_s *ctx, DSColumn *column, qint64 from, qint64 count)
{
    DSColumn *slice = nullptr;
    if (auto *numbers = ds_object_cast<DSNumericDataColumn>(column)) {
        const double *values = nullptr;
        if (numbers->getValues(&values) < from + count)
            return nullptr;
        slice = makeNumericColumn(ctx, 5, values + from, count);
    } else if (auto *times = ds_object_cast<DSTimeDataColumn>(column)) {
        const double *values = nullptr, *lengths = nullptr;
        auto *made = ctx->pool->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        if (!made || times->getTimeValues(&values, &lengths) < from + count)
            return nullptr;
        for (qint64 i = from; i < from + count; ++i)
            if (!made->appendTimeValue(values[i], lengths[i]))
                return nullptr;
        slice = made->save() ? made : nullptr;
    } else if (auto *texts = ds_object_cast<DSTextDataColumn>(column)) {
        const char *const *values = nullptr;
        auto *made = ctx->pool->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        if (!made || texts->getTextValues(&values) < from + count)
            return nullptr;
        for (qint64 i = from; i < from + count; ++i)
            if (!made->appendTextValue(values[i] ? values[i] : ""))
                return nullptr;
        slice = made->save() ? made : nullptr;
    }
    if (slice) {
        slice->setTreat_as_categories(column->treat_as_categories());
        slice->setCategory_labels(column->category_labels());
    }
    return slice;
}

// The most columns of a matrix without rows: its columns carry nothing but
// their names, and a file that claims more would make them out of nothing.
constexpr qint64 k_maxEmptyMatrixColumns = 10000;

// A matrix, which the library reports as one column of its values column by
// column, becomes a table of its columns as R's as.data.frame makes it:
// named by the matrix's column names, else V1, V2, ... False when a column
// cannot be made, or an empty matrix claims too many.
bool splitMatrix(ds_rdata_ctx_s *ctx, const RObject &object)
{
    DSDataTable *table = object.table;
    const qint64 rows = object.dims[0], columns = object.dims[1];
    DSColumn *whole = table->columnAtIndex(0);
    if (table->columns().size() != 1 || !whole || rows < 0 || columns < 0 || rows * columns != table->num_records())
        return true;
    if (rows == 0 && columns > k_maxEmptyMatrixColumns)
        return false;
    QList<DSColumn *> made;
    for (qint64 j = 0; j < columns; ++j) {
        DSColumn *column = sliceOf(ctx, whole, j * rows, rows);
        if (!column)
            return false;
        const QString name = object.columnNames.value(qsizetype(j));
        column->setName(name.isEmpty() ? QStringLiteral("V%1").arg(j + 1) : name);
        made.append(column);
    }
    table->removeColumnFromIndex(0);
    whole->setTable(nullptr);
    table->setNum_records(rows);
    for (qsizetype j = 0; j < made.size(); ++j) {
        made[j]->setIndex(j);
        made[j]->setTable(table);
    }
    return true;
}

// The dimensions as R prints an array's: "2 × 3 × 4".
QString dimensionsText(const QList<qint64> &dims)
{
    QStringList parts;
    for (const qint64 dim : dims)
        parts << QString::number(dim);
    return parts.join(QStringLiteral(" × "));
}

} // namespace

DSDataImporterRData::DSDataImporterRData(const QList<QUrl> &urls)
    : DSDataImporter(urls), m_maxInflatedBytes(ds_rdata_default_max_bytes())
{
}

DSImporterInfo DSDataImporterRData::info()
{
    return {
        .className = QStringLiteral("DSDataImporterRData"),
        .group = DSImportGroup::R,
        .fileTypes = {
            {.extension = "rdata",
             .typeIdentifier = "org.quillmoth.ostrel.rdata",
             .mimeType = "application/x-r-data",
             .otherSpelling = "RData"},
            {.extension = "rda", .typeIdentifier = "org.quillmoth.ostrel.rdata", .mimeType = "application/x-r-data"},
            {.extension = "rds", .typeIdentifier = "org.quillmoth.ostrel.rds", .mimeType = "application/x-r-rds"},
        },
        .make = &DSImporterInfo::makeImporter<DSDataImporterRData>,
    };
}

bool DSDataImporterRData::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    for (const QUrl &url : urls()) {
        const QString fileName = url.fileName();
        const auto failWith = [&](const QString &text) {
            if (error)
                *error = ds_make_error(1, text);
            return false;
        };
        const auto fail = [&](const QString &message) { return failWith(message.arg(fileName)); };
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Error opening the RData file: %1"));
        QByteArray bytes = file.readAll();
        if (bytes.size() < 2)
            return fail(QStringLiteral("Error reading from the RData file: %1"));
        ds_rdata_ctx_s ctx;
        ctx.pool = &pool;
        ctx.importer = this;
        ctx.defaultName = QFileInfo(fileName).completeBaseName();
        ctx.singleObject = QFileInfo(fileName).suffix().compare(QLatin1String("rds"), Qt::CaseInsensitive) == 0;
        int result = parse_rfile(std::move(bytes), m_maxInflatedBytes, &ctx, k_callbacks);
        if (result == 0 && (ctx.failed || !saveTextColumns(ctx.tables))) {
            ctx.failed = true;
            result = ds_rdata_stopped;
        }
        if (result != 0)
            return asyncAbort() && !ctx.failed ? false : fail(QStringLiteral("Error parsing the RData file: %1"));
        for (const RObject &object : ctx.objects) {
            if (!object.table || object.dims.size() < 2)
                continue;
            if (object.dims.size() > 2) {
                const QString array = dimensionsText(object.dims);
                const QString what = ctx.singleObject ? QStringLiteral("a %1 array").arg(array)
                                                      : QStringLiteral("“%1”, a %2 array").arg(object.name, array);
                return failWith(
                    QStringLiteral("“%1” holds %2, which cannot be imported as a table.").arg(fileName, what));
            }
            if (!splitMatrix(&ctx, object))
                return fail(QStringLiteral("Error parsing the RData file: %1"));
        }
        // An empty data frame, a list or a function is no table.
        if (ctx.tables.isEmpty())
            return fail(QStringLiteral("“%1” holds no data."));
        for (const QString &what : std::as_const(ctx.skipped))
            addAsyncNote(QStringLiteral("“%1”: %2").arg(fileName, what));
    }
    return true;
}
