#include "import/ds_text_file.h"

#include "import/ds_text_decoding.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>

namespace {

QString refusal(const char *why, const QString &fileName)
{
    return QString::fromUtf8(why).arg(fileName);
}

// Drops the mark and decodes the rest; false for text that is not UTF-16.
bool decodeUtf16(QByteArray *bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder(QByteArrayView(*bytes).sliced(2));
    if (decoder.hasError())
        return false;
    *bytes = text.toUtf8();
    return true;
}

// The line (from 1) of the first NUL byte; 0 for none.
qsizetype lineOfNul(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf('\0');
    return at < 0 ? 0 : bytes.first(at).count('\n') + 1;
}


bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of the valid UTF-8 sequence at s[i], or 0 where none starts.
qsizetype utf8SequenceAt(const QByteArray &s, qsizetype i)
{
    const auto c = uchar(s[i]);
    const qsizetype n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    return n && i + n <= s.size() && ds_is_valid_utf8(s.constData() + i, size_t(n)) ? n : 0;
}

// Whether every byte above 7F that starts no UTF-8 sequence is a character
// of Windows-1252, so that each cell reads as one or the other.
bool readsAsUtf8OrWindows1252(const QByteArray &bytes)
{
    std::string decoded;
    for (qsizetype i = 0; i < bytes.size();) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
        } else if (const qsizetype n = utf8SequenceAt(bytes, i)) {
            i += n;
        } else {
            if (!ds_decode_text(bytes.constData() + i, 1, &decoded))
                return false;
            ++i;
        }
    }
    return true;
}

struct DetectorClose
{
    void operator()(UCharsetDetector *detector) const { ucsdet_close(detector); }
};
struct ConverterClose
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

// The multi-byte encodings whose bytes constrain each other enough for a
// clean conversion of a whole file to mean something.
constexpr std::array<const char *, 5> k_eastAsian = {"GB18030", "Shift_JIS", "EUC-JP", "EUC-KR", "Big5"};
// The single-byte encodings of Latin script, which the fallback to
// Windows-1252 reads nearly as they are meant.
constexpr std::array<const char *, 8> k_latin = {"ISO-8859-1",   "ISO-8859-2",   "ISO-8859-9",   "ISO-8859-15",
                                                 "windows-1250", "windows-1252", "windows-1254", "UTF-8"};

template <size_t N>
bool isOneOf(const QByteArray &name, const std::array<const char *, N> &names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *known) { return name == known; });
}

// ICU reads this much of a file to tell its encoding.
constexpr qsizetype k_sample = qsizetype(1) << 16;

// The confidence (0 to 100) from which the detector's answer is taken over
// UTF-8 and Windows-1252: ICU gives 100 to long text in a multi-byte
// encoding and rarely passes 30 on a few lines of it.
constexpr int32_t k_confident = 50;

// The name of the encoding ICU's detector finds most likely for the file,
// and its confidence; empty when it finds none.
QByteArray detectedEncoding(const QByteArray &bytes, int32_t *confidence = nullptr)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return {};
    const qsizetype length = std::min(bytes.size(), k_sample);
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(length), &status);
    const UCharsetMatch *best = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !best)
        return {};
    const char *name = ucsdet_getName(best, &status);
    if (confidence)
        *confidence = ucsdet_getConfidence(best, &status);
    return U_FAILURE(status) || !name ? QByteArray() : QByteArray(name);
}

// The encoding of the process's locale when it is not UTF-8 (nor ASCII,
// which any text of a file that is not UTF-8 exceeds); empty otherwise.
QByteArray localeEncoding()
{
    const char *codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset).toUpper() : QByteArray();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII")
        return {};
    return name;
}

// The file converted from the encoding to UTF-8, stopping at the first byte
// the encoding does not map; false when there is one.
bool convertToUtf8(QByteArray *bytes, const char *encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status))
        return false;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status) || bytes->size() > INT32_MAX / 2)
        return false;
    QString text(bytes->size(), Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                         bytes->constData(), int32_t(bytes->size()), &status);
    if (U_FAILURE(status))
        return false;
    text.truncate(length);
    *bytes = text.toUtf8();
    return true;
}

} // namespace

