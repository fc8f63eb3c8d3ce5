#include "import/DSRSerialReader.h"

#include "import/DSInflatingReader.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <unistd.h>

namespace {

// Type codes that never outlive the reading.
enum : uint32_t {
    kCharSxp = 9,
    kAttrListSxp = 239,
    kAttrLangSxp = 240,
    kBaseEnv = 241,
    kEmptyEnv = 242,
    kBcRepRef = 243,
    kBcRepDef = 244,
    kGenericRefSxp = 245,
    kClassRefSxp = 246,
    kPersistSxp = 247,
    kPackageSxp = 248,
    kNamespaceSxp = 249,
    kBaseNamespaceSxp = 250,
    kMissingArg = 251,
    kUnboundValue = 252,
    kGlobalEnv = 253,
    kNilValue = 254,
    kRefSxp = 255,
    kAltrepSxp = 238,
};

// How a text's bytes are marked (a CHARSXP's levels).
constexpr uint32_t kLatin1Mask = 1 << 2;
constexpr uint32_t kUtf8Mask = 1 << 3;
constexpr uint32_t kAsciiMask = 1 << 6;

// The three ways R writes its numbers.
enum class Form { Xdr, Ascii, Native };

using Value = std::shared_ptr<DSRValue>;
using ConstValue = std::shared_ptr<const DSRValue>;

// Inflated bytes come in parts of this size at least, so that reading
// small items does not call the codec for each.
constexpr int64_t k_inflateStep = int64_t(1) << 20;

// R's NA among doubles: a NaN whose low word is 1954.
bool isRNa(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return std::isnan(x) && (bits & 0xFFFFFFFFu) == 1954;
}

} // namespace

// R's as.character of a double, as R writes it: up to 15 significant
// digits, in fixed notation unless the scientific one is narrower (scipen
// widens the fixed one's allowance).
static QByteArray rDoubleText(double x, int scipen)
{
    if (std::isnan(x))
        return QByteArrayLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QByteArrayLiteral("Inf") : QByteArrayLiteral("-Inf");
    if (x == 0)
        return QByteArrayLiteral("0");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(x));
    // "d.dddddddddddddde±XX": the digits and the exponent after rounding.
    const char *e = std::strchr(buffer, 'e');
    const int kpower = std::atoi(e + 1);
    int nsig = 15;
    while (nsig > 1 && buffer[nsig] == '0') // buffer[1] is the point
        --nsig;
    const int neg = x < 0 ? 1 : 0;
    const int left = kpower + 1;
    const int sleft = neg + (left <= 0 ? 1 : left);
    const int rgt = std::max(0, nsig - kpower - 1);
    const int fixedWidth = sleft + rgt + (rgt != 0);
    const int exponentDigits = (kpower >= 100 || kpower <= -100) ? 2 : 1;
    const int decimals = nsig - 1;
    const int scientificWidth = neg + (decimals > 0) + decimals + 4 + exponentDigits;
    if (fixedWidth <= scientificWidth + scipen)
        std::snprintf(buffer, sizeof buffer, "%.*f", rgt, x);
    else
        std::snprintf(buffer, sizeof buffer, "%.*e", decimals, x);
    return QByteArray(buffer);
}

class DSRSerialReader::Impl
{
public:
    Impl(QByteArray file, int64_t maxBytes) : m_maxBytes(maxBytes)
    {
        if (DSInflatingReader::kindOf(file) != DSInflatingReader::Kind::Plain)
            m_source = std::make_unique<DSInflatingReader>(std::move(file));
        else
            m_bytes = std::move(file);
    }
    ~Impl()
    {
        if (m_converter != iconv_t(-1))
            iconv_close(m_converter);
    }

    ConstValue file(bool *workspace);

private:
    // Counts the nesting for the scope of a reading member.
    class Nest
    {
    public:
        explicit Nest(int &depth) : m_depth(++depth) {}
        ~Nest() { --m_depth; }
        bool tooDeep() const { return m_depth > DSRSerialReader::k_maxDepth; }

    private:
        int &m_depth;
    };

