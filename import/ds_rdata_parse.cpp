#include "import/ds_rdata_parse.h"

#include "import/DSRSerialReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

using Value = DSRValue;

// What an object that is no table is, in the words of a note.
QByteArray describe(const Value &value)
{
    switch (value.type) {
    case Value::Closure:
    case Value::Builtin:
    case Value::Special:
        return "a function";
    case Value::Environment:
        return "an environment";
    case Value::Language:
    case Value::Symbol:
    case Value::Promise:
        return value.inherits("formula") ? "a formula" : "an R expression";
    case Value::Complex:
        return "a complex vector";
    case Value::Raw:
        return "a raw vector";
    case Value::S4:
        return "an S4 object";
    case Value::ExternalPointer:
    case Value::WeakReference:
        return "an external pointer";
    case Value::Unreadable:
        return "a value stored in a form of a package";
    case Value::Nil:
        return "NULL";
    default:
        break;
    }
    if (const Value *classes = value.attribute("class"); classes && !classes->strings.empty())
        return "an object of class “" + classes->strings[0].text + "”";
    if (value.attribute("dim"))
        return "a matrix";
    return value.type == Value::List ? "a list" : "an R object";
}

bool isAtomic(const Value &value)
{
    return value.type == Value::Logical || value.type == Value::Integer || value.type == Value::Real ||
           value.type == Value::Character;
}

class Reporter
{
public:
    Reporter(void *context, const ds_rdata_callbacks_s &callbacks) : m_context(context), m_to(callbacks) {}

    // False when a callback asked to stop.
    bool object(const char *name, const Value &value);

private:
    bool dataFrame(const Value &frame);
    bool vector(const Value &value);
    bool column(const char *name, const Value &value);
    bool integers64(const char *name, const Value &value);
    bool skipped(const char *column, const QByteArray &what)
    {
        return !m_to.skipped || m_to.skipped(column, what.constData(), m_context) == 0;
    }

    void *m_context;
    const ds_rdata_callbacks_s &m_to;
};

bool Reporter::object(const char *name, const Value &value)
{
    if (m_to.table(name, m_context) != 0)
        return false;
    if (value.type == Value::List && value.inherits("data.frame"))
        return dataFrame(value);
    if (isAtomic(value))
        return vector(value);
    return skipped(nullptr, describe(value));
}

bool Reporter::dataFrame(const Value &frame)
{
    if (frame.items.empty())
        return skipped(nullptr, "a data frame without columns");
    const Value *names = frame.attribute("names");
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const DSRString *name = names && i < names->strings.size() ? &names->strings[i] : nullptr;
        const QByteArray columnName = name && !name->na ? name->text : "V" + QByteArray::number(qulonglong(i + 1));
        const Value &value = *frame.items[i];
        const Value *dims = value.attribute("dim");
        if (!isAtomic(value) || (dims && dims->length() > 1)) {
            const QByteArray what = value.type == Value::List && !value.attribute("class") ? "a list column"
                                    : dims                                                   ? "a matrix column"
                                                                                             : describe(value);
            if (!skipped(columnName.constData(), what))
                return false;
            continue;
        }
        if (!column(columnName.constData(), value))
            return false;
    }
    return true;
}

// An atomic vector as a one-column table, a matrix with its dimensions and
// their names first.
bool Reporter::vector(const Value &value)
{
    const Value *dims = value.attribute("dim");
    if (dims && (dims->type == Value::Integer || dims->type == Value::Real)) {
        std::vector<int32_t> extents;
        for (const int32_t n : dims->ints)
            extents.push_back(n);
        for (const double n : dims->reals)
            extents.push_back(n >= 0 && n <= INT32_MAX ? int32_t(n) : -1);
        if (m_to.dims && m_to.dims(extents.data(), int64_t(extents.size()), m_context) != 0)
            return false;
        const Value *dimNames = value.attribute("dimnames");
        if (m_to.dim_name && dimNames && dimNames->type == Value::List) {
            for (size_t d = 0; d < extents.size() && d < dimNames->items.size(); ++d) {
                const Value &names = *dimNames->items[d];
                for (int32_t k = 0; k < extents[d]; ++k) {
                    const DSRString *s = size_t(k) < names.strings.size() ? &names.strings[size_t(k)] : nullptr;
                    if (m_to.dim_name(s && !s->na ? s->text.constData() : nullptr, k, m_context) != 0)
                        return false;
                }
            }
        }
    }
    return column(nullptr, value);
}

