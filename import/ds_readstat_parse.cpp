#include "import/ds_readstat_parse.h"

#include "import/ds_import_log.h"
#include "import/ds_buffered_file.h"
#include "import/ds_memory_file.h"
#include "import/ds_sas7bdat_rows.h"

#include <readstat.h>

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// What the library's handlers forward to.
struct Forward
{
    void *context;
    const ds_readstat_callbacks_s *callbacks;
    // Stata label-set names come straight from the file's fixed-width
    // entries, without a terminating NUL when a name fills its entry: at
    // most this many bytes are read of one (known once the header is).
    size_t labelSetLength = SIZE_MAX;
    bool stata = false;
};

// The width of a label-set name entry in a Stata file of the format.
size_t stataLabelSetWidth(int format)
{
    return format < 110 ? 9 : format < 118 ? 33 : 129;
}

// A value's bytes and our type code; none for a value the file calls
// missing.
struct Cell
{
    union {
        int8_t i8;
        int16_t i16;
        int32_t i32;
        float f;
        double d;
    } number{};
    const void *pointer = nullptr;
    int32_t type = -1;
};

int32_t typeCode(readstat_type_t type)
{
    switch (type) {
    case READSTAT_TYPE_STRING:
    case READSTAT_TYPE_STRING_REF:
        return 0;
    case READSTAT_TYPE_INT8:
        return 1;
    case READSTAT_TYPE_INT16:
        return 2;
    case READSTAT_TYPE_INT32:
        return 3;
    case READSTAT_TYPE_FLOAT:
        return 4;
    case READSTAT_TYPE_DOUBLE:
        return 5;
    }
    return -1;
}

Cell cellOf(readstat_value_t value, bool missing)
{
    Cell cell;
    cell.type = typeCode(readstat_value_type(value));
    if (missing)
        return cell;
    switch (cell.type) {
    case 0:
        cell.pointer = readstat_string_value(value);
        return cell;
    case 1:
        cell.number.i8 = readstat_int8_value(value);
        break;
    case 2:
        cell.number.i16 = readstat_int16_value(value);
        break;
    case 3:
        cell.number.i32 = readstat_int32_value(value);
        break;
    case 4:
        cell.number.f = readstat_float_value(value);
        break;
    case 5:
        cell.number.d = readstat_double_value(value);
        break;
    default:
        return cell;
    }
    cell.pointer = &cell.number;
    return cell;
}

int handlerResult(int stop)
{
    return stop ? READSTAT_HANDLER_ABORT : READSTAT_HANDLER_OK;
}

int onMetadata(readstat_metadata_t *metadata, void *data)
{
    auto *forward = static_cast<Forward *>(data);
    if (forward->stata)
        forward->labelSetLength = stataLabelSetWidth(readstat_get_file_format_version(metadata));
    return handlerResult(forward->callbacks->info(readstat_get_row_count(metadata),
                                                  readstat_get_var_count(metadata), forward->context));
}

// Whether the value holds none of its own: a system-missing or tagged
// missing value, not one the file declares missing.
bool holdsNoValue(readstat_value_t value)
{
    return readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value);
}

// Reports the values and ranges the file declares missing for the variable.
int reportMissingValues(const Forward &forward, int index, readstat_variable_t *variable)
{
    if (!forward.callbacks->missing_value)
        return 0;
    for (int i = 0; i < readstat_variable_get_missing_ranges_count(variable); ++i) {
        const readstat_value_t low = readstat_variable_get_missing_range_lo(variable, i);
        const readstat_value_t high = readstat_variable_get_missing_range_hi(variable, i);
        if (holdsNoValue(low) || holdsNoValue(high))
            continue;
        int stop;
        if (typeCode(readstat_value_type(low)) == 0) {
            const char *text = readstat_string_value(low);
            stop = text ? forward.callbacks->missing_value(index, 0, text, nullptr, forward.context) : 0;
        } else {
            const double from = readstat_double_value(low);
            const double to = readstat_double_value(high);
            stop = forward.callbacks->missing_value(index, 5, &from, &to, forward.context);
        }
        if (stop)
            return stop;
    }
    return 0;
}

int onVariable(int index, readstat_variable_t *variable, const char *labelSet, void *data)
{
    auto *forward = static_cast<Forward *>(data);
    const std::string set = labelSet ? std::string(labelSet, strnlen(labelSet, forward->labelSetLength)) : std::string();
    const int stop = forward->callbacks->variable(index, readstat_variable_get_name(variable),
                                                  readstat_variable_get_format(variable),
                                                  readstat_variable_get_label(variable), labelSet ? set.c_str() : nullptr,
                                                  typeCode(readstat_variable_get_type(variable)), forward->context);
    return handlerResult(stop ? stop : reportMissingValues(*forward, index, variable));
}