    bool have(int64_t n);
    bool atEnd();
    // Adds n bytes to what the compact forms expand to, which no bytes of
    // the file hold and which may not pass the limit either. (Other
    // values take a few times the bytes that hold them at most.)
    bool spend(int64_t n);
    bool word(QByteArray &out);
    bool i32(int32_t &value);
    bool u32(uint32_t &value) { return i32(reinterpret_cast<int32_t &>(value)); }
    bool real(double &value);
    bool length(int64_t &value);
    bool bytes(int64_t n, QByteArray &out);
    bool asciiBytes(int64_t n, QByteArray &out);
    // At least this many bytes per element of a vector that claims n.
    bool holds(int64_t n, int64_t binarySize, int64_t asciiSize)
    {
        return have(n * (m_form == Form::Ascii ? asciiSize : binarySize));
    }
    QByteArray decode(const QByteArray &raw, uint32_t levels) const;

    ConstValue item();
    ConstValue itemWith(uint32_t flags);
    Value pairlist(uint32_t flags);
    bool attributesOf(DSRValue &value);
    bool text(DSRString &out, uint32_t flags);
    bool stringVector(DSRValue &value);
    bool skipStringVector();
    bool byteCode();
    bool compiledCode();
    bool byteCodeLanguage(int32_t type);
    ConstValue altrep(bool object);
    ConstValue expandSequence(const QByteArray &className, const DSRValue &state);
    ConstValue expandDeferredText(const DSRValue &state);
    ConstValue remember(ConstValue value)
    {
        m_refs.push_back(value);
        return value;
    }

    QByteArray m_bytes;
    std::unique_ptr<DSInflatingReader> m_source;
    int64_t m_maxBytes;
    qsizetype m_at = 0;
    int64_t m_spent = 0;
    Form m_form = Form::Xdr;
    std::vector<ConstValue> m_refs;
    iconv_t m_converter = iconv_t(-1);
    int m_depth = 0;
};

bool DSRSerialReader::Impl::have(int64_t n)
{
    if (n < 0)
        return false;
    const int64_t missing = m_at + n - m_bytes.size();
    if (missing <= 0)
        return true;
    if (!m_source || int64_t(m_bytes.size()) + missing > m_maxBytes)
        return false;
    const int64_t room = m_maxBytes - int64_t(m_bytes.size());
    const int64_t step = std::min(std::max(missing, k_inflateStep), room);
    return m_source->read(&m_bytes, step) && m_at + n <= m_bytes.size();
}

bool DSRSerialReader::Impl::spend(int64_t n)
{
    if (n < 0 || n > m_maxBytes - m_spent)
        return false;
    m_spent += n;
    return true;
}

bool DSRSerialReader::Impl::atEnd()
{
    // The ASCII form ends its last item with a line break.
    if (m_form == Form::Ascii)
        while ((m_at < m_bytes.size() || have(1)) && std::isspace(static_cast<unsigned char>(m_bytes[m_at])))
            ++m_at;
    if (m_at < m_bytes.size())
        return false;
    if (!m_source)
        return true;
    // The stream's own end (its checksum) is read too, so that damage never
    // passes.
    const qsizetype size = m_bytes.size();
    return m_source->read(&m_bytes, 1) && m_bytes.size() == size && m_source->atEnd();
}

bool DSRSerialReader::Impl::word(QByteArray &out)
{
    out.clear();
    while (have(1) && std::isspace(static_cast<unsigned char>(m_bytes[m_at])))
        ++m_at;
    while (have(1) && !std::isspace(static_cast<unsigned char>(m_bytes[m_at]))) {
        if (out.size() >= 64)
            return false;
        out.append(m_bytes[m_at++]);
    }
    return !out.isEmpty();
}

bool DSRSerialReader::Impl::i32(int32_t &value)
{
    if (m_form == Form::Ascii) {
        QByteArray w;
        if (!word(w))
            return false;
        if (w == "NA") {
            value = INT32_MIN;
            return true;
        }
        char *end = nullptr;
        errno = 0;
        const long long n = std::strtoll(w.constData(), &end, 10);
        if (*end || errno || n < INT32_MIN || n > INT32_MAX)
            return false;
        value = int32_t(n);
        return true;
    }
    if (!have(4))
        return false;
    const char *p = m_bytes.constData() + m_at;
    value = m_form == Form::Xdr ? qFromBigEndian<qint32>(p) : qFromLittleEndian<qint32>(p);
    m_at += 4;
    return true;
}

