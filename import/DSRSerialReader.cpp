#include "import/DSRSerialReader.h"

#include "import/DSInflatingReader.h"
#include "import/ds_text_decoding.h"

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
#include <string>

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

// A compact vector this long or shorter is written out as it is read: its
// values cost next to nothing, and attributes (dimensions, labels) then
// never arrive compact in practice.
constexpr int64_t k_writtenOutAtOnce = 4096;

// What a value held by the reading costs beyond its elements: the record
// and its shared pointer's block.
constexpr int64_t k_nodeBytes = int64_t(sizeof(DSRValue)) + 32;

// The longest text of a number R's as.character writes.
constexpr int64_t k_numberTextBytes = 24;

// R's NA among doubles: a NaN whose low word is 1954.
bool isRNa(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return std::isnan(x) && (bits & 0xFFFFFFFFu) == 1954;
}

bool isByteCodeLanguage(int32_t type)
{
    return type == DSRValue::Language || type == DSRValue::Pairlist || type == int32_t(kBcRepDef) ||
           type == int32_t(kBcRepRef) || type == int32_t(kAttrLangSxp) || type == int32_t(kAttrListSxp);
}

// What the reader must still read of a value it reads past, innermost
// last: the stack that takes the place of the call stack for compiled code
// and below k_maxDepth.
struct SkipStep
{
    enum Kind : uint8_t {
        Items,          // `count` whole items
        ItemWithFlags,  // one item whose flags were read
        Texts,          // `count` elements of a text vector
        Code,           // compiled code: the code, then its constants
        ConstantCount,  // the count of the constants that follow
        Constants,      // `count` constants, each led by its type
        Language,       // a call in the compiler's shorthand, of type `flags`
        TypedLanguage,  // the same, led by its type
        Remember,       // `value` joins the references, as the builder would
    };
    Kind kind = Items;
    uint32_t flags = 0;
    int64_t count = 1;
    ConstValue value;

    static SkipStep of(Kind kind, int64_t count = 1)
    {
        SkipStep step;
        step.kind = kind;
        step.count = count;
        return step;
    }
    static SkipStep withFlags(Kind kind, uint32_t flags)
    {
        SkipStep step = of(kind);
        step.flags = flags;
        return step;
    }
};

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
    Impl(QByteArray file, int64_t budget) : m_budget(budget)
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
    bool outOfMemory() const { return m_outOfMemory; }
    int64_t held() const { return m_outOfMemory ? m_needed : int64_t(m_bytes.size()) + m_valueBytes; }
    int64_t windows1252Texts() const { return m_windows1252Texts; }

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

    // Whether `more` bytes fit beside what the reading holds; false (the
    // reading then fails as short of memory) when they do not.
    bool fits(int64_t more);
    // Counts `bytes` more held by the values; false as fits().
    bool charge(int64_t bytes);
    bool have(int64_t n);
    bool atEnd();
    bool word(QByteArray &out);
    bool i32(int32_t &value);
    bool u32(uint32_t &value) { return i32(reinterpret_cast<int32_t &>(value)); }
    bool real(double &value);
    bool length(int64_t &value);
    bool bytes(int64_t n, QByteArray &out);
    bool asciiBytes(int64_t n, QByteArray &out);
    // Whether the file can hold n elements, at least binarySize bytes each
    // (2 in the ASCII form, a digit and a blank), and the budget the
    // storedSize bytes each takes once read (which is charged). A packed
    // file is held to the budget for their bytes and inflated as they are
    // read; a plain one that ends before them is damaged, whatever their
    // size.
    bool claims(int64_t n, int64_t binarySize, int64_t storedSize);
    // claims(), and their bytes are at hand.
    bool holds(int64_t n, int64_t binarySize, int64_t storedSize);
    QByteArray decode(const QByteArray &raw, uint32_t levels);
    // A new value of the type, counted against the budget; null when it
    // does not fit.
    Value node(DSRValue::Type type, bool object = false);
    // The one value of the type that R's NULL and its global environments
    // read as, shared, since a list may hold millions of them.
    ConstValue shared(DSRValue::Type type)
    {
        ConstValue &value = type == DSRValue::Nil ? m_nil : m_environment;
        if (!value)
            value = node(type);
        return value;
    }

    ConstValue item();
    ConstValue itemWith(uint32_t flags);
    Value pairlist(uint32_t flags);
    bool attributesOf(DSRValue &value);
    bool text(DSRString &out, uint32_t flags);
    bool stringVector(DSRValue &value);
    bool skipStringVector();
    // The elements of a vector of numbers (logicals, integers, doubles,
    // complex numbers, bytes), into `value`, or passed over without one.
    bool numbers(uint32_t type, DSRValue *value);
    ConstValue altrep(bool object);
    ConstValue sequence(const QByteArray &className, const DSRValue &state);
    ConstValue deferredText(const DSRValue &state);
    ConstValue remember(ConstValue value)
    {
        if (value)
            m_refs.push_back(value);
        return value;
    }

    // Reads past a value without building it, from its first step, with a
    // stack of steps on the heap: compiled code, which holds no data and
    // nests as deeply as the functions in it, and values nested too deeply
    // to build. The references it makes are numbered as the builder numbers
    // them (its symbols are kept). False when the file is damaged there or
    // the budget does not suffice.
    bool skip(SkipStep first);
    bool skipItem(uint32_t flags, std::vector<SkipStep> &todo);
    bool skipLanguage(int32_t type, std::vector<SkipStep> &todo);

    // The bytes of a plain file, or the part of a packed one inflated and
    // not yet let go (a little before m_at on).
    QByteArray m_bytes;
    std::unique_ptr<DSInflatingReader> m_source;
    int64_t m_budget;
    // What the values made so far hold, beside the bytes.
    int64_t m_valueBytes = 0;
    bool m_outOfMemory = false;
    int64_t m_needed = 0;
    qsizetype m_at = 0;
    Form m_form = Form::Xdr;
    std::vector<ConstValue> m_refs;
    iconv_t m_converter = iconv_t(-1);
    int m_depth = 0;
    int64_t m_windows1252Texts = 0;
    std::string m_decoded;
    ConstValue m_nil;
    ConstValue m_environment;
};