int onValue(int observation, readstat_variable_t *variable, readstat_value_t value, void *data)
{
    auto *forward = static_cast<Forward *>(data);
    const Cell cell = cellOf(value, holdsNoValue(value));
    return handlerResult(forward->callbacks->value(observation, readstat_variable_get_index(variable), cell.pointer,
                                                   cell.type, forward->context));
}

int onValueLabel(const char *labelSet, readstat_value_t value, const char *label, void *data)
{
    auto *forward = static_cast<Forward *>(data);
    const Cell cell = cellOf(value, holdsNoValue(value));
    if (!cell.pointer)
        return READSTAT_HANDLER_OK;
    return handlerResult(forward->callbacks->value_label(labelSet, cell.pointer, cell.type, label, forward->context));
}

void onError(const char *message, void *data)
{
    ds_import_log_library_message("ReadStat", message);
    const auto *forward = static_cast<Forward *>(data);
    if (forward && forward->callbacks->error && message)
        forward->callbacks->error(message, forward->context);
}

struct ParserFree
{
    void operator()(readstat_parser_t *parser) const { readstat_parser_free(parser); }
};

int openMemory(const char *, void *)
{
    return 0;
}

int closeMemory(void *)
{
    return 0;
}

readstat_off_t seekMemory(readstat_off_t offset, readstat_io_flags_t whence, void *io)
{
    return ds_memory_file_seek(static_cast<ds_memory_file_s *>(io), offset, int(whence));
}

ssize_t readMemory(void *buffer, size_t n, void *io)
{
    return ds_memory_file_read(static_cast<ds_memory_file_s *>(io), buffer, n);
}

readstat_error_t updateMemory(long, readstat_progress_handler, void *, void *)
{
    return READSTAT_OK;
}

int openBuffered(const char *path, void *io)
{
    return ds_buffered_file_open(static_cast<ds_buffered_file_s *>(io), path);
}

int closeBuffered(void *io)
{
    return ds_buffered_file_close(static_cast<ds_buffered_file_s *>(io));
}

readstat_off_t seekBuffered(readstat_off_t offset, readstat_io_flags_t whence, void *io)
{
    return ds_buffered_file_seek(static_cast<ds_buffered_file_s *>(io), offset, int(whence));
}

ssize_t readBuffered(void *buffer, size_t n, void *io)
{
    return ds_buffered_file_read(static_cast<ds_buffered_file_s *>(io), buffer, n);
}

// The library reads the file through io and these handlers, reporting no
// progress of its own.
void setIO(readstat_parser_t *parser, void *io, readstat_open_handler open, readstat_close_handler close,
           readstat_seek_handler seek, readstat_read_handler read)
{
    readstat_set_open_handler(parser, open);
    readstat_set_close_handler(parser, close);
    readstat_set_seek_handler(parser, seek);
    readstat_set_read_handler(parser, read);
    readstat_set_update_handler(parser, updateMemory);
    readstat_set_io_ctx(parser, io);
}

// A portable file's character table gives every unused position a byte of
// the writer's choosing, PSPP the digit 0. The library lets the last
// position of a byte decide its meaning, so those repeats would make every
// 0 in the file unreadable: each repeat after the first meaningful position
// (64, the digits) becomes a byte the file does not use. The table follows
// the 200-byte header, in lines of 80 bytes whose ends are not part of it.
void mendPortableCharacterTable(QByteArray *bytes)
{
    constexpr qint64 k_tableStart = 200, k_tableSize = 256, k_lineLength = 80, k_firstMeaningful = 64;
    std::array<qint64, k_tableSize> offsetOf;
    offsetOf.fill(-1);
    qint64 logical = 0, column = 0;
    for (qint64 o = 0; o < bytes->size() && logical < k_tableStart + k_tableSize; ++o) {
        const char b = (*bytes)[o];
        if (b == '\r')
            continue;
        if (b == '\n') {
            logical += k_lineLength - column;
            column = 0;
            continue;
        }
        if (logical >= k_tableStart)
            offsetOf[size_t(logical - k_tableStart)] = o;
        ++logical, ++column;
    }
    std::array<bool, 256> used{};
    for (const char b : *bytes)
        used[static_cast<unsigned char>(b)] = true;
    int spare = 1;
    while (spare < 256 && used[size_t(spare)])
        ++spare;
    if (spare == 256)
        return;
    std::array<bool, 256> seen{};
    for (size_t i = k_firstMeaningful; i < k_tableSize; ++i) {
        if (offsetOf[i] < 0)
            continue;
        const auto b = static_cast<unsigned char>((*bytes)[offsetOf[i]]);
        if (seen[b])
            (*bytes)[offsetOf[i]] = char(spare);
        seen[b] = true;
    }
}