bool DSRSerialReader::Impl::real(double &value)
{
    if (m_form == Form::Ascii) {
        QByteArray w;
        if (!word(w))
            return false;
        if (w == "NA") {
            const uint64_t na = 0x7FF00000000007A2ull;
            std::memcpy(&value, &na, sizeof value);
        } else if (w == "NaN") {
            value = std::nan("");
        } else if (w == "Inf") {
            value = INFINITY;
        } else if (w == "-Inf") {
            value = -INFINITY;
        } else {
            char *end = nullptr;
            value = std::strtod(w.constData(), &end);
            if (*end)
                return false;
        }
        return true;
    }
    if (!have(8))
        return false;
    const char *p = m_bytes.constData() + m_at;
    value = m_form == Form::Xdr ? qFromBigEndian<double>(p) : qFromLittleEndian<double>(p);
    m_at += 8;
    return true;
}

// A vector's length: a 32-bit count, or -1 and the two halves of a longer one.
bool DSRSerialReader::Impl::length(int64_t &value)
{
    int32_t n;
    if (!i32(n))
        return false;
    if (n != -1) {
        value = n;
        return n >= 0;
    }
    uint32_t high, low;
    if (!u32(high) || !u32(low))
        return false;
    value = int64_t(uint64_t(high) << 32 | low);
    return value >= 0;
}

bool DSRSerialReader::Impl::bytes(int64_t n, QByteArray &out)
{
    if (m_form == Form::Ascii)
        return asciiBytes(n, out);
    if (!have(n))
        return false;
    out = m_bytes.mid(m_at, n);
    m_at += n;
    return true;
}

// n bytes written as R writes texts in the ASCII form: after blanks, with C
// escapes and octal codes for what is not printable.
bool DSRSerialReader::Impl::asciiBytes(int64_t n, QByteArray &out)
{
    out.clear();
    if (n == 0)
        return true;
    if (!have(n))
        return false;
    while (have(1) && std::isspace(static_cast<unsigned char>(m_bytes[m_at])))
        ++m_at;
    const auto next = [this](char &c) {
        if (!have(1))
            return false;
        c = m_bytes[m_at++];
        return true;
    };
    for (int64_t i = 0; i < n; ++i) {
        char c;
        if (!next(c))
            return false;
        if (c != '\\') {
            out.append(c);
            continue;
        }
        if (!next(c))
            return false;
        // R's escapes: each letter and what it stands for; any other
        // escaped byte (\\, \?, \', \") stands for itself.
        static const char k_escapes[] = "n\nt\tv\vb\br\rf\fa\a";
        const char *escape = nullptr;
        for (const char *e = k_escapes; *e; e += 2)
            if (*e == c)
                escape = e;
        if (escape) {
            out.append(escape[1]);
        } else if (c >= '0' && c <= '7') {
            // Up to three octal digits.
            int code = c - '0';
            for (int j = 1; j < 3 && have(1) && m_bytes[m_at] >= '0' && m_bytes[m_at] <= '7'; ++j)
                code = code * 8 + (m_bytes[m_at++] - '0');
            out.append(char(code));
        } else {
            out.append(c);
        }
    }
    return true;
}

QByteArray DSRSerialReader::Impl::decode(const QByteArray &raw, uint32_t levels) const
{
    if (levels & kLatin1Mask)
        return QString::fromLatin1(raw).toUtf8();
    if ((levels & (kUtf8Mask | kAsciiMask)) || m_converter == iconv_t(-1))
        return raw;
    QByteArray converted(raw.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(raw.constData());
    size_t inLeft = size_t(raw.size());
    char *out = converted.data();
    size_t outLeft = size_t(converted.size());
    iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(m_converter, &in, &inLeft, &out, &outLeft) == size_t(-1))
        return raw;
    converted.truncate(converted.size() - qsizetype(outLeft));
    return converted;
}

