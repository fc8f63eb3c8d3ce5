#include "import/DSDataImporterDBF.h"

#include "import/DSDBFCodePage.h"
#include "import/ds_boolean_column.h"
#include "import/ds_import_error.h"
#include "import/ds_import_log.h"
#include "import/ds_insert_data_column.h"
#include "model/DSDataTable.h"
#include "model/DSImporterInfo.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_parse.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/store/DSObjectPool.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// How a field's bytes are read. Visual FoxPro stores its integers,
// currencies, doubles and date-times in binary, little-endian.
enum FieldKind { NumberField, LogicalField, DateField, TextField, IntegerField, CurrencyField, DoubleField, DateTimeField };

struct DBFCloser
{
    void operator()(DBFInfo *handle) const { DBFClose(handle); }
};
using DBFFile = std::unique_ptr<DBFInfo, DBFCloser>;

FieldKind fieldKind(DBFFieldType type, char native, int width)
{
    if (native == 'I' && width == 4)
        return IntegerField;
    if (native == 'Y' && width == 8)
        return CurrencyField;
    if (native == 'T' && width == 8)
        return DateTimeField;
    // dBase's B is a memo's block number in ten digits, Visual FoxPro's a
    // double.
    if (native == 'B' && width == 8)
        return DoubleField;
    if (type == FTInteger || type == FTDouble)
        return NumberField;
    if (type == FTDate)
        return DateField;
    return type == FTLogical ? LogicalField : TextField;
}

// dBase writes an empty date as zeros or blanks; either is no date.
bool isEmptyDate(const char *field)
{
    for (; *field; ++field)
        if (*field != '0' && *field != ' ')
            return false;
    return true;
}

// Whether the header's fields lie inside its records, fill them exactly
// (the deletion flag and then each field), and the file holds every record
// the header counts, so no read goes past the data. A zeroed or overwritten
// field descriptor leaves its field with no length, so the fields no
// longer add up to the record and every later field would be misread.
bool layoutFits(const DBFInfo *handle, qint64 fileSize)
{
    qint64 fieldBytes = 1;
    for (int j = 0; j < handle->nFields; ++j) {
        if (handle->panFieldOffset[j] < 0 || handle->panFieldSize[j] < 0 ||
            handle->panFieldOffset[j] + handle->panFieldSize[j] > handle->nRecordLength)
            return false;
        fieldBytes += handle->panFieldSize[j];
    }
    return fieldBytes == handle->nRecordLength &&
           qint64(handle->nHeaderLength) + qint64(handle->nRecords) * handle->nRecordLength <= fileSize;
}

DSDataColumnKind columnKind(FieldKind kind)
{
    switch (kind) {
    case TextField:
    case DateField:
        return DSDataColumnKind::Text;
    case DateTimeField:
        return DSDataColumnKind::Time;
    default:
        return DSDataColumnKind::Numeric;
    }
}

// The Julian day number of 1970-01-01.
constexpr qint64 k_unixEpochJulianDay = 2440588;

// A binary field's value: a number, or a date-time as seconds since
// 2001-01-01 GMT; NaN for an empty one (blanks, or a date-time of day 0).
double binaryValue(FieldKind kind, const char *field)
{
    if (std::all_of(field, field + (kind == IntegerField ? 4 : 8), [](char c) { return c == ' '; }))
        return NAN;
    switch (kind) {
    case IntegerField:
        return qFromLittleEndian<qint32>(field);
    case CurrencyField:
        // Ten-thousandths, as the currency is stored.
        return double(qFromLittleEndian<qint64>(field)) / 10000;
    case DoubleField:
        return qFromLittleEndian<double>(field);
    case DateTimeField: {
        const qint32 day = qFromLittleEndian<qint32>(field);
        const qint32 milliseconds = qFromLittleEndian<qint32>(field + 4);
        if (day <= 0)
            return NAN;
        return double(day - k_unixEpochJulianDay) * 86400 + milliseconds / 1000.0 - kDSUnixToAbsoluteTime;
    }
    default:
        return NAN;
    }
}

bool appendBinaryValue(DSDataColumn *column, FieldKind kind, const char *field)
{
    const double value = binaryValue(kind, field);
    if (kind != DateTimeField)
        return static_cast<DSNumericDataColumn *>(column)->appendValue(value);
    // Visual FoxPro keeps date-times to the second.
    return static_cast<DSTimeDataColumn *>(column)->appendTimeValue(value, std::isnan(value) ? 0 : 1);
}

// The column name of field j: its own, or where the descriptor's name is
// blank (zeroed) its position ("Column 3"), with a warning naming the file.
QString fieldName(const char *name, int j, const QUrl &url, const DSDBFCodePage &codePage)
{
    const QString own = QString::fromUtf8(codePage.decode(name, std::strlen(name)));
    if (!own.trimmed().isEmpty())
        return own;
    const QString position = QStringLiteral("Column %1").arg(j + 1);
    qCWarning(ds_import_log, "%s: field %d has no name; it is named \u201c%s\u201d", qPrintable(url.fileName()), j + 1,
              qPrintable(position));
    return position;
}

} // namespace