QString ds_text_file_to_utf8(QByteArray *bytes, const QString &fileName, QString *encoding)
{
    if (encoding)
        encoding->clear();
    const auto readAs = [encoding](const QByteArray &name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
        return QString();
    };
    if (bytes->startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) || bytes->startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return refusal("“%1” is UTF-32 text, which cannot be imported.", fileName);
    if (bytes->startsWith("\xFF\xFE") || bytes->startsWith("\xFE\xFF")) {
        const bool little = bytes->startsWith("\xFF\xFE");
        if (!decodeUtf16(bytes, little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE))
            return refusal("“%1” is not valid UTF-16 text.", fileName);
    }
    const bool printable = ds_text_holds_printable(bytes->constData(), bytes->size());
    if (!printable && !std::all_of(bytes->begin(), bytes->end(), isBlank))
        return refusal("“%1” holds no readable text.", fileName);
    if (const qsizetype line = lineOfNul(*bytes))
        return refusal("“%1” holds a NUL byte on line %2: it is not a text file.", fileName).arg(line);
    if (ds_is_valid_utf8(bytes->constData(), size_t(bytes->size())))
        return {};
    int32_t confidence = 0;
    const QByteArray detected = detectedEncoding(*bytes, &confidence);
    // Windows-1252 (and its subset Latin-1) is read below, cell by cell.
    const bool western = detected == "ISO-8859-1" || detected == "windows-1252";
    // A multi-byte encoding of Chinese, Japanese or Korean that converts
    // the whole file without a fault is one, whatever the confidence.
    if ((confidence >= k_confident || isOneOf(detected, k_eastAsian)) && !western && !detected.isEmpty() &&
        convertToUtf8(bytes, detected.constData()))
        return readAs(detected);
    if (const QByteArray local = localeEncoding(); !local.isEmpty() && convertToUtf8(bytes, local.constData()))
        return readAs(local);
    // A stray byte of no encoding in Latin text leaves its cell missing, as
    // ever; text in another encoding would lose cells throughout.
    if (readsAsUtf8OrWindows1252(*bytes) || isOneOf(detected, k_latin))
        return readAs("Windows-1252");
    return refusal("“%1” is neither UTF-8 nor Windows-1252 text, and its encoding could not be told.", fileName);
}

bool ds_text_is_plain_utf8(const char *text, qsizetype size)
{
    return !std::memchr(text, '\0', size_t(size)) && ds_is_valid_utf8(text, size_t(size));
}

DSPlainStretch ds_text_stretch_edges(const char *text, qsizetype size)
{
    DSPlainStretch stretch;
    const auto continues = [text](qsizetype i) { return (uchar(text[i]) & 0xC0) == 0x80; };
    while (stretch.leading < 4 && stretch.leading < size && continues(stretch.leading))
        ++stretch.leading;
    // The last byte that starts a sequence, among the last three.
    for (qsizetype k = 1; k <= std::min<qsizetype>(3, size); ++k) {
        if (continues(size - k))
            continue;
        const uchar c = uchar(text[size - k]);
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        stretch.spill = int(std::max<qsizetype>(length - k, 0));
        break;
    }
    return stretch;
}

DSPlainStretch ds_text_plain_stretch(const char *text, qsizetype size, qsizetype after)
{
    DSPlainStretch stretch = ds_text_stretch_edges(text, size);
    stretch.plain = stretch.leading < 4 && stretch.spill <= after && !std::memchr(text, '\0', size_t(size)) &&
                    ds_is_valid_utf8(text + stretch.leading, size_t(size + stretch.spill - stretch.leading));
    return stretch;
}

bool ds_text_stretches_plain(const std::vector<DSPlainStretch> &stretches)
{
    int spill = 0;
    for (const DSPlainStretch &stretch : stretches) {
        if (!stretch.plain || stretch.leading != spill)
            return false;
        spill = stretch.spill;
    }
    return true;
}

bool ds_text_holds_printable(const char *text, qsizetype size)
{
    return std::any_of(text, text + size, [](char c) { return uchar(c) > ' ' && uchar(c) != 0x7F; });
}