bool DSRSerialReader::Impl::fits(int64_t more)
{
    const int64_t held = int64_t(m_bytes.size()) + m_valueBytes;
    if (more >= 0 && more <= m_budget - held)
        return true;
    if (!m_outOfMemory) {
        m_outOfMemory = true;
        m_needed = more >= 0 && more <= std::numeric_limits<int64_t>::max() - held
                       ? held + more
                       : std::numeric_limits<int64_t>::max();
    }
    return false;
}

bool DSRSerialReader::Impl::charge(int64_t bytes)
{
    if (!fits(bytes))
        return false;
    m_valueBytes += bytes;
    return true;
}

bool DSRSerialReader::Impl::have(int64_t n)
{
    if (n < 0)
        return false;
    const int64_t missing = m_at + n - m_bytes.size();
    if (missing <= 0)
        return true;
    if (!m_source || !fits(missing))
        return false;
    // Inflated bytes already read are let go: a long stream costs the part
    // at hand, not its length. (What a vector claims must still fit whole,
    // so a bomb fails at once.)
    if (m_at >= k_inflateStep) {
        m_bytes.remove(0, m_at);
        m_at = 0;
    }
    // More than is missing comes at once, but no more than half the room
    // left, which the values read from the bytes need too.
    const int64_t room = m_budget - int64_t(m_bytes.size()) - m_valueBytes;
    const int64_t step = std::max(missing, std::min(k_inflateStep, room / 2));
    return m_source->read(&m_bytes, step) && m_at + n <= m_bytes.size();
}

// The bytes n elements of binarySize bytes take at least in the file.
static int64_t leastFileBytes(int64_t n, int64_t binarySize, bool ascii)
{
    return n * (ascii ? 2 : binarySize);
}

bool DSRSerialReader::Impl::claims(int64_t n, int64_t binarySize, int64_t storedSize)
{
    // n is a length (at most k_maxLength) or a count of 32 bits, and the
    // sizes small: the products cannot overflow.
    if (n < 0 || n > DSRSerialReader::k_maxLength)
        return false;
    const int64_t fileBytes = leastFileBytes(n, binarySize, m_form == Form::Ascii);
    const int64_t stored = n * storedSize;
    if (m_source ? !fits(std::max<int64_t>(m_at + fileBytes - m_bytes.size(), 0) + stored) : !have(fileBytes))
        return false;
    return charge(stored);
}