ConstValue DSRSerialReader::Impl::file(bool *workspace)
{
    if (m_bytes.size() > m_maxBytes || !have(2))
        return nullptr;
    *workspace = false;
    if (have(5) && m_bytes.startsWith("RD") && m_bytes[4] == '\n') {
        const char kind = m_bytes[2];
        if (kind != 'X' && kind != 'A' && kind != 'B')
            return nullptr;
        *workspace = true;
        m_at = 5;
    }
    if (!have(2) || m_bytes[m_at + 1] != '\n')
        return nullptr;
    switch (m_bytes[m_at]) {
    case 'X':
        m_form = Form::Xdr;
        break;
    case 'A':
        m_form = Form::Ascii;
        break;
    case 'B':
        m_form = Form::Native;
        break;
    default:
        return nullptr;
    }
    m_at += 2;
    int32_t version, writer, reader;
    if (!i32(version) || !i32(writer) || !i32(reader) || (version != 2 && version != 3))
        return nullptr;
    if (version == 3) {
        int32_t size;
        QByteArray encoding;
        if (!i32(size) || size < 0 || size > 64 || !bytes(size, encoding))
            return nullptr;
        if (encoding != "UTF-8" && encoding != "utf8")
            m_converter = iconv_open("UTF-8", encoding.constData());
    }
    ConstValue root = item();
    if (!root || !atEnd())
        return nullptr;
    if (*workspace && root->type != DSRValue::Pairlist && root->type != DSRValue::Nil)
        return nullptr;
    return root;
}

ConstValue DSRSerialReader::Impl::item()
{
    uint32_t flags;
    if (!u32(flags))
        return nullptr;
    return itemWith(flags);
}

namespace {

Value node(DSRValue::Type type, bool object = false)
{
    auto value = std::make_shared<DSRValue>();
    value->type = type;
    value->object = object;
    return value;
}

} // namespace

ConstValue DSRSerialReader::Impl::itemWith(uint32_t flags)
{
    const Nest nest(m_depth);
    if (nest.tooDeep())
        return nullptr;
    const uint32_t type = flags & 0xFF;
    const uint32_t levels = flags >> 12;
    const bool object = flags >> 8 & 1;
    const bool hasAttributes = flags >> 9 & 1;
    Value value;
    switch (type) {
    case kNilValue:
    case kUnboundValue:
    case kMissingArg:
        return node(DSRValue::Nil);
    case kEmptyEnv:
    case kBaseEnv:
    case kGlobalEnv:
    case kBaseNamespaceSxp:
        return node(DSRValue::Environment);
    case kRefSxp: {
        int32_t index = int32_t(flags >> 8);
        if (index == 0 && !i32(index))
            return nullptr;
        if (index < 1 || size_t(index) > m_refs.size())
            return nullptr;
        return m_refs[size_t(index) - 1];
    }
    case kPersistSxp:
        // The name of an object saved by reference, which only the session
        // that saved it knows.
        if (!skipStringVector())
            return nullptr;
        return remember(node(DSRValue::Unreadable));
    case kPackageSxp:
    case kNamespaceSxp:
        if (!skipStringVector())
            return nullptr;
        return remember(node(DSRValue::Environment));
    case DSRValue::Symbol: {
        ConstValue name = item();
        if (!name || name->strings.size() != 1)
            return nullptr;
        value = node(DSRValue::Symbol);
        value->tags.push_back(name->strings[0].text);
        return remember(value);
    }
    case DSRValue::Environment: {
        // R numbers the environment before its parts: a part may refer to it.
        ConstValue environment = remember(node(DSRValue::Environment));
        int32_t locked;
        if (!i32(locked))
            return nullptr;
        for (int part = 0; part < 4; ++part) // enclosure, frame, hash table, attributes
            if (!item())
                return nullptr;
        return environment;
    }
    case DSRValue::Pairlist:
    case DSRValue::Language:
    case DSRValue::Closure:
    case DSRValue::Promise:
    case DSRValue::DotDotDot:
        return pairlist(flags);
    case kAltrepSxp:
        return altrep(object);
    case DSRValue::ExternalPointer:
        value = node(DSRValue::ExternalPointer, object);
        remember(value);
        if (!item() || !item()) // the protected value and the tag
            return nullptr;
        break;
    case DSRValue::WeakReference:
        value = node(DSRValue::WeakReference, object);
        remember(value);
        break;
    case DSRValue::Special:
    case DSRValue::Builtin: {
        int32_t size;
        QByteArray name;
        if (!i32(size) || size < 0 || !bytes(size, name))
            return nullptr;
        value = node(DSRValue::Type(type), object);
        break;
    }
    case kCharSxp: {
        // A text on its own: a symbol's name.
        value = node(DSRValue::Character);
        value->strings.emplace_back();
        if (!text(value->strings.back(), flags) || ((flags >> 9 & 1) && !item()))
            return nullptr;
        return value;
    }
    case DSRValue::Logical:
    case DSRValue::Integer: {
        int64_t n;
        if (!length(n) || !holds(n, 4, 2))
            return nullptr;
        value = node(DSRValue::Type(type), object);
        value->ints.resize(size_t(n));
        for (int32_t &x : value->ints)
            if (!i32(x))
                return nullptr;
        break;
    }
    case DSRValue::Real: {
        int64_t n;
        if (!length(n) || !holds(n, 8, 2))
            return nullptr;
        value = node(DSRValue::Real, object);
        value->reals.resize(size_t(n));
        for (double &x : value->reals)
            if (!real(x))
                return nullptr;
        break;
    }
    case DSRValue::Complex: {
        int64_t n;
        double part;
        if (!length(n) || !holds(n, 16, 4))
            return nullptr;
        for (int64_t i = 0; i < 2 * n; ++i)
            if (!real(part))
                return nullptr;
        value = node(DSRValue::Complex, object);
        break;
    }
    case DSRValue::Raw: {
        int64_t n;
        if (!length(n) || !holds(n, 1, 2))
            return nullptr;
        if (m_form == Form::Ascii) {
            QByteArray w;
            for (int64_t i = 0; i < n; ++i)
                if (!word(w))
                    return nullptr;
        } else {
            m_at += n;
        }
        value = node(DSRValue::Raw, object);
        break;
    }
    case DSRValue::Character:
        value = node(DSRValue::Character, object);
        if (!stringVector(*value))
            return nullptr;
        break;
    case DSRValue::List:
    case DSRValue::Expression: {
        int64_t n;
        if (!length(n) || !holds(n, 4, 2))
            return nullptr;
        value = node(DSRValue::Type(type), object);
        value->items.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i) {
            ConstValue element = item();
            if (!element)
                return nullptr;
            value->items.push_back(std::move(element));
        }
        break;
    }
    case DSRValue::ByteCode:
        if (!byteCode())
            return nullptr;
        value = node(DSRValue::ByteCode, object);
        break;
    case DSRValue::S4:
        value = node(DSRValue::S4, object);
        break;
    default:
        return nullptr;
    }
    (void)levels;
    if (hasAttributes && !attributesOf(*value))
        return nullptr;
    return value;
}

