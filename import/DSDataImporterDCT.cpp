#include "import/DSDataImporterDCT.h"

#include "import/dictionary/dct_read_data.h"
#include "import/ds_import_notes.h"
#include "import/ds_whole_numbers.h"
#include "model/DSDataTable.h"
#include "model/DSImporterInfo.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/util/ds_parse.h"
#include "platform/store/DSObjectPool.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

// What the reader hands back to dct_import_cell for one file.
struct ds_dct_ctx_s
{
    QList<DSColumn *> columns;            // in entry order, owned by the pool
    // The same columns by kind, so that a cell needs no cast: one of the
    // two is set for each entry.
    QList<DSNumericDataColumn *> numeric;
    QList<DSTextDataColumn *> text;
    // The values each entry declares missing (null for none), and those of
    // them its column holds.
    QList<const QList<ds_missing_value_s> *> missing;
    QList<std::set<double>> held;
    // Per entry, whether its numbers are read as their digits (text), for
    // a whole number no double holds (ds_whole_numbers.h), and how many
    // such numbers it holds. The first reading marks each number entry
    // that meets one (`beyondMet`) and from the first on only looks for
    // more (`scanning`): the reading again reads them all as digits.
    std::vector<bool> digits;
    QList<qint64> beyond;
    std::vector<bool> beyondMet;
    bool scanning = false;
    const ds_stata_dct_s *dct = nullptr;
    qint32 rows = 0;
    quint64 bytes = 0;
    quint64 size = ~quint64(0);           // all bits set when unknown
    DSDataImporterDCT *importer = nullptr;
    double progressStart = 0;
    double progressEnd = 1;
};

// A number in a field whose decimal separator is ',': periods and blanks
// group digits, the comma is the decimal point. Rewrites the field in place.
double parseCommaDecimal(char *text, uint64_t length)
{
    if (length >= 200)
        return NAN;
    char *out = text;
    for (const char *in = text; *in; ++in) {
        if (*in == '.' || *in == ' ')
            continue;
        *out++ = *in == ',' ? '.' : *in;
    }
    *out = 0;
    return ds_parse_number(text, nullptr);
}

// A number in a field with implied decimal places: written without a
// period, its last `decimals` digits are the fraction ("8657336" with two
// is 86573.36); one written with a period or an exponent stands as written.
double parseImpliedDecimals(const char *text, int32_t decimals)
{
    const double x = ds_parse_number(text, ", ");
    if (decimals <= 0 || std::strpbrk(text, ".eE"))
        return x;
    // Dividing by the exact power of ten rounds once, to the nearest double.
    return x / std::pow(10.0, double(decimals));
}

// The number of an entry's field, by its decimal separator and implied
// decimals; NaN for none. May rewrite the field in place.
double numberOfField(const ds_stata_dct_entry_s &entry, char *text, uint64_t length)
{
    return entry.decimal_char == ',' ? parseCommaDecimal(text, length) : parseImpliedDecimals(text, entry.decimals);
}

// Cuts trailing blanks (' ' only) in place.
void cutTrailingBlanks(char *text, uint64_t length)
{
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = 0;
}

// Cuts blanks (' ' only) at both ends, in place: the start of what is left.
char *cutBlanks(char *text, uint64_t length)
{
    cutTrailingBlanks(text, length);
    while (*text == ' ')
        ++text;
    return text;
}

// Whether a number entry's field is a whole number no double holds. A
// field of implied decimals holds no whole numbers.
bool fieldBeyondDouble(const ds_stata_dct_entry_s &entry, const char *text, uint64_t length)
{
    return entry.decimals <= 0 && ds_whole_text_beyond_double(text, length);
}