bool DSRSerialReader::Impl::holds(int64_t n, int64_t binarySize, int64_t storedSize)
{
    return claims(n, binarySize, storedSize) && have(leastFileBytes(n, binarySize, m_form == Form::Ascii));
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

// A vector's length: a 32-bit count, or -1 and the two halves of a longer
// one, which R allows up to 2^52 - 1.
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
    const uint64_t whole = uint64_t(high) << 32 | low;
    value = int64_t(std::min<uint64_t>(whole, uint64_t(DSRSerialReader::k_maxLength) + 1));
    return whole <= uint64_t(DSRSerialReader::k_maxLength);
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

// A text in UTF-8: from Latin-1 where R marks it so, from the file's
// declared encoding where it is unmarked and that is not UTF-8; bytes that
// are still no UTF-8 (an unmarked text of R on Windows, in a file that
// declares no encoding or UTF-8) are read as Windows-1252, as the other
// readers read text that is no UTF-8, or as Latin-1 where Windows-1252
// leaves a byte undefined.
QByteArray DSRSerialReader::Impl::decode(const QByteArray &raw, uint32_t levels)
{
    if (levels & kLatin1Mask)
        return QString::fromLatin1(raw).toUtf8();
    QByteArray text = raw;
    if (!(levels & (kUtf8Mask | kAsciiMask)) && m_converter != iconv_t(-1)) {
        QByteArray converted(raw.size() * 4 + 4, '\0');
        char *in = const_cast<char *>(raw.constData());
        size_t inLeft = size_t(raw.size());
        char *out = converted.data();
        size_t outLeft = size_t(converted.size());
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_converter, &in, &inLeft, &out, &outLeft) != size_t(-1)) {
            converted.truncate(converted.size() - qsizetype(outLeft));
            text = converted;
        }
    }
    if (ds_is_valid_utf8(text.constData(), size_t(text.size())))
        return text;
    ++m_windows1252Texts;
    if (ds_decode_text(raw.constData(), size_t(raw.size()), &m_decoded))
        return QByteArray(m_decoded.data(), qsizetype(m_decoded.size()));
    return QString::fromLatin1(raw).toUtf8();
}

Value DSRSerialReader::Impl::node(DSRValue::Type type, bool object)
{
    if (!charge(k_nodeBytes))
        return nullptr;
    auto value = std::make_shared<DSRValue>();
    value->type = type;
    value->object = object;
    return value;
}