// A pairlist, call, function, promise or dots: its cells one after another
// (read in a loop, not by recursion, for long lists), each with its
// attributes, tag and value; the first cell's attributes are the whole's.
Value DSRSerialReader::Impl::pairlist(uint32_t flags)
{
    Value value = node(DSRValue::Type(flags & 0xFF), flags >> 8 & 1);
    bool first = true;
    for (;;) {
        const uint32_t type = flags & 0xFF;
        if (type != DSRValue::Pairlist && type != DSRValue::Language && type != DSRValue::Closure &&
            type != DSRValue::Promise && type != DSRValue::DotDotDot)
            break;
        if (flags >> 9 & 1) {
            DSRValue attributes;
            if (!attributesOf(attributes))
                return nullptr;
            if (first)
                value->attributes = std::move(attributes.attributes);
        }
        QByteArray tag;
        if (flags >> 10 & 1) {
            ConstValue symbol = item();
            if (!symbol)
                return nullptr;
            if (symbol->type == DSRValue::Symbol)
                tag = symbol->tags[0];
        }
        ConstValue car = item();
        if (!car)
            return nullptr;
        value->items.push_back(std::move(car));
        value->tags.push_back(tag);
        first = false;
        if (!u32(flags))
            return nullptr;
    }
    // The rest of the last cell: the end, or a value (a dotted pair).
    if ((flags & 0xFF) != kNilValue) {
        ConstValue rest = itemWith(flags);
        if (!rest)
            return nullptr;
        value->items.push_back(std::move(rest));
        value->tags.emplace_back();
    }
    return value;
}

bool DSRSerialReader::Impl::attributesOf(DSRValue &value)
{
    ConstValue list = item();
    if (!list)
        return false;
    value.attributes.clear();
    for (size_t i = 0; i < list->items.size() && i < list->tags.size(); ++i)
        value.attributes.emplace_back(list->tags[i], list->items[i]);
    return true;
}

