#include "import/DSDBFMemoFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

// The memo file's header, whatever its layout.
constexpr qint64 k_headerSize = 512;
constexpr char k_memoEndMark = '\x1A';

// The file beside tablePath named as it with the extension given, in any
// case ("people.DBT" for "people.dbf"); empty when there is none.
QString sibling(const QString &tablePath, const QString &extension)
{
    const QFileInfo table(tablePath);
    const QString wanted = table.completeBaseName() + QLatin1Char('.') + extension;
    const QDir folder = table.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return {};
}

} // namespace

bool DSDBFMemoFile::keepsFoxProMemos(uint8_t tableVersion)
{
    return tableVersion == 0x30 || tableVersion == 0x31 || tableVersion == 0x32 || tableVersion == 0xF5 ||
           tableVersion == 0xFB;
}

std::unique_ptr<DSDBFMemoFile> DSDBFMemoFile::open(const QString &tablePath, uint8_t tableVersion)
{
    const QString dbt = sibling(tablePath, QStringLiteral("dbt"));
    const QString fpt = sibling(tablePath, QStringLiteral("fpt"));
    const bool foxPro = fpt.isEmpty() ? false : keepsFoxProMemos(tableVersion) || dbt.isEmpty();
    const QString path = foxPro ? fpt : dbt;
    if (path.isEmpty())
        return nullptr;
    const bool dBase4 = tableVersion == 0x8B || tableVersion == 0xCB;
    std::unique_ptr<DSDBFMemoFile> memo(new DSDBFMemoFile(path, foxPro ? FoxPro : dBase4 ? DBase4 : DBase3));
    if (!memo->m_file.open(QIODevice::ReadOnly))
        return nullptr;
    memo->m_size = memo->m_file.size();
    const QByteArray header = memo->m_file.read(k_headerSize);
    if (memo->m_layout == FoxPro && header.size() >= 8)
        memo->m_blockSize = qFromBigEndian<quint16>(header.constData() + 6);
    else if (memo->m_layout == DBase4 && header.size() >= 22 && qFromLittleEndian<quint16>(header.constData() + 20))
        memo->m_blockSize = qFromLittleEndian<quint16>(header.constData() + 20);
    // A block size of 0 leaves every memo damaged.
    if (memo->m_blockSize > 0)
        memo->m_firstBlock = uint64_t((k_headerSize + memo->m_blockSize - 1) / memo->m_blockSize);
    return memo;
}

DSDBFMemoFile::DSDBFMemoFile(const QString &path, Layout layout) : m_file(path), m_layout(layout) {}

void DSDBFMemoFile::setMemoStarts(std::vector<uint64_t> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    m_memoStarts = std::move(blocks);
}

QString DSDBFMemoFile::fileName() const
{
    return QFileInfo(m_file.fileName()).fileName();
}

DSDBFMemoFile::Memo DSDBFMemoFile::memoAt(uint64_t block)
{
    // Block numbers come from the table (ten digits at most, or 32 bits):
    // their offsets fit in 64 bits.
    if (m_blockSize <= 0 || block < m_firstBlock || block > uint64_t(m_size / m_blockSize))
        return {};
    const qint64 offset = qint64(block) * m_blockSize;
    if (offset >= m_size || !m_file.seek(offset))
        return {};
    return m_layout == DBase3 ? readDBase3(block) : readSized(offset);
}

DSDBFMemoFile::Memo DSDBFMemoFile::readDBase3(uint64_t block)
{
    Memo memo{Status::Text, {}};
    // The text runs to its end mark; where a writer left none, to a zero
    // byte, the next memo's block or the end of the file. Without these
    // bounds each memo of such a file would read all the memos after it.
    const auto next = std::upper_bound(m_memoStarts.cbegin(), m_memoStarts.cend(), block);
    const qint64 end = next == m_memoStarts.cend() ? m_size : std::min(m_size, qint64(*next) * m_blockSize);
    for (qint64 at = qint64(block) * m_blockSize; at < end;) {
        const QByteArray chunk = m_file.read(std::min<qint64>(k_headerSize, end - at));
        if (chunk.isEmpty())
            return {};
        const qsizetype mark = chunk.indexOf(k_memoEndMark), zero = chunk.indexOf('\0');
        if (mark >= 0 || zero >= 0) {
            memo.bytes += chunk.first(mark < 0 ? zero : zero < 0 ? mark : std::min(mark, zero));
            return memo;
        }
        memo.bytes += chunk;
        at += chunk.size();
    }
    return memo;
}

DSDBFMemoFile::Memo DSDBFMemoFile::readSized(qint64 offset)
{
    const QByteArray start = m_file.read(8);
    if (start.size() < 8)
        return {};
    Memo memo{Status::Text, {}};
    qint64 length = 0;
    if (m_layout == DBase4) {
        if (!start.startsWith(QByteArrayView("\xFF\xFF\x08\x00", 4)))
            return {};
        // The length counts the memo's own 8 bytes.
        length = qint64(qFromLittleEndian<quint32>(start.constData() + 4)) - 8;
    } else {
        const quint32 kind = qFromBigEndian<quint32>(start.constData());
        if (kind != 1)
            memo.status = Status::Binary;
        length = qFromBigEndian<quint32>(start.constData() + 4);
    }
    if (length < 0 || length > m_size - offset - 8)
        return {};
    if (memo.status == Status::Binary)
        return memo;
    memo.bytes = m_file.read(length);
    if (memo.bytes.size() != length)
        return {};
    if (const qsizetype end = memo.bytes.indexOf(k_memoEndMark); end >= 0)
        memo.bytes.truncate(end);
    return memo;
}