ConstValue DSRSerialReader::Impl::file(bool *workspace)
{
    if (!have(2) || !fits(0))
        return nullptr;
    // The ASCII form, moved as text from Windows, may end its lines in CR
    // LF: the header's line breaks say so, and elsewhere a CR is a blank.
    const auto lineBreak = [this](qsizetype at, char form) {
        if (have(at - m_at + 1) && m_bytes[at] == '\n')
            return qsizetype(1);
        return form == 'A' && have(at - m_at + 2) && m_bytes[at] == '\r' && m_bytes[at + 1] == '\n' ? qsizetype(2)
                                                                                                    : qsizetype(0);
    };
    *workspace = false;
    if (have(5) && m_bytes.startsWith("RD")) {
        const char kind = m_bytes[2];
        if (kind != 'X' && kind != 'A' && kind != 'B')
            return nullptr;
        if (const qsizetype end = lineBreak(4, kind)) {
            *workspace = true;
            m_at = 4 + end;
        }
    }
    if (!have(2))
        return nullptr;
    const char form = m_bytes[m_at];
    const qsizetype end = lineBreak(m_at + 1, form);
    if (!end)
        return nullptr;
    switch (form) {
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
    m_at += 1 + end;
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

ConstValue DSRSerialReader::Impl::itemWith(uint32_t flags)
{
    const Nest nest(m_depth);
    const uint32_t type = flags & 0xFF;
    // A symbol nests nothing but its name: it is read at any depth, so that
    // what refers to it later (a tag, a call's head) finds it.
    if (nest.tooDeep() && type != DSRValue::Symbol)
        return skip(SkipStep::withFlags(SkipStep::ItemWithFlags, flags)) ? node(DSRValue::Nested) : nullptr;
    const bool object = flags >> 8 & 1;
    const bool hasAttributes = flags >> 9 & 1;
    Value value;
    switch (type) {
    case kNilValue:
    case kUnboundValue:
    case kMissingArg:
        return shared(DSRValue::Nil);
    case kEmptyEnv:
    case kBaseEnv:
    case kGlobalEnv:
    case kBaseNamespaceSxp:
        return shared(DSRValue::Environment);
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
        // Its name, read here rather than as an item: a name one level
        // below the depth limit would be skipped.
        uint32_t nameFlags;
        DSRString name;
        if (!u32(nameFlags) || (nameFlags & 0xFF) != kCharSxp || !text(name, nameFlags) ||
            ((nameFlags >> 9 & 1) && !item()) || !(value = node(DSRValue::Symbol)))
            return nullptr;
        value->tags.push_back(name.text);
        return remember(value);
    }
    case DSRValue::Environment: {
        // R numbers the environment before its parts: a part may refer to it.
        ConstValue environment = remember(node(DSRValue::Environment));
        int32_t locked;
        if (!environment || !i32(locked))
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
    case DSRValue::WeakReference: {
        // Numbered before its parts and attributes, which may refer back to
        // it: they are read and dropped (the value says only what it is),
        // so that no value holds itself.
        ConstValue pointer = remember(node(DSRValue::Type(type), object));
        if (!pointer)
            return nullptr;
        if (type == DSRValue::ExternalPointer && (!item() || !item())) // the protected value and the tag
            return nullptr;
        DSRValue dropped;
        if (hasAttributes && !attributesOf(dropped))
            return nullptr;
        return pointer;
    }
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
        if (!(value = node(DSRValue::Character)))
            return nullptr;
        value->strings.emplace_back();
        if (!text(value->strings.back(), flags) || (hasAttributes && !item()))
            return nullptr;
        return value;
    }
    case DSRValue::Logical:
    case DSRValue::Integer:
    case DSRValue::Real:
    case DSRValue::Complex:
    case DSRValue::Raw:
        if (!(value = node(DSRValue::Type(type), object)) || !numbers(type, value.get()))
            return nullptr;
        break;
    case DSRValue::Character:
        if (!(value = node(DSRValue::Character, object)) || !stringVector(*value))
            return nullptr;
        break;
    case DSRValue::List:
    case DSRValue::Expression: {
        // A list that is no object is only ever described: its first items
        // are built and the rest read past, so that millions of items cost
        // neither memory nor time.
        int64_t n;
        if (!length(n) || !claims(n, 4, 0))
            return nullptr;
        const int64_t kept = object ? n : std::min(n, DSRValue::k_keptListItems);
        if (!charge(kept * int64_t(sizeof(ConstValue))) || !(value = node(DSRValue::Type(type), object)))
            return nullptr;
        value->items.reserve(size_t(kept));
        for (int64_t i = 0; i < kept; ++i) {
            ConstValue element = item();
            if (!element)
                return nullptr;
            value->items.push_back(std::move(element));
        }
        value->unreadItems = n - kept;
        if (value->unreadItems > 0 && !skip(SkipStep::of(SkipStep::Items, value->unreadItems)))
            return nullptr;
        break;
    }
    case DSRValue::ByteCode: {
        // The count of the calls its parts share, then the code.
        int32_t shared;
        if (!i32(shared) || !skip(SkipStep::of(SkipStep::Code)))
            return nullptr;
        value = node(DSRValue::ByteCode, object);
        break;
    }
    case DSRValue::S4:
        value = node(DSRValue::S4, object);
        break;
    default:
        return nullptr;
    }
    if (!value || (hasAttributes && !attributesOf(*value)))
        return nullptr;
    return value;
}

// A pairlist, call, function, promise or dots: its cells one after another
// (read in a loop, not by recursion, for long lists), each with its
// attributes, tag and value; the first cell's attributes are the whole's.
Value DSRSerialReader::Impl::pairlist(uint32_t flags)
{
    Value value = node(DSRValue::Type(flags & 0xFF), flags >> 8 & 1);
    if (!value)
        return nullptr;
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
        if (!car || !charge(int64_t(sizeof(ConstValue) + sizeof(QByteArray))))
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
    if (!bytes(size, raw) || !charge(size))
        return false;
    out.text = decode(raw, flags >> 12);
    return true;
}

bool DSRSerialReader::Impl::stringVector(DSRValue &value)
{
    int64_t n;
    if (!length(n) || !claims(n, 8, sizeof(DSRString)))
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

bool DSRSerialReader::Impl::numbers(uint32_t type, DSRValue *value)
{
    int64_t n;
    if (!length(n))
        return false;
    // Each element's bytes in the file (binary) and once read.
    int64_t fileSize = 0, storedSize = 0;
    int parts = 1;
    switch (type) {
    case DSRValue::Logical:
    case DSRValue::Integer:
        fileSize = storedSize = 4;
        break;
    case DSRValue::Real:
        fileSize = storedSize = 8;
        break;
    case DSRValue::Complex:
        fileSize = 16;
        parts = 2;
        break;
    default: // raw bytes
        fileSize = 1;
        break;
    }
    if (!holds(n, fileSize, value ? storedSize : 0))
        return false;
    if (value && (type == DSRValue::Logical || type == DSRValue::Integer)) {
        value->ints.resize(size_t(n));
        for (int32_t &x : value->ints)
            if (!i32(x))
                return false;
        return true;
    }
    if (value && type == DSRValue::Real) {
        value->reals.resize(size_t(n));
        for (double &x : value->reals)
            if (!real(x))
                return false;
        return true;
    }
    // Passed over: complex numbers and bytes, which no table holds, and
    // any vector skipped.
    if (m_form != Form::Ascii) {
        m_at += n * fileSize;
        return true;
    }
    QByteArray w;
    for (int64_t i = 0; i < n * parts; ++i)
        if (!word(w))
            return false;
    return true;
}

bool DSRSerialReader::Impl::skip(SkipStep first)
{
    std::vector<SkipStep> todo;
    todo.push_back(std::move(first));
    size_t counted = 0;
    while (!todo.empty()) {
        // The stack grows with what is left to read at each level, which
        // the file's bytes bound; it is held to the budget all the same.
        if (todo.capacity() > counted) {
            if (!charge(int64_t((todo.capacity() - counted) * sizeof(SkipStep))))
                return false;
            counted = todo.capacity();
        }
        // One of several items is read while the rest wait where they are:
        // a list of millions of items is one step.
        if (SkipStep &items = todo.back(); items.kind == SkipStep::Items && items.count > 1) {
            --items.count;
            uint32_t flags;
            if (!u32(flags) || !skipItem(flags, todo))
                return false;
            continue;
        }
        SkipStep step = std::move(todo.back());
        todo.pop_back();
        switch (step.kind) {
        case SkipStep::Items:
        case SkipStep::ItemWithFlags: {
            uint32_t flags = step.flags;
            if (step.kind == SkipStep::Items && !u32(flags))
                return false;
            if (!skipItem(flags, todo))
                return false;
            break;
        }
        case SkipStep::Texts: {
            if (step.count > 1)
                todo.push_back(SkipStep::of(SkipStep::Texts, step.count - 1));
            uint32_t flags;
            DSRString text;
            if (!u32(flags) || (flags & 0xFF) != kCharSxp || !this->text(text, flags))
                return false;
            if (flags >> 9 & 1)
                todo.push_back(SkipStep::of(SkipStep::Items));
            break;
        }
        case SkipStep::Code:
            todo.push_back(SkipStep::of(SkipStep::ConstantCount));
            todo.push_back(SkipStep::of(SkipStep::Items));
            break;
        case SkipStep::ConstantCount: {
            int32_t constants;
            if (!i32(constants) || !claims(constants, 4, 0))
                return false;
            if (constants > 0)
                todo.push_back(SkipStep::of(SkipStep::Constants, constants));
            break;
        }
        case SkipStep::Constants: {
            if (step.count > 1)
                todo.push_back(SkipStep::of(SkipStep::Constants, step.count - 1));
            int32_t type;
            if (!i32(type))
                return false;
            if (type == DSRValue::ByteCode)
                todo.push_back(SkipStep::of(SkipStep::Code));
            else if (isByteCodeLanguage(type))
                todo.push_back(SkipStep::withFlags(SkipStep::Language, uint32_t(type)));
            else
                todo.push_back(SkipStep::of(SkipStep::Items));
            break;
        }
        case SkipStep::Language:
            if (!skipLanguage(int32_t(step.flags), todo))
                return false;
            break;
        case SkipStep::TypedLanguage: {
            int32_t type;
            if (!i32(type))
                return false;
            todo.push_back(SkipStep::withFlags(SkipStep::Language, uint32_t(type)));
            break;
        }
        case SkipStep::Remember:
            m_refs.push_back(std::move(step.value));
            break;
        }
    }
    return true;
}

// One item whose flags were read, as itemWith() reads it: what it holds
// directly is read here; the items within it are pushed, last first.
bool DSRSerialReader::Impl::skipItem(uint32_t flags, std::vector<SkipStep> &todo)
{
    const uint32_t type = flags & 0xFF;
    const int64_t attributes = flags >> 9 & 1;
    switch (type) {
    case kNilValue:
    case kUnboundValue:
    case kMissingArg:
    case kEmptyEnv:
    case kBaseEnv:
    case kGlobalEnv:
    case kBaseNamespaceSxp:
        return true;
    case kRefSxp: {
        int32_t index = int32_t(flags >> 8);
        if (index == 0 && !i32(index))
            return false;
        return index >= 1 && size_t(index) <= m_refs.size();
    }
    case kPersistSxp:
        return skipStringVector() && remember(node(DSRValue::Unreadable));
    case kPackageSxp:
    case kNamespaceSxp:
        return skipStringVector() && remember(node(DSRValue::Environment));
    case DSRValue::Symbol: {
        // Symbols are kept: later references name attributes and columns
        // by them.
        uint32_t nameFlags;
        DSRString name;
        Value symbol = node(DSRValue::Symbol);
        if (!symbol || !u32(nameFlags) || (nameFlags & 0xFF) != kCharSxp || !text(name, nameFlags))
            return false;
        symbol->tags.push_back(name.text);
        SkipStep remembered = SkipStep::of(SkipStep::Remember);
        remembered.value = symbol;
        todo.push_back(std::move(remembered));
        if (nameFlags >> 9 & 1)
            todo.push_back(SkipStep::of(SkipStep::Items));
        return true;
    }
    case DSRValue::Environment: {
        int32_t locked;
        if (!remember(node(DSRValue::Environment)) || !i32(locked))
            return false;
        todo.push_back(SkipStep::of(SkipStep::Items, 4));
        return true;
    }
    case DSRValue::Pairlist:
    case DSRValue::Language:
    case DSRValue::Closure:
    case DSRValue::Promise:
    case DSRValue::DotDotDot:
        // A cell: its attributes, tag and value, then the rest of the list,
        // which is an item too.
        todo.push_back(SkipStep::of(SkipStep::Items, attributes + (flags >> 10 & 1) + 2));
        return true;
    case kAltrepSxp:
        todo.push_back(SkipStep::of(SkipStep::Items, 3)); // its class, state and attributes
        return true;
    case DSRValue::ExternalPointer:
    case DSRValue::WeakReference:
        if (!remember(node(DSRValue::Type(type))))
            return false;
        if (const int64_t parts = (type == DSRValue::ExternalPointer ? 2 : 0) + attributes)
            todo.push_back(SkipStep::of(SkipStep::Items, parts));
        return true;
    case DSRValue::Special:
    case DSRValue::Builtin: {
        int32_t size;
        QByteArray name;
        if (!i32(size) || size < 0 || !bytes(size, name))
            return false;
        break;
    }
    case kCharSxp: {
        DSRString text;
        if (!this->text(text, flags))
            return false;
        break;
    }
    case DSRValue::Logical:
    case DSRValue::Integer:
    case DSRValue::Real:
    case DSRValue::Complex:
    case DSRValue::Raw:
        if (!numbers(type, nullptr))
            return false;
        break;
    case DSRValue::Character: {
        int64_t n;
        if (!length(n) || !claims(n, 8, 0))
            return false;
        if (attributes)
            todo.push_back(SkipStep::of(SkipStep::Items));
        if (n > 0)
            todo.push_back(SkipStep::of(SkipStep::Texts, n));
        return true;
    }
    case DSRValue::List:
    case DSRValue::Expression: {
        int64_t n;
        if (!length(n) || !claims(n, 4, 0))
            return false;
        // The elements, then the attributes.
        if (n + attributes > 0)
            todo.push_back(SkipStep::of(SkipStep::Items, n + attributes));
        return true;
    }
    case DSRValue::ByteCode: {
        int32_t shared;
        if (!i32(shared))
            return false;
        if (attributes)
            todo.push_back(SkipStep::of(SkipStep::Items));
        todo.push_back(SkipStep::of(SkipStep::Code));
        return true;
    }
    case DSRValue::S4:
        break;
    default:
        return false;
    }
    if (attributes)
        todo.push_back(SkipStep::of(SkipStep::Items));
    return true;
}

// A call in the compiler's shorthand: a reference to one written before,
// or its attributes and tag, then its head and rest, each led by its type.
bool DSRSerialReader::Impl::skipLanguage(int32_t type, std::vector<SkipStep> &todo)
{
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
        const bool attributes = type == int32_t(kAttrLangSxp) || type == int32_t(kAttrListSxp);
        // The attributes and the tag, then the head and the rest.
        todo.push_back(SkipStep::of(SkipStep::TypedLanguage));
        todo.push_back(SkipStep::of(SkipStep::TypedLanguage));
        todo.push_back(SkipStep::of(SkipStep::Items, attributes ? 2 : 1));
        return true;
    }
    default:
        todo.push_back(SkipStep::of(SkipStep::Items));
        return true;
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
    ConstValue list = item();
    if (!list)
        return nullptr;
    QByteArray className;
    if (!info->items.empty() && info->items[0]->type == DSRValue::Symbol)
        className = info->items[0]->tags[0];
    ConstValue unpacked;
    if (className == "compact_intseq" || className == "compact_realseq")
        unpacked = sequence(className, *state);
    else if (className == "deferred_string")
        unpacked = deferredText(*state);
    else if (className.startsWith("wrap_") && !state->items.empty())
        unpacked = state->items[0];
    else
        unpacked = node(DSRValue::Unreadable);
    // The value takes the form's attributes: a copy, which the budget
    // counts as it counted the original.
    if (!unpacked || !charge(int64_t(unpacked->ints.size() * 4 + unpacked->reals.size() * 8 +
                                     unpacked->strings.size() * sizeof(DSRString) +
                                     unpacked->items.size() * sizeof(ConstValue))))
        return nullptr;
    auto value = std::make_shared<DSRValue>(*unpacked);
    value->object = object;
    value->attributes.clear();
    for (size_t i = 0; i < list->items.size() && i < list->tags.size(); ++i)
        value->attributes.emplace_back(list->tags[i], list->items[i]);
    return value;
}

// R's n1:n2 and its doubles, stored as their count, start and step: kept
// so when long, written out when short.
ConstValue DSRSerialReader::Impl::sequence(const QByteArray &className, const DSRValue &state)
{
    if (state.type != DSRValue::Real || state.reals.size() != 3)
        return nullptr;
    const double count = state.reals[0], start = state.reals[1], step = state.reals[2];
    const auto whole = [](double x) { return std::isfinite(x) && x == std::floor(x); };
    if (!whole(count) || count < 0 || count > double(DSRSerialReader::k_maxLength))
        return nullptr;
    const bool integers = className == "compact_intseq";
    const auto n = int64_t(count);
    if (integers) {
        const auto isInt32 = [&](double x) { return whole(x) && x > INT32_MIN && x <= INT32_MAX; };
        if (!isInt32(start) || !isInt32(step) || (n > 0 && !isInt32(start + double(n - 1) * step)))
            return nullptr;
    } else if (!std::isfinite(start) || !std::isfinite(step)) {
        return nullptr;
    }
    Value value = node(integers ? DSRValue::Integer : DSRValue::Real);
    if (!value)
        return nullptr;
    auto compact = std::make_shared<DSRValue::Compact>();
    compact->kind = integers ? DSRValue::Compact::IntegerSequence : DSRValue::Compact::RealSequence;
    compact->count = n;
    compact->start = start;
    compact->step = step;
    value->compact = compact;
    if (n > k_writtenOutAtOnce)
        return value;
    return charge(value->writtenOutBytes()) ? DSRValue::writtenOut(value) : nullptr;
}

// R's as.character of numbers, kept as the numbers and the scipen option
// of the session that made them: written out as R writes them, when short.
ConstValue DSRSerialReader::Impl::deferredText(const DSRValue &state)
{
    if (state.type != DSRValue::Pairlist || state.items.empty())
        return nullptr;
    const ConstValue &numbers = state.items[0];
    int scipen = 0;
    if (state.items.size() > 1 && state.items[1]->ints.size() == 1 && state.items[1]->ints[0] != INT32_MIN)
        scipen = std::clamp(state.items[1]->ints[0], -100, 100);
    const bool integers = numbers->type == DSRValue::Integer || numbers->type == DSRValue::Logical;
    if (!integers && numbers->type != DSRValue::Real)
        return nullptr;
    Value value = node(DSRValue::Character);
    if (!value)
        return nullptr;
    auto compact = std::make_shared<DSRValue::Compact>();
    compact->kind = DSRValue::Compact::NumberTexts;
    compact->count = numbers->length();
    compact->numbers = numbers;
    compact->scipen = scipen;
    value->compact = compact;
    if (compact->count > k_writtenOutAtOnce)
        return value;
    return charge(value->writtenOutBytes()) ? DSRValue::writtenOut(value) : nullptr;
}

const DSRValue *DSRValue::attribute(const char *name) const
{
    return attributeValue(name).get();
}

std::shared_ptr<const DSRValue> DSRValue::attributeValue(const char *name) const
{
    for (const auto &[key, value] : attributes)
        if (key == name)
            return value;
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
    if (compact)
        return compact->count;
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
        return int64_t(items.size()) + unreadItems;
    default:
        return 0;
    }
}