bool DSRSerialReader::Impl::text(DSRString &out, uint32_t flags)
{
    int32_t size;
    if (!i32(size) || size < -1)
        return false;
    if (size == -1) {
        out.na = true;
        return true;
    }
    QByteArray raw;
    if (!bytes(size, raw))
        return false;
    out.text = decode(raw, flags >> 12);
    return true;
}

bool DSRSerialReader::Impl::stringVector(DSRValue &value)
{
    int64_t n;
    if (!length(n) || !holds(n, 8, 4))
        return false;
    value.strings.resize(size_t(n));
    for (DSRString &s : value.strings) {
        uint32_t flags;
        if (!u32(flags) || (flags & 0xFF) != kCharSxp || !text(s, flags))
            return false;
        // Old versions of R wrote attributes of a text, which mean nothing.
        if ((flags >> 9 & 1) && !item())
            return false;
    }
    return true;
}

// R's list of texts that names a package, a namespace or a persistent
// object: a 0, a count and the texts.
bool DSRSerialReader::Impl::skipStringVector()
{
    int32_t zero;
    DSRValue texts;
    return i32(zero) && zero == 0 && stringVector(texts);
}

// Compiled code: the count of the calls its parts share, then the code.
bool DSRSerialReader::Impl::byteCode()
{
    int32_t shared;
    return i32(shared) && compiledCode();
}

// The code and its constants, among them code compiled from inner
// functions and calls written in the compiler's own shorthand.
bool DSRSerialReader::Impl::compiledCode()
{
    const Nest nest(m_depth);
    int32_t constants;
    if (nest.tooDeep() || !item() || !i32(constants) || constants < 0 || !holds(constants, 4, 2))
        return false;
    for (int32_t i = 0; i < constants; ++i) {
        int32_t type;
        if (!i32(type))
            return false;
        if (type == DSRValue::ByteCode) {
            if (!compiledCode())
                return false;
        } else if (type == DSRValue::Language || type == DSRValue::Pairlist || type == int32_t(kBcRepDef) ||
                   type == int32_t(kBcRepRef) || type == int32_t(kAttrLangSxp) || type == int32_t(kAttrListSxp)) {
            if (!byteCodeLanguage(type))
                return false;
        } else if (!item()) {
            return false;
        }
    }
    return true;
}

bool DSRSerialReader::Impl::byteCodeLanguage(int32_t type)
{
    const Nest nest(m_depth);
    if (nest.tooDeep())
        return false;
    int32_t position;
    switch (type) {
    case kBcRepRef:
        return i32(position);
    case kBcRepDef:
    case DSRValue::Language:
    case DSRValue::Pairlist:
    case kAttrLangSxp:
    case kAttrListSxp: {
        if (type == int32_t(kBcRepDef) && (!i32(position) || !i32(type)))
            return false;
        if ((type == int32_t(kAttrLangSxp) || type == int32_t(kAttrListSxp)) && !item())
            return false;
        int32_t next;
        // The tag, then the head and the rest, each led by its own type.
        return item() && i32(next) && byteCodeLanguage(next) && i32(next) && byteCodeLanguage(next);
    }
    default:
        return bool(item());
    }
}

// A value R keeps in a compact form: its class (a pairlist of the class and
// package names and the type), its state and its attributes. R's own
// classes are unpacked; a package's are left unreadable.
ConstValue DSRSerialReader::Impl::altrep(bool object)
{
    ConstValue info = item();
    if (!info)
        return nullptr;
    ConstValue state = item();
    if (!state)
        return nullptr;
    DSRValue attributes;
    ConstValue list = item();
    if (!list)
        return nullptr;
    QByteArray className;
    if (!info->items.empty() && info->items[0]->type == DSRValue::Symbol)
        className = info->items[0]->tags[0];
    ConstValue unpacked;
    if (className == "compact_intseq" || className == "compact_realseq")
        unpacked = expandSequence(className, *state);
    else if (className == "deferred_string")
        unpacked = expandDeferredText(*state);
    else if (className.startsWith("wrap_") && !state->items.empty())
        unpacked = state->items[0];
    else
        unpacked = node(DSRValue::Unreadable);
    if (!unpacked)
        return nullptr;
    auto value = std::make_shared<DSRValue>(*unpacked);
    value->object = object;
    value->attributes.clear();
    for (size_t i = 0; i < list->items.size() && i < list->tags.size(); ++i)
        value->attributes.emplace_back(list->tags[i], list->items[i]);
    return value;
}