// bit64's 64-bit integers, kept in the bits of R's doubles: numbers while
// a double holds each exactly (to 2^53), else the digits of every value as
// text, so that no digit of an identifier is lost.
bool Reporter::integers64(const char *name, const Value &value)
{
    const auto count = int64_t(value.reals.size());
    std::vector<int64_t> n(value.reals.size());
    std::memcpy(n.data(), value.reals.data(), n.size() * sizeof(int64_t));
    constexpr int64_t k_na = INT64_MIN, k_exact = int64_t(1) << 53;
    const bool exact = std::all_of(n.begin(), n.end(), [](int64_t x) { return x == k_na || (x >= -k_exact && x <= k_exact); });
    if (exact) {
        std::vector<double> numbers(n.size());
        for (size_t i = 0; i < n.size(); ++i)
            numbers[i] = n[i] == k_na ? double(NAN) : double(n[i]);
        return m_to.column(name, 5, false, numbers.data(), count, m_context) == 0;
    }
    if (m_to.column(name, 0, false, nullptr, count, m_context) != 0)
        return false;
    for (size_t i = 0; i < n.size(); ++i)
        if (m_to.text_value(n[i] == k_na ? nullptr : QByteArray::number(qlonglong(n[i])).constData(), int32_t(i),
                            m_context) != 0)
            return false;
    return true;
}

bool Reporter::column(const char *name, const Value &value)
{
    const auto count = int64_t(value.length());
    const bool date = value.inherits("Date");
    const bool dateTime = value.inherits("POSIXct");
    switch (value.type) {
    case Value::Character: {
        if (m_to.column(name, 0, false, nullptr, count, m_context) != 0)
            return false;
        for (size_t i = 0; i < value.strings.size(); ++i) {
            const DSRString &s = value.strings[i];
            if (m_to.text_value(s.na ? nullptr : s.text.constData(), int32_t(i), m_context) != 0)
                return false;
        }
        return true;
    }
    case Value::Logical:
        if (m_to.value_label("FALSE", -1, m_context) || m_to.value_label("TRUE", 0, m_context))
            return false;
        return m_to.column(name, 3, false, value.ints.data(), count, m_context) == 0;
    case Value::Integer:
        if (value.inherits("factor")) {
            if (const Value *levels = value.attribute("levels"))
                for (size_t i = 0; i < levels->strings.size(); ++i) {
                    const DSRString &level = levels->strings[i];
                    if (m_to.value_label(level.na ? "NA" : level.text.constData(), int32_t(i), m_context) != 0)
                        return false;
                }
        } else if (date || dateTime) {
            std::vector<double> seconds(value.ints.size());
            for (size_t i = 0; i < seconds.size(); ++i)
                seconds[i] = value.ints[i] == INT32_MIN ? double(NAN) : value.ints[i] * (date ? 86400.0 : 1.0);
            return m_to.column(name, 5, true, seconds.data(), count, m_context) == 0;
        }
        return m_to.column(name, 3, false, value.ints.data(), count, m_context) == 0;
    case Value::Real:
        if (value.inherits("integer64"))
            return integers64(name, value);
        if (date) {
            std::vector<double> seconds(value.reals.size());
            for (size_t i = 0; i < seconds.size(); ++i)
                seconds[i] = value.reals[i] * 86400;
            return m_to.column(name, 5, true, seconds.data(), count, m_context) == 0;
        }
        return m_to.column(name, 5, dateTime, value.reals.data(), count, m_context) == 0;
    default:
        return true;
    }
}

} // namespace

int parse_rfile(QByteArray file, int64_t maxBytes, void *context, const ds_rdata_callbacks_s &callbacks)
{
    try {
        DSRSerialReader reader(std::move(file), maxBytes);
        const std::shared_ptr<const DSRValue> root = reader.read();
        if (!root)
            return ds_rdata_unreadable;
        Reporter reporter(context, callbacks);
        if (!reader.isWorkspace())
            return reporter.object(nullptr, *root) ? 0 : ds_rdata_stopped;
        for (size_t i = 0; i < root->items.size(); ++i)
            if (!reporter.object(root->tags[i].constData(), *root->items[i]))
                return ds_rdata_stopped;
        return 0;
    } catch (const std::bad_alloc &) {
        return ds_rdata_unreadable;
    }
}
