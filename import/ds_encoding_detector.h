#pragma once

#include <QByteArray>

// The legacy encoding of text that is not UTF-8 (a delimited-text file, the
// texts of a statistical-package file), told and converted through ICU.

// What ICU's character-set detector makes of the bytes (their first 64 KiB):
// the encoding it finds most likely ("windows-1252", "Shift_JIS", ...) and
// how sure it is, 0 to 100. An empty name when it finds none.
struct ds_detected_encoding_s
{
    QByteArray name;
    int confidence = 0;
};
ds_detected_encoding_s ds_detect_encoding(const QByteArray &bytes);

// The confidence from which the detector's answer is taken over UTF-8 and
// Windows-1252: ICU gives 100 to long text in a multi-byte encoding and
// rarely passes 30 on a few lines of it.
inline constexpr int k_confident_encoding = 50;

// Whether the encoding (as the detector names it) is a multi-byte encoding
// of Chinese, Japanese or Korean text (GB18030, Shift_JIS, EUC-JP, EUC-KR,
// Big5), whose bytes constrain each other enough for a clean conversion of
// a whole text to mean something.
bool ds_is_east_asian_encoding(const QByteArray &name);
// Whether it is a single-byte encoding of Latin script (or UTF-8), which a
// reading as Windows-1252 renders nearly as meant.
bool ds_is_latin_encoding(const QByteArray &name);

// Converts the bytes from the encoding to UTF-8, stopping at the first byte
// the encoding does not map. False, leaving the bytes as they were, when
// there is one or ICU does not know the encoding.
bool ds_convert_to_utf8(QByteArray *bytes, const char *encoding);

// How a text that is not UTF-8 was read by ds_read_legacy_text: the
// encoding it was converted from (empty when it was left as it is, to be
// read as UTF-8 where it is, else as Windows-1252), and what the detector
// named, however sure.
struct ds_legacy_reading_s
{
    QByteArray encoding;
    QByteArray detected;
};
// Converts a text that is not UTF-8 to UTF-8 from the encoding it is in,
// where that can be told: the one the detector names with confidence (but
// Windows-1252 and Latin-1, which are read text by text), or a multi-byte
// East Asian one it names at all, when the whole text converts; else the
// locale's encoding when it is not UTF-8 and the whole text converts. The
// text is left as it is otherwise.
ds_legacy_reading_s ds_read_legacy_text(QByteArray *text);
