#include "import/ds_sas7bdat_rows.h"

#include <QFile>
#include <QLocale>
#include <QtEndian>

namespace {

// The layout of a data file, as far as the row count needs it.
struct Layout
{
    bool u64 = false;
    bool littleEndian = true;
    qint64 headerSize = 0;
    qint64 pageSize = 0;
    quint64 pageCount = 0;
};

template <class T>
T readAt(const QByteArray &bytes, qsizetype at, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<T>(bytes.constData() + at) : qFromBigEndian<T>(bytes.constData() + at);
}

constexpr qsizetype k_headerStart = 256;

// The file header: its size, the page size and count. None for a header
// that is not one.
std::optional<Layout> readLayout(QFile &file)
{
    const QByteArray header = file.read(k_headerStart);
    if (header.size() < k_headerStart)
        return std::nullopt;
    Layout layout;
    layout.u64 = uchar(header[32]) == 0x33;
    const qsizetype pad = uchar(header[35]) == 0x33 ? 4 : 0;
    if (header[37] != 0 && header[37] != 1)
        return std::nullopt;
    layout.littleEndian = header[37] == 1;
    layout.headerSize = readAt<quint32>(header, 196 + pad, layout.littleEndian);
    layout.pageSize = readAt<quint32>(header, 200 + pad, layout.littleEndian);
    layout.pageCount = layout.u64 ? readAt<quint64>(header, 204 + pad, layout.littleEndian)
                                  : readAt<quint32>(header, 204 + pad, layout.littleEndian);
    // ReadStat's own bounds on a header it reads.
    if (layout.headerSize < 1024 || layout.pageSize < 1024 || layout.headerSize > (1 << 24) ||
        layout.pageSize > (1 << 24) || layout.pageCount > (1 << 24))
        return std::nullopt;
    return layout;
}

constexpr quint16 k_pageTypeMask = 0x0F00;
constexpr quint16 k_dataPage = 0x0100;
constexpr quint16 k_compressedPage = 0x9000;
constexpr quint32 k_rowSizeSignature = 0xF7F7F7F7;

// The row count of the row-size subheader on the page, if it holds one.
std::optional<uint64_t> rowCountOnPage(const QByteArray &page, const Layout &layout)
{
    const qsizetype pageHeader = layout.u64 ? 40 : 24;
    const qsizetype pointerSize = layout.u64 ? 24 : 12;
    const qsizetype word = layout.u64 ? 8 : 4;
    const bool le = layout.littleEndian;
    const quint16 subheaders = readAt<quint16>(page, pageHeader - 4, le);
    for (qsizetype i = 0; i < subheaders; ++i) {
        const qsizetype pointer = pageHeader + i * pointerSize;
        if (pointer + pointerSize > page.size())
            return std::nullopt;
        const quint64 offset = layout.u64 ? readAt<quint64>(page, pointer, le) : readAt<quint32>(page, pointer, le);
        const quint64 length =
            layout.u64 ? readAt<quint64>(page, pointer + word, le) : readAt<quint32>(page, pointer + word, le);
        const qsizetype countAt = layout.u64 ? 48 : 24;
        if (length < quint64(countAt + word) || offset > quint64(page.size()) ||
            length > quint64(page.size()) - offset)
            continue;
        quint32 signature = readAt<quint32>(page, qsizetype(offset), le);
        if (!le && layout.u64 && signature == 0xFFFFFFFF)
            signature = readAt<quint32>(page, qsizetype(offset) + 4, le);
        if (signature != k_rowSizeSignature)
            continue;
        return layout.u64 ? readAt<quint64>(page, qsizetype(offset) + countAt, le)
                          : readAt<quint32>(page, qsizetype(offset) + countAt, le);
    }
    return std::nullopt;
}

// What a file whose rows are compressed by a method the library does not
// read holds: the method's mark ("SASYZCR2", RDC), among the descriptions
// on its first pages. Empty for none, or the one it reads ("SASYZCRL").
QString compressionFault(QFile &file)
{
    static const QByteArray k_mark = "SASYZ";
    if (!file.seek(0))
        return {};
    const QByteArray head = file.read(qint64(1) << 20);
    const qsizetype at = head.indexOf(k_mark);
    if (at < 0 || at + 8 > head.size())
        return {};
    const QByteArray method = head.mid(at, 8);
    if (method == "SASYZCRL")
        return {};
    if (method == "SASYZCR2")
        return QStringLiteral("its rows are compressed by the RDC method (“SASYZCR2”), which cannot be read");
    QString shown;
    for (const char c : method)
        shown += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    return QStringLiteral("its rows are compressed by an unknown method (“%1”)").arg(shown);
}

} // namespace

std::optional<uint64_t> ds_sas7bdat_row_count(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Layout> layout = readLayout(file);
    if (!layout)
        return std::nullopt;
    // The subheaders that describe the rows come on the pages before the
    // first page of rows only.
    for (quint64 i = 0; i < layout->pageCount; ++i) {
        if (!file.seek(layout->headerSize + qint64(i) * layout->pageSize))
            return std::nullopt;
        const QByteArray page = file.read(layout->pageSize);
        if (page.size() < layout->pageSize)
            return std::nullopt;
        const qsizetype typeAt = (layout->u64 ? 40 : 24) - 8;
        const quint16 type = readAt<quint16>(page, typeAt, layout->littleEndian);
        if ((type & k_pageTypeMask) == k_dataPage)
            return std::nullopt;
        if (type & k_compressedPage)
            continue;
        if (const std::optional<uint64_t> rows = rowCountOnPage(page, *layout))
            return rows;
    }
    return std::nullopt;
}

QString ds_sas7bdat_fault(const QString &path)
{
    // What every SAS data file starts with.
    static const QByteArray k_magic =
        QByteArray::fromHex("000000000000000000000000c2ea8160b31411cfbd92080009c7318c181f1011");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be opened");
    const qint64 size = file.size();
    if (size < k_headerStart)
        return QStringLiteral("it is too short for a SAS data file's header (%1 bytes)").arg(size);
    if (!file.peek(k_magic.size()).startsWith(k_magic))
        return QStringLiteral("it does not start as a SAS data file does");
    const std::optional<Layout> layout = readLayout(file);
    if (!layout)
        return QStringLiteral("its header is damaged");
    const QLocale c = QLocale::c();
    if (size < layout->headerSize)
        return QStringLiteral("it ends inside its header, which takes %1 bytes; the file holds %2")
            .arg(c.toString(layout->headerSize), c.toString(size));
    const qint64 whole = layout->headerSize + qint64(layout->pageCount) * layout->pageSize;
    if (size >= whole)
        return compressionFault(file);
    const qint64 pages = (size - layout->headerSize) / layout->pageSize;
    const QString announced =
        QStringLiteral("its header announces %1 pages of %2 bytes, %3 bytes in all, and it holds %4")
            .arg(c.toString(qulonglong(layout->pageCount)), c.toString(layout->pageSize), c.toString(whole),
                 c.toString(size));
    if ((size - layout->headerSize) % layout->pageSize == 0) {
        const qulonglong missing = layout->pageCount - quint64(pages);
        return (missing == 1 ? QStringLiteral("%1 of its pages is missing: %2")
                             : QStringLiteral("%1 of its pages are missing: %2"))
            .arg(c.toString(missing), announced);
    }
    return QStringLiteral("it ends inside page %1 of %2: %3")
        .arg(c.toString(pages + 1), c.toString(qulonglong(layout->pageCount)), announced);
}