// The importer's cell callback: appends the cell to column k, counts a row
// at each observation's first entry and publishes progress once a percent.
int dct_import_cell(uint64_t, int32_t k, char *text, uint64_t length, void *context)
{
    auto *ctx = static_cast<ds_dct_ctx_s *>(context);
    if (k == 0 && ctx->importer->asyncAbort())
        return 1;
    const double size = double(ctx->size);
    const double before = double(ctx->bytes) * 100 / size;
    ctx->bytes += length;
    const double after = double(ctx->bytes) * 100 / size;
    if (k == 0)
        ++ctx->rows;
    bool appended;
    const QList<ds_missing_value_s> *missing = ctx->missing[k];
    const ds_stata_dct_entry_s &entry = ctx->dct->entries[k];
    if (ctx->scanning) {
        if (ctx->numeric[k] && fieldBeyondDouble(entry, text, length))
            ctx->beyondMet[size_t(k)] = true;
        appended = true;
    } else if (ctx->digits[size_t(k)]) {
        // Each field's digits as the file writes them; a field that is no
        // number missing, as it is in a number column.
        ctx->beyond[k] += fieldBeyondDouble(entry, text, length) ? 1 : 0;
        const char *digits = cutBlanks(text, length);
        std::string number = digits;
        appended = ctx->text[k]->appendTextValue(
            std::isnan(numberOfField(entry, number.data(), number.size())) ? "" : digits);
    } else if (ctx->numeric[k] && fieldBeyondDouble(entry, text, length)) {
        // The rest of the first reading only looks for more such entries;
        // its columns go when it ends.
        ctx->beyondMet[size_t(k)] = ctx->scanning = true;
        appended = true;
    } else if (DSNumericDataColumn *numeric = ctx->numeric[k]) {
        double x = numberOfField(entry, text, length);
        if (missing && ds_is_declared_missing(*missing, x))
            ctx->held[k].insert(x);
        appended = numeric->appendValue(x);
    } else {
        cutTrailingBlanks(text, length);
        appended = ctx->text[k]->appendTextValue(text);
    }
    if (!appended)
        return 1;
    // A file read again goes on from where the reading before left it.
    if (const double p = ctx->progressStart + (ctx->progressEnd - ctx->progressStart) * double(ctx->bytes) / size;
        ctx->bytes != 0 && std::floor(before) != std::floor(after) && p > ctx->importer->asyncProgress())
        ctx->importer->setAsyncProgress(p);
    return 0;
}

QString trimmedLabel(const char *label)
{
    return QString::fromUtf8(label).trimmed();
}

// The table's columns, one per entry of the importer's dictionary in
// order, into ctx: text for string entries and for those ctx reads as
// digits, numeric for the others.
void makeColumns(DSObjectPool &pool, DSDataTable *table, const DSDataImporterDCT &importer, ds_dct_ctx_s *ctx)
{
    const ds_stata_dct_s *dct = importer.dct();
    for (int32_t k = 0; k < dct->num_entries; ++k) {
        const ds_stata_dct_entry_s &entry = dct->entries[k];
        const bool text = entry.type == 1 || ctx->digits[size_t(k)];
        auto *texts = text ? pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn")) : nullptr;
        auto *numbers = text ? nullptr : pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        DSColumn *column = texts ? static_cast<DSColumn *>(texts) : numbers;
        ctx->text.append(texts);
        ctx->numeric.append(numbers);
        const QString name = QString::fromUtf8(entry.name);
        // The values declared missing and the value labels are numbers',
        // which an entry read as digits does not hold.
        const bool numbered = !ctx->digits[size_t(k)];
        const ds_missing_values &declared = importer.missing_values();
        const auto missing = declared.constFind(name);
        ctx->missing.append(numbered && missing != declared.cend() && !missing->isEmpty() ? &*missing : nullptr);
        ctx->held.append(std::set<double>());
        ctx->beyond.append(0);
        column->setName(name);
        const ds_value_labels &labelled = importer.value_labels();
        if (const auto labels = labelled.constFind(name); numbered && labels != labelled.cend() && !labels->isEmpty()) {
            column->setCategory_labels(ds_category_labels(*labels));
            column->setTreat_as_categories(true);
        }
        if (entry.label[0])
            column->setTitle(trimmedLabel(entry.label));
        column->setIndex(k);
        column->setTable(table);
        ctx->columns.append(column);
    }
}

} // namespace