DSDataImporterDBF::DSDataImporterDBF(const QList<QUrl> &urls) : DSDataImporter(urls)
{
}

DSImporterInfo DSDataImporterDBF::info()
{
    return {
        .className = QStringLiteral("DSDataImporterDBF"),
        .group = DSImportGroup::DatabaseFile,
        .fileTypes = {
            {.extension = "dbf", .typeIdentifier = "org.quillmoth.ostrel.dbf", .mimeType = "application/x-dbf"},
        },
        .make = &DSImporterInfo::makeImporter<DSDataImporterDBF>,
    };
}

bool DSDataImporterDBF::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    const qsizetype n = urls().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QUrl &url = urls()[i];
        const QString path = url.toLocalFile();
        DBFFile dbf(DBFOpen(QFile::encodeName(path).constData(), "rb"));
        if (!dbf)
            return ds_fail_import(error, ds_import_file_error(QStringLiteral("Failed to open DBF file"), url));
        const int fieldCount = DBFGetFieldCount(dbf.get());
        const int recordCount = DBFGetRecordCount(dbf.get());
        if (fieldCount == -1)
            return ds_fail_import(
                error, ds_import_file_error(QStringLiteral("Failed to read field count in DBF file"), url));
        if (recordCount == -1)
            return ds_fail_import(
                error, ds_import_file_error(QStringLiteral("Failed to read record count in DBF file"), url));
        if (!layoutFits(dbf.get(), QFileInfo(path).size()))
            return ds_fail_import(
                error, ds_import_file_error(QStringLiteral("The DBF file is damaged or incomplete"), url));

        auto *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        if (!table)
            return ds_fail_import(
                error, ds_make_error(1, QStringLiteral("The document has no tables to import into.")));
        table->setName(QFileInfo(url.fileName()).completeBaseName());
        table->setNum_records(recordCount);
        const DSDBFCodePage codePage(DBFGetCodePage(dbf.get()));
        if (!codePage.unknown().isEmpty())
            addAsyncNote(QStringLiteral("“%1” declares a code page this program does not know (%2); its texts were "
                                        "read as UTF-8 where they are, else as Windows-1252.")
                             .arg(url.fileName(), codePage.unknown()));

        QList<FieldKind> kinds;
        QList<DSDataColumn *> columns;
        for (int j = 0; j < fieldCount; ++j) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0;
            const DBFFieldType type = DBFGetFieldInfo(dbf.get(), j, name, &width, nullptr);
            const FieldKind kind = fieldKind(type, DBFGetNativeFieldType(dbf.get(), j), width);
            const auto [column, data] = ds_insert_data_column(pool, columnKind(kind));
            if (column && kind == LogicalField)
                ds_make_boolean_column(column);
            if (!column)
                return ds_fail_import(
                    error,
                    ds_make_error(1, QStringLiteral("The document has no columns of this kind to import into.")));
            column->setName(fieldName(name, j, url, codePage));
            column->setTable(table);
            column->setIndex(j);
            kinds.append(kind);
            columns.append(data);
        }

        bool appended = true;
        for (int r = 0; r < recordCount; ++r) {
            for (int j = 0; j < fieldCount; ++j) {
                if (columnKind(kinds[j]) != DSDataColumnKind::Text && kinds[j] != NumberField &&
                    kinds[j] != LogicalField) {
                    const char *record = DBFReadTuple(dbf.get(), r);
                    appended &= record ? appendBinaryValue(columns[j], kinds[j], record + dbf->panFieldOffset[j])
                                       : columns[j]->appendEmptyValue();
                    continue;
                }
                const char *field = DBFReadStringAttribute(dbf.get(), r, j);
                if (!field || (kinds[j] == DateField && isEmptyDate(field)))
                    appended &= columns[j]->appendEmptyValue();
                else if (kinds[j] == TextField || kinds[j] == DateField)
                    appended &= static_cast<DSTextDataColumn *>(columns[j])
                                    ->appendTextValue(codePage.decode(field, std::strlen(field)).constData());
                else
                    appended &= static_cast<DSNumericDataColumn *>(columns[j])
                                    ->appendValue(kinds[j] == LogicalField ? ds_logical_value(field)
                                                                           : ds_parse_number(field, "$,"));
            }
            if (r % 100 == 0)
                setAsyncProgress((double(r) / recordCount + i) / n);
        }
        if (!appended) {
            for (DSDataColumn *column : columns)
                column->teardown();
            return ds_fail_import(error, ds_make_error(1, QStringLiteral("Out of memory")));
        }
        if (!DSDataColumn::saveAfterImport(columns))
            return ds_fail_import(error, ds_make_error(1, QStringLiteral("Out of memory")));
        setAsyncProgress(double(i + 1) / n);
    }
    return true;
}