// R's n1:n2 and its doubles, stored as their count, start and step.
ConstValue DSRSerialReader::Impl::expandSequence(const QByteArray &className, const DSRValue &state)
{
    if (state.type != DSRValue::Real || state.reals.size() != 3)
        return nullptr;
    const double count = state.reals[0], start = state.reals[1], step = state.reals[2];
    const auto whole = [](double x) { return std::isfinite(x) && x == std::floor(x); };
    if (!whole(count) || count < 0 || count > double(INT64_C(1) << 52))
        return nullptr;
    const bool integers = className == "compact_intseq";
    const auto n = int64_t(count);
    if (!spend(n * (integers ? 4 : 8)))
        return nullptr;
    if (integers) {
        const auto isInt32 = [&](double x) { return whole(x) && x > INT32_MIN && x <= INT32_MAX; };
        if (!isInt32(start) || !isInt32(step) || (n > 0 && !isInt32(start + double(n - 1) * step)))
            return nullptr;
        Value value = node(DSRValue::Integer);
        value->ints.resize(size_t(n));
        for (int64_t i = 0; i < n; ++i)
            value->ints[size_t(i)] = int32_t(start + double(i) * step);
        return value;
    }
    if (!std::isfinite(start) || !std::isfinite(step))
        return nullptr;
    Value value = node(DSRValue::Real);
    value->reals.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i)
        value->reals[size_t(i)] = start + double(i) * step;
    return value;
}

// R's as.character of numbers, kept as the numbers and the scipen option
// of the session that made them: written out as R writes them.
ConstValue DSRSerialReader::Impl::expandDeferredText(const DSRValue &state)
{
    if (state.type != DSRValue::Pairlist || state.items.empty())
        return nullptr;
    const DSRValue &numbers = *state.items[0];
    int scipen = 0;
    if (state.items.size() > 1 && state.items[1]->ints.size() == 1 && state.items[1]->ints[0] != INT32_MIN)
        scipen = std::clamp(state.items[1]->ints[0], -100, 100);
    const bool integers = numbers.type == DSRValue::Integer || numbers.type == DSRValue::Logical;
    if (!integers && numbers.type != DSRValue::Real)
        return nullptr;
    const size_t n = integers ? numbers.ints.size() : numbers.reals.size();
    // The longest such text is 24 bytes.
    if (!spend(int64_t(n) * int64_t(sizeof(DSRString) + 24)))
        return nullptr;
    Value value = node(DSRValue::Character);
    value->strings.resize(n);
    for (size_t i = 0; i < n; ++i) {
        DSRString &s = value->strings[i];
        if (integers) {
            s.na = numbers.ints[i] == INT32_MIN;
            if (!s.na)
                s.text = QByteArray::number(numbers.ints[i]);
        } else {
            s.na = isRNa(numbers.reals[i]);
            if (!s.na)
                s.text = rDoubleText(numbers.reals[i], scipen);
        }
    }
    return value;
}

const DSRValue *DSRValue::attribute(const char *name) const
{
    for (const auto &[key, value] : attributes)
        if (key == name)
            return value.get();
    return nullptr;
}

bool DSRValue::inherits(const char *name) const
{
    const DSRValue *classes = attribute("class");
    if (!classes)
        return false;
    return std::any_of(classes->strings.begin(), classes->strings.end(),
                       [name](const DSRString &s) { return !s.na && s.text == name; });
}

int64_t DSRValue::length() const
{
    switch (type) {
    case Logical:
    case Integer:
        return int64_t(ints.size());
    case Real:
        return int64_t(reals.size());
    case Character:
        return int64_t(strings.size());
    case List:
    case Expression:
        return int64_t(items.size());
    default:
        return 0;
    }
}

DSRSerialReader::DSRSerialReader(QByteArray file, int64_t maxBytes) : m_impl(new Impl(std::move(file), maxBytes)) {}

DSRSerialReader::~DSRSerialReader() = default;

std::shared_ptr<const DSRValue> DSRSerialReader::read()
{
    try {
        return m_impl->file(&m_workspace);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int64_t ds_rdata_default_max_bytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<int64_t>::max();
    return int64_t(pages) * pageSize / 2;
}