DSDataImporterDCT::DSDataImporterDCT(const QList<QUrl> &urls) : DSDataImporter(urls)
{
}

DSImporterInfo DSDataImporterDCT::info()
{
    return {.className = QStringLiteral("DSDataImporterDCT"),
            .make = &DSImporterInfo::makeImporter<DSDataImporterDCT>};
}

DSDataImporterDCT::~DSDataImporterDCT()
{
    dct_dictionary_free(m_dct);
}

void DSDataImporterDCT::setDct(ds_stata_dct_s *dct)
{
    if (dct != m_dct)
        dct_dictionary_free(m_dct);
    m_dct = dct;
}

bool DSDataImporterDCT::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    if (!m_dct) {
        if (error)
            *error = ds_make_error(1, QStringLiteral("The data dictionary is missing."));
        return false;
    }
    const qsizetype n = urls().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString path = urls()[i].toLocalFile();
        const QFileInfo info(path);
        auto *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        if (!table) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("The document has no tables to import into."));
            return false;
        }
        ds_dct_ctx_s ctx;
        std::vector<bool> digits(size_t(m_dct->num_entries), false);
        int result;
        // The first reading finds every number entry that holds a whole
        // number no double holds; where it found any, the file is read once
        // more, into the same table, with them read as their digits.
        for (;;) {
            ctx = ds_dct_ctx_s();
            ctx.digits = digits;
            ctx.beyondMet.assign(digits.size(), false);
            ctx.dct = m_dct;
            ctx.importer = this;
            ctx.progressStart = double(i) / n;
            ctx.progressEnd = double(i + 1) / n;
            if (info.exists())
                ctx.size = quint64(info.size());
            makeColumns(pool, table, *this, &ctx);
            result = dct_read_data(QFile::encodeName(path).constData(), m_dct, &ctx, dct_import_cell);
            if (result != DCT_READ_OK || !ctx.scanning)
                break;
            for (DSColumn *column : ctx.columns) {
                column->setTable(nullptr);
                dynamic_cast<DSDataColumn *>(column)->discardAppended();
            }
            // The first reading found them all: the reading again finds
            // no other.
            Q_ASSERT(std::find(digits.begin(), digits.end(), true) == digits.end());
            for (size_t k = 0; k < digits.size(); ++k)
                digits[k] = digits[k] || ctx.beyondMet[k];
        }
        if (result != DCT_READ_OK) {
            if (result != DCT_READ_STOPPED && error)
                *error = ds_make_error(1, QStringLiteral("Error parsing file: %1").arg(info.fileName()));
            else if (result == DCT_READ_STOPPED && !asyncAbort() && error)
                *error = ds_make_error(1, QStringLiteral("Out of memory"));
            return false;
        }
        table->setNum_records(ctx.rows);
        table->setName(info.completeBaseName());
        QList<DSDataColumn *> columns;
        for (DSColumn *column : ctx.columns)
            columns.append(dynamic_cast<DSDataColumn *>(column));
        if (!DSDataColumn::saveAfterImport(columns)) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("Out of memory"));
            return false;
        }
        for (qsizetype k = 0; k < ctx.columns.size(); ++k) {
            if (ctx.missing[k])
                ds_keep_declared_missing(ctx.columns[k], *ctx.missing[k], ctx.held[k]);
            if (ctx.beyond[k] > 0)
                addAsyncNote(ds_digits_kept_note(
                    QStringLiteral("“%1”, variable “%2”").arg(info.fileName(), ctx.columns[k]->name()),
                    QStringLiteral("whole numbers"), ctx.beyond[k]));
        }
    }
    return true;
}
