#include "import/ds_encoding_detector.h"

#include <QString>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace {

struct DetectorClose
{
    void operator()(UCharsetDetector *detector) const { ucsdet_close(detector); }
};
struct ConverterClose
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

constexpr std::array<const char *, 5> k_eastAsian = {"GB18030", "Shift_JIS", "EUC-JP", "EUC-KR", "Big5"};
constexpr std::array<const char *, 8> k_latin = {"ISO-8859-1",   "ISO-8859-2",   "ISO-8859-9",   "ISO-8859-15",
                                                 "windows-1250", "windows-1252", "windows-1254", "UTF-8"};

template <size_t N>
bool isOneOf(const QByteArray &name, const std::array<const char *, N> &names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *known) { return name == known; });
}

// ICU reads this much of a text to tell its encoding.
constexpr qsizetype k_sample = qsizetype(1) << 16;

// The encoding of the process's locale when it is not UTF-8 (nor ASCII,
// which any text that is not UTF-8 exceeds); empty otherwise.
QByteArray localeEncoding()
{
    const char *codeset = nl_langinfo(CODESET);
    const QByteArray name = codeset ? QByteArray(codeset).toUpper() : QByteArray();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII")
        return {};
    return name;
}

} // namespace

ds_detected_encoding_s ds_detect_encoding(const QByteArray &bytes)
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
    const int32_t confidence = ucsdet_getConfidence(best, &status);
    if (U_FAILURE(status) || !name)
        return {};
    return {QByteArray(name), int(confidence)};
}

bool ds_is_east_asian_encoding(const QByteArray &name)
{
    return isOneOf(name, k_eastAsian);
}

bool ds_is_latin_encoding(const QByteArray &name)
{
    return isOneOf(name, k_latin);
}

bool ds_convert_to_utf8(QByteArray *bytes, const char *encoding)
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

ds_legacy_reading_s ds_read_legacy_text(QByteArray *text)
{
    ds_legacy_reading_s reading;
    const ds_detected_encoding_s detected = ds_detect_encoding(*text);
    reading.detected = detected.name;
    // Windows-1252 (and its subset Latin-1) is read text by text.
    const bool western = detected.name == "ISO-8859-1" || detected.name == "windows-1252";
    if ((detected.confidence >= k_confident_encoding || ds_is_east_asian_encoding(detected.name)) && !western &&
        !detected.name.isEmpty() && ds_convert_to_utf8(text, detected.name.constData())) {
        reading.encoding = detected.name;
        return reading;
    }
    if (const QByteArray local = localeEncoding(); !local.isEmpty() && ds_convert_to_utf8(text, local.constData()))
        reading.encoding = local;
    return reading;
}