using Reader = readstat_error_t (*)(readstat_parser_t *, const char *, void *);

int parseWith(Reader read, bool labels, const char *path, void *context, const ds_readstat_callbacks_s &callbacks,
              long rowLimit = 0)
{
    std::unique_ptr<readstat_parser_t, ParserFree> parser(readstat_parser_init());
    if (!parser)
        return READSTAT_ERROR_MALLOC;
    ds_memory_file_s memory;
    ds_buffered_file_s buffered;
    if (read == readstat_parse_por) {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly))
            return READSTAT_ERROR_OPEN;
        memory.bytes = file.readAll();
        mendPortableCharacterTable(&memory.bytes);
        setIO(parser.get(), &memory, openMemory, closeMemory, seekMemory, readMemory);
    } else {
        // The library reads a row at a time.
        setIO(parser.get(), &buffered, openBuffered, closeBuffered, seekBuffered, readBuffered);
    }
    if (read == readstat_parse_dta) {
        // Files before Stata 14 name no encoding: R and others write UTF-8
        // into them, Stata itself Latin-1 or Windows-1252, a Chinese Stata
        // GB18030. Those since name UTF-8, but a file whose texts were never
        // translated holds them as they were. The library, told one, refuses
        // the file at the first text of another, so the bytes are passed
        // through as they are (Latin-1 to Latin-1 is the identity) and the
        // importer reads them (ds_stata_text_sample).
        readstat_set_file_character_encoding(parser.get(), "ISO-8859-1");
        readstat_set_handler_character_encoding(parser.get(), "ISO-8859-1");
    }
    if (rowLimit > 0)
        readstat_set_row_limit(parser.get(), rowLimit);
    Forward forward{context, &callbacks};
    if (read == readstat_parse_dta) {
        forward.stata = true;
        forward.labelSetLength = stataLabelSetWidth(0);
    }
    if (callbacks.info)
        readstat_set_metadata_handler(parser.get(), onMetadata);
    if (callbacks.variable)
        readstat_set_variable_handler(parser.get(), onVariable);
    if (callbacks.value)
        readstat_set_value_handler(parser.get(), onValue);
    if (labels && callbacks.value_label)
        readstat_set_value_label_handler(parser.get(), onValueLabel);
    readstat_set_error_handler(parser.get(), onError);
    return read(parser.get(), path, &forward);
}

} // namespace

double ds_readstat_number(const void *value, int32_t type)
{
    if (!value)
        return NAN;
    switch (type) {
    case 1:
        return *static_cast<const int8_t *>(value);
    case 2:
        return *static_cast<const int16_t *>(value);
    case 3:
        return *static_cast<const int32_t *>(value);
    case 4:
        return *static_cast<const float *>(value);
    case 5:
        return *static_cast<const double *>(value);
    }
    return NAN;
}

QString ds_readstat_failure_reason(int result, const QString &complaint)
{
    QString reason;
    switch (result) {
    case READSTAT_ERROR_OPEN:
        reason = QStringLiteral("it cannot be opened");
        break;
    case READSTAT_ERROR_READ:
    case READSTAT_ERROR_SEEK:
        reason = QStringLiteral("it ends before all its header announces");
        break;
    case READSTAT_ERROR_MALLOC:
        reason = QStringLiteral("there is not enough memory to read it");
        break;
    case READSTAT_ERROR_UNSUPPORTED_COMPRESSION:
        reason = QStringLiteral("it is compressed in a way that cannot be read");
        break;
    case READSTAT_ERROR_UNSUPPORTED_CHARSET:
        reason = QStringLiteral("it names a character set that cannot be read");
        break;
    case READSTAT_ERROR_COLUMN_COUNT_MISMATCH:
        reason = QStringLiteral("it holds another number of variables than its header announces");
        break;
    case READSTAT_ERROR_ROW_COUNT_MISMATCH:
        reason = QStringLiteral("it holds another number of rows than its header announces");
        break;
    case READSTAT_ERROR_ROW_WIDTH_MISMATCH:
        reason = QStringLiteral("a row is not as long as its header says");
        break;
    case READSTAT_ERROR_CONVERT:
    case READSTAT_ERROR_CONVERT_BAD_STRING:
    case READSTAT_ERROR_CONVERT_SHORT_STRING:
    case READSTAT_ERROR_CONVERT_LONG_STRING:
        reason = QStringLiteral("a text is not in the character set the file names");
        break;
    case READSTAT_ERROR_UNSUPPORTED_FILE_FORMAT_VERSION:
        reason = QStringLiteral("it is of a version of the format that cannot be read");
        break;
    case READSTAT_ERROR_BAD_TIMESTAMP_STRING:
    case READSTAT_ERROR_BAD_TIMESTAMP_VALUE:
        reason = QStringLiteral("its time stamp is damaged");
        break;
    default:
        reason = QStringLiteral("its contents are damaged or of a form that cannot be read");
        break;
    }
    QString said = complaint.trimmed();
    if (said.startsWith(QLatin1String("ReadStat: ")))
        said.remove(0, 10);
    return said.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, said);
}

