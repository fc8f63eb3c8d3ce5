#include "import/DSDBFCodePage.h"

#include "import/ds_text_decoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// The code pages of the language-driver byte, as dBase, FoxPro and their
// successors number them; null where none is known.
const char *languageDriverCodePage(int driver)
{
    switch (driver) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19:
    case 0x1B:
        return "CP437";
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D:
    case 0x25: case 0x37:
        return "CP850";
    case 0x03: case 0x57: case 0x58: case 0x59:
        return "CP1252";
    case 0x04:
        return "MACINTOSH";
    case 0x08: case 0x17: case 0x66:
        return "CP865";
    case 0x13: case 0x7B:
        return "CP932";
    case 0x1C: case 0x6C:
        return "CP863";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87:
        return "CP852";
    case 0x24:
        return "CP860";
    case 0x26: case 0x65:
        return "CP866";
    case 0x4D: case 0x7A:
        return "CP936";
    case 0x4E: case 0x79:
        return "CP949";
    case 0x4F: case 0x78:
        return "CP950";
    case 0x50: case 0x7C:
        return "CP874";
    case 0x67:
        return "CP861";
    case 0x6A: case 0x86:
        return "CP737";
    case 0x6B: case 0x88:
        return "CP857";
    case 0x7D:
        return "CP1255";
    case 0x7E:
        return "CP1256";
    case 0x96:
        return "MAC-CYRILLIC";
    case 0x97:
        return "MAC-CENTRALEUROPE";
    case 0x98:
        return "MACGREEK";
    case 0xC8:
        return "CP1250";
    case 0xC9:
        return "CP1251";
    case 0xCA:
        return "CP1254";
    case 0xCB:
        return "CP1253";
    case 0xCC:
        return "CP1257";
    default:
        return nullptr;
    }
}

constexpr int k_mazovia = 0x69;

// Mazovia's letters from 86 to A7; 0 where code page 437's stand.
constexpr char16_t k_mazoviaLetters[0xA8 - 0x86] = {
    0x0105, 0,      0,      0,      0,      0,      0,      0x0107, 0,      0x0104, // 86-8F
    0x0118, 0x0119, 0x0142, 0,      0,      0x0106, 0,      0,      0x015A, 0,      // 90-99
    0,      0,      0x0141, 0,      0x015B, 0,                                      // 9A-9F
    0x0179, 0x017B, 0x00F3, 0x00D3, 0x0144, 0x0143, 0x017A, 0x017C,                 // A0-A7
};

// A .cpg file's name for a code page, as iconv names it: "1251" is
// Windows' code page, "ISO 88595" ISO 8859-5.
std::string iconvName(const QByteArray &cpg)
{
    const QByteArray name = cpg.trimmed().toUpper();
    bool number = false;
    name.toInt(&number);
    if (number)
        return "CP" + name.toStdString();
    if (name.startsWith("ISO 8859") || name.startsWith("ISO8859")) {
        const QByteArray part = name.mid(name.indexOf("8859") + 4);
        return "ISO-8859-" + part.mid(part.startsWith('-') ? 1 : 0).toStdString();
    }
    return name.toStdString();
}

void appendUtf8(QByteArray *out, char16_t c)
{
    out->append(QString(QChar(c)).toUtf8());
}

} // namespace

struct DSDBFCodePage::Converter
{
    iconv_t handle;
    ~Converter() { iconv_close(handle); }
};

DSDBFCodePage::DSDBFCodePage(const char *declared)
{
    const QByteArray text = QByteArray(declared ? declared : "").trimmed();
    if (text.isEmpty())
        return;
    std::string name;
    if (text.startsWith("LDID/")) {
        const int driver = text.mid(5).toInt();
        m_mazovia = driver == k_mazovia;
        const char *page = m_mazovia ? "CP437" : languageDriverCodePage(driver);
        if (page)
            name = page;
    } else {
        name = iconvName(text);
    }
    // UTF-8 is the default's first choice already.
    if (name == "UTF-8" || name == "UTF8")
        return;
    const iconv_t handle = name.empty() ? iconv_t(-1) : iconv_open("UTF-8", name.c_str());
    if (handle == iconv_t(-1)) {
        m_unknown = QString::fromLatin1(text);
        m_mazovia = false;
        return;
    }
    m_converter.reset(new Converter{handle});
}

DSDBFCodePage::~DSDBFCodePage() = default;

QByteArray DSDBFCodePage::decode(const char *bytes, size_t length) const
{
    length = strnlen(bytes, length);
    if (!m_converter) {
        std::string utf8;
        if (ds_decode_text(bytes, length, &utf8))
            return QByteArray::fromStdString(utf8);
        return QString::fromLatin1(bytes, qsizetype(length)).toUtf8();
    }
    QByteArray out;
    const auto convert = [&](const char *from, size_t n) {
        QByteArray converted(qsizetype(n) * 4 + 4, '\0');
        char *in = const_cast<char *>(from);
        char *to = converted.data();
        size_t outLeft = size_t(converted.size());
        iconv(m_converter->handle, nullptr, nullptr, nullptr, nullptr);
        while (n > 0 && iconv(m_converter->handle, &in, &n, &to, &outLeft) == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // A byte the code page leaves undefined: the replacement mark.
            const char mark[] = "\xEF\xBF\xBD";
            if (outLeft < 3)
                break;
            std::memcpy(to, mark, 3);
            to += 3, outLeft -= 3, ++in, --n;
        }
        out.append(converted.constData(), converted.size() - qsizetype(outLeft));
    };
    if (!m_mazovia) {
        convert(bytes, length);
        return out;
    }
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const char16_t letter = c >= 0x86 && c < 0xA8 ? k_mazoviaLetters[c - 0x86] : 0;
        if (!letter)
            continue;
        convert(bytes + start, i - start);
        appendUtf8(&out, letter);
        start = i + 1;
    }
    convert(bytes + start, length - start);
    return out;
}
