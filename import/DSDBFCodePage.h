#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The code page a dBase file declares, and the reading of its texts into
// UTF-8. A file declares it in its header's language-driver byte (shapelib
// reports it as "LDID/201"), or in a .cpg file beside it, as shapefiles do
// ("UTF-8", "1251", "ISO 8859-5"). A file that declares none, or one this
// reader does not know, is read as the other importers read text: UTF-8
// where the bytes are UTF-8, else Windows-1252.
class DSDBFCodePage
{
public:
    // From shapelib's code page string (null or empty for none).
    explicit DSDBFCodePage(const char *declared);
    ~DSDBFCodePage();
    DSDBFCodePage(const DSDBFCodePage &) = delete;
    DSDBFCodePage &operator=(const DSDBFCodePage &) = delete;

    // The text of the bytes (up to length or their first zero byte).
    QByteArray decode(const char *bytes, size_t length) const;

    // The declaration this reader cannot follow ("LDID/104"), empty when it
    // follows it or there is none.
    QString unknown() const { return m_unknown; }

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
    // Mazovia, Polish DOS, which iconv lacks: code page 437 but for the
    // letters of 86 to A7.
    bool m_mazovia = false;
    QString m_unknown;
};