int64_t DSRValue::writtenOutBytes() const
{
    if (!compact)
        return 0;
    switch (compact->kind) {
    case Compact::IntegerSequence:
        return compact->count * 4;
    case Compact::RealSequence:
        return compact->count * 8;
    case Compact::NumberTexts:
        return compact->count * (int64_t(sizeof(DSRString)) + k_numberTextBytes) + compact->numbers->writtenOutBytes();
    }
    return 0;
}

std::shared_ptr<const DSRValue> DSRValue::writtenOut(const std::shared_ptr<const DSRValue> &value)
{
    if (!value || !value->compact)
        return value;
    const Compact &compact = *value->compact;
    auto out = std::make_shared<DSRValue>();
    out->type = value->type;
    out->object = value->object;
    out->attributes = value->attributes;
    const auto n = size_t(compact.count);
    switch (compact.kind) {
    case Compact::IntegerSequence:
        out->ints.resize(n);
        for (size_t i = 0; i < n; ++i)
            out->ints[i] = int32_t(compact.start + double(i) * compact.step);
        break;
    case Compact::RealSequence:
        out->reals.resize(n);
        for (size_t i = 0; i < n; ++i)
            out->reals[i] = compact.start + double(i) * compact.step;
        break;
    case Compact::NumberTexts: {
        const std::shared_ptr<const DSRValue> numbers = writtenOut(compact.numbers);
        const bool integers = numbers->type == Integer || numbers->type == Logical;
        out->strings.resize(n);
        for (size_t i = 0; i < n; ++i) {
            DSRString &s = out->strings[i];
            if (integers) {
                s.na = i >= numbers->ints.size() || numbers->ints[i] == INT32_MIN;
                if (!s.na)
                    s.text = QByteArray::number(numbers->ints[i]);
            } else {
                s.na = i >= numbers->reals.size() || isRNa(numbers->reals[i]);
                if (!s.na)
                    s.text = rDoubleText(numbers->reals[i], compact.scipen);
            }
        }
        break;
    }
    }
    return out;
}

DSRSerialReader::DSRSerialReader(QByteArray file, int64_t budget) : m_impl(new Impl(std::move(file), budget)) {}

DSRSerialReader::~DSRSerialReader() = default;

std::shared_ptr<const DSRValue> DSRSerialReader::read()
{
    std::shared_ptr<const DSRValue> root;
    try {
        root = m_impl->file(&m_workspace);
    } catch (const std::bad_alloc &) {
        m_outcome = Outcome::OutOfMemory;
        return nullptr;
    }
    m_outcome = root ? Outcome::Read : m_impl->outOfMemory() ? Outcome::OutOfMemory : Outcome::Damaged;
    return root;
}

int64_t DSRSerialReader::heldBytes() const
{
    return m_impl->held();
}

int64_t DSRSerialReader::windows1252Texts() const
{
    return m_impl->windows1252Texts();
}