// Whether a Stata file in the tagged form of Stata 13 and later has lost
// its end: the library reads one cut inside its value labels or closing
// tag as whole.
bool isCutTaggedStataFile(const char *path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly) || !file.peek(11).startsWith("<stata_dta>"))
        return false;
    static const QByteArray k_end = "</stata_dta>";
    return file.size() < k_end.size() || !file.seek(file.size() - k_end.size()) || file.read(k_end.size()) != k_end;
}

int parse_dta(const char *path, void *context, const ds_readstat_callbacks_s &callbacks)
{
    if (isCutTaggedStataFile(path))
        return READSTAT_ERROR_PARSE;
    return parseWith(readstat_parse_dta, true, path, context, callbacks);
}

namespace {

// The texts a sample keeps: those with a byte above ASCII, one a line.
struct TextSample
{
    QByteArray bytes;
    qsizetype limit = 0;
    bool full() const { return bytes.size() >= limit; }
    int add(const char *text)
    {
        if (!text)
            return 0;
        const size_t length = std::strlen(text);
        if (std::any_of(text, text + length, [](char c) { return uchar(c) >= 0x80; })) {
            bytes.append(text, qsizetype(length));
            bytes.append('\n');
        }
        return full() ? 1 : 0;
    }
};

int sampleVariable(int32_t, const char *name, const char *, const char *label, const char *, int32_t, void *context)
{
    auto *sample = static_cast<TextSample *>(context);
    return sample->add(name) || sample->add(label);
}

int sampleValue(int64_t, int32_t, const void *value, int32_t type, void *context)
{
    return type == 0 ? static_cast<TextSample *>(context)->add(static_cast<const char *>(value)) : 0;
}

int sampleLabel(const char *, const void *value, int32_t type, const char *label, void *context)
{
    auto *sample = static_cast<TextSample *>(context);
    return sample->add(label) || (type == 0 && sample->add(static_cast<const char *>(value)));
}

} // namespace

QByteArray ds_stata_text_sample(const char *path, long rows, qsizetype limit)
{
    TextSample sample;
    sample.limit = limit;
    const ds_readstat_callbacks_s callbacks{nullptr, sampleVariable, nullptr, sampleValue, sampleLabel};
    parseWith(readstat_parse_dta, true, path, &sample, callbacks, rows);
    return sample.bytes;
}

int parse_sav(const char *path, void *context, const ds_readstat_callbacks_s &callbacks)
{
    return parseWith(readstat_parse_sav, true, path, context, callbacks);
}

int parse_por(const char *path, void *context, const ds_readstat_callbacks_s &callbacks)
{
    return parseWith(readstat_parse_por, true, path, context, callbacks);
}

int parse_sas7bdat(const char *path, void *context, const ds_readstat_callbacks_s &callbacks)
{
    // The library counts rows in 32 bits: a larger count would read as
    // its low bits, a file of 2^40 rows as one of none.
    if (const std::optional<uint64_t> rows = ds_sas7bdat_row_count(QFile::decodeName(path)); rows && *rows > UINT32_MAX)
        return READSTAT_ERROR_ROW_COUNT_MISMATCH;
    return parseWith(readstat_parse_sas7bdat, false, path, context, callbacks);
}

int parse_sas7bcat(const char *path, void *context, const ds_readstat_callbacks_s &callbacks)
{
    return parseWith(readstat_parse_sas7bcat, true, path, context, callbacks);
}
