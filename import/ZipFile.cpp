#include "import/ZipFile.h"

#include "import/ZipException.h"
#include "import/ZipReadStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unzip.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// "Version made by": Unix (3) in the high byte, format 4.5 (zip64) in the
// low one.
constexpr uLong k_madeByUnix = 3 << 8 | 45;

// unzLocateFile refuses a name of this many bytes or more (its
// UNZ_MAXFILENAMEINZIP, which unzip.h does not export).
constexpr qsizetype k_minizipLongestLookup = 256;

// Deflate inflates by at most 1032 to 1; the slack covers tiny entries.
constexpr uint64_t k_maxDeflateRatio = 1032;
constexpr uint64_t k_ratioSlack = 4096;

int32_t compressionLevel(const unz_file_info64 &info)
{
    if (info.compression_method == 0)
        return 0;
    switch ((info.flag >> 1) & 3) {
    case 0:
        return -1;
    case 1:
        return 9;
    default:
        return 1;
    }
}

// A central directory field that says "see the zip64 extra field".
constexpr uint64_t k_zip64Marker = 0xFFFFFFFF;

// Debian's minizip 1.1 compares these fields with (unsigned long)-1, which
// on a 64-bit system never matches, so it never takes an entry's sizes from
// its zip64 extra field: an entry of 4 GiB or more would list as 4 GiB less
// one byte. The sizes are taken from the field here (block 1: the
// uncompressed size, then the compressed size, each only where its 32-bit
// field holds the marker), so that the listing is true; reading such an
// entry is refused (checkEntrySizes), as minizip would stop at 4 GiB.
void takeZip64Sizes(unz_file_info64 *info, const QByteArray &extra)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const auto *p = reinterpret_cast<const uchar *>(extra.constData() + at);
        const int id = p[0] | p[1] << 8, length = p[2] | p[3] << 8;
        if (at + 4 + length > extra.size())
            return;
        if (id == 1) {
            qsizetype field = at + 4;
            for (ZPOS64_T *size : {&info->uncompressed_size, &info->compressed_size}) {
                if (*size != k_zip64Marker)
                    continue;
                if (field + 8 > at + 4 + length)
                    return;
                uint64_t value = 0;
                for (int i = 7; i >= 0; --i)
                    value = value << 8 | uchar(extra[field + i]);
                *size = value;
                field += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

// minizip cannot open an archive without entries (its end record then
// starts the file): such bytes are taken as an empty archive.
bool isEmptyArchive(const QByteArray &start)
{
    return start.size() >= 22 && start.startsWith("PK\x05\x06") && start.mid(8, 4) == QByteArray(4, '\0');
}

QByteArray startOfFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(22) : QByteArray();
}

// The DOS date fields hold 1980 to 2107 at two seconds' resolution: a date
// outside is stored as the nearest one inside, not wrapped into nonsense.
tm_zip dosTime(const QDateTime &date)
{
    static const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    static const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58));
    QDateTime local = date.isValid() ? date.toLocalTime() : first;
    local = std::clamp(local, first, last);
    const QDate d = local.date();
    const QTime t = local.time();
    return tm_zip{uInt(t.second()), uInt(t.minute()), uInt(t.hour()), uInt(d.day()), uInt(d.month() - 1),
                  uInt(d.year())};
}

// The process's umask, read without changing it (umask() would, for
// every thread, while it is read); 022 where the system does not tell.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

// A file beside `path` for the writer, which the caller removes or renames;
// empty when the folder cannot take one. With `copyOf`, it starts as a copy
// of that file (its permissions too); empty when the copy fails.
QString makeScratchFile(const QString &path, const QString &copyOf)
{
    QTemporaryFile scratch(path + QStringLiteral(".XXXXXX"));
    if (!scratch.open())
        return QString();
    // The archive keeps the permissions of the file it replaces; a new one
    // gets what the umask leaves of 0666, as any new file (a scratch file
    // starts private).
    struct stat replaced{};
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &replaced) == 0 ? replaced.st_mode & 07777
                                                                                     : 0666 & ~processUmask();
    if (::fchmod(scratch.handle(), mode) != 0)
        return QString();
    if (!copyOf.isEmpty()) {
        QFile source(copyOf);
        if (!source.open(QIODevice::ReadOnly))
            return QString();
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 n; (n = source.read(block.data(), block.size())) != 0;)
            if (n < 0 || scratch.write(block.constData(), n) != n)
                return QString();
        if (!scratch.flush())
            return QString();
    }
    scratch.setAutoRemove(false);
    return scratch.fileName();
}

uint32_t little32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

uint16_t little16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return uint16_t(u[0] | u[1] << 8);
}

void putLittle(QByteArray *out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((value >> (8 * i)) & 0xFF));
}

// Debian's minizip 1.1 writes the zip64 end records only for a central
// directory beyond 4 GiB: with 65,535 entries or more below that it leaves
// 0xFFFF, "see the zip64 record", in the end record and no such record, and
// readers (its own too) then see 65,535 entries. This adds the records to an
// archive it just closed: the entries are counted in the central directory,
// and the zip64 end record and its locator go before a new end record.
// True when the archive needs nothing or was mended; false when it could not
// be read or written.
bool addZip64EndRecords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() < 22 || !file.seek(file.size() - 22))
        return false;
    const qint64 endAt = file.size() - 22;
    const QByteArray end = file.read(22);
    if (end.size() != 22 || little32(end.constData()) != 0x06054b50 || little16(end.constData() + 10) != 0xFFFF)
        return true;
    QByteArray before;
    if (endAt >= 20 && file.seek(endAt - 20))
        before = file.read(20);
    if (before.size() == 20 && little32(before.constData()) == 0x07064b50)
        return true; // the records are there
    const uint64_t directorySize = little32(end.constData() + 12), directoryAt = little32(end.constData() + 16);
    if (directoryAt + directorySize != uint64_t(endAt) || !file.seek(qint64(directoryAt)))
        return false;
    uint64_t entries = 0;
    for (uint64_t at = directoryAt; at < directoryAt + directorySize; ++entries) {
        const QByteArray header = file.read(46);
        if (header.size() != 46 || little32(header.constData()) != 0x02014b50)
            return false;
        at += 46 + little16(header.constData() + 28) + little16(header.constData() + 30) +
              little16(header.constData() + 32);
        if (!file.seek(qint64(at)))
            return false;
    }
    QByteArray records;
    putLittle(&records, 0x06064b50, 4); // the zip64 end of central directory record
    putLittle(&records, 44, 8);         // its size after this field
    putLittle(&records, 45, 2);         // made by: version 4.5
    putLittle(&records, 45, 2);         // needed to extract
    putLittle(&records, 0, 4);          // this disk
    putLittle(&records, 0, 4);          // the disk where the directory starts
    putLittle(&records, entries, 8);    // entries on this disk
    putLittle(&records, entries, 8);    // entries in all
    putLittle(&records, directorySize, 8);
    putLittle(&records, directoryAt, 8);
    putLittle(&records, 0x07064b50, 4); // its locator
    putLittle(&records, 0, 4);          // the disk of the record
    putLittle(&records, uint64_t(endAt), 8);
    putLittle(&records, 1, 4);          // disks in all
    records += end;
    return file.seek(endAt) && file.write(records) == records.size() && file.flush();
}

// Puts the finished scratch file's bytes on the disk before it replaces the
// archive, so that a crash leaves either archive whole.
bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

// The archive bytes and a read position, behind minizip's file functions.
struct ZipFile::MemoryArchive
{
    QByteArray data;
    uint64_t position = 0;

    static voidpf open(voidpf opaque, const void *, int) { return opaque; }
    static uLong read(voidpf, voidpf stream, void *buffer, uLong size)
    {
        auto *self = static_cast<MemoryArchive *>(stream);
        const uint64_t total = uint64_t(self->data.size());
        const uint64_t n = self->position >= total ? 0 : std::min<uint64_t>(size, total - self->position);
        std::memcpy(buffer, self->data.constData() + self->position, n);
        self->position += n;
        return uLong(n);
    }
    static uLong write(voidpf, voidpf, const void *, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) { return static_cast<MemoryArchive *>(stream)->position; }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto *self = static_cast<MemoryArchive *>(stream);
        const uint64_t total = uint64_t(self->data.size());
        if (origin == ZLIB_FILEFUNC_SEEK_SET) {
            if (offset > total)
                return -1;
            self->position = offset;
            return 0;
        }
        // Relative seeks may go back: minizip passes a negative distance in
        // the unsigned offset (as fseeko takes it).
        const int64_t base = int64_t(origin == ZLIB_FILEFUNC_SEEK_CUR ? self->position : total);
        const int64_t distance = int64_t(offset);
        if ((distance < 0 && -distance > base) || (distance > 0 && uint64_t(distance) > total - uint64_t(base)))
            return -1;
        self->position = uint64_t(base + distance);
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

ZipFile::ZipFile(const QString &fileName) : ZipFile(fileName, ZipFileModeUnzip)
{
}

ZipFile::ZipFile(const QString &fileName, int32_t mode) : m_fileName(fileName), m_mode(mode)
{
    switch (mode) {
    case ZipFileModeUnzip:
        break;
    case ZipFileModeCreate:
        openWriter(makeScratchFile(fileName, QString()), APPEND_STATUS_CREATE);
        return;
    case ZipFileModeAppend:
        openWriter(QFileInfo(fileName).isFile() ? makeScratchFile(fileName, fileName) : QString(),
                   APPEND_STATUS_ADDINZIP);
        return;
    default:
        throw ZipException(QStringLiteral("Unknown mode %1").arg(mode));
    }
    const QByteArray path = fileName.toUtf8();
    m_archiveSize = uint64_t(QFileInfo(fileName).size());
    m_unzFile = unzOpen64(path.constData());
    m_empty = !m_unzFile && isEmptyArchive(startOfFile(fileName));
    if (!m_unzFile && !m_empty)
        throw ZipException(QStringLiteral("Can't open '%1'").arg(m_fileName));
}

ZipFile::ZipFile(const QByteArray &data, const QString &name)
    : m_fileName(name), m_archiveSize(uint64_t(data.size())), m_memory(std::make_unique<MemoryArchive>())
{
    m_memory->data = data;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = MemoryArchive::open;
    functions.zread_file = MemoryArchive::read;
    functions.zwrite_file = MemoryArchive::write;
    functions.ztell64_file = MemoryArchive::tell;
    functions.zseek64_file = MemoryArchive::seek;
    functions.zclose_file = MemoryArchive::close;
    functions.zerror_file = MemoryArchive::error;
    functions.opaque = m_memory.get();
    m_unzFile = unzOpen2_64("", &functions);
    m_empty = !m_unzFile && isEmptyArchive(data);
    if (!m_unzFile && !m_empty)
        throw ZipException(QStringLiteral("Can't open '%1'").arg(m_fileName));
}

ZipFile::~ZipFile()
{
    if (m_unzFile)
        unzClose(m_unzFile);
    abandonWriter();
}

void ZipFile::openWriter(const QString &scratch, int append)
{
    if (!scratch.isEmpty()) {
        m_scratchPath = scratch;
        void *zip = zipOpen64(scratch.toUtf8().constData(), append);
        if (zip) {
            m_writer = std::make_shared<ZipWriteStream::Writer>();
            m_writer->zipFile = zip;
            return;
        }
        QFile::remove(scratch);
        m_scratchPath.clear();
    }
    throw ZipException(QStringLiteral("Can't open '%1'").arg(m_fileName));
}

// Frees a writer that was not closed, and its scratch file: the archive at
// the path stays as it was.
void ZipFile::abandonWriter()
{
    if (m_writer && m_writer->zipFile) {
        zipClose(m_writer->zipFile, nullptr);
        *m_writer = ZipWriteStream::Writer();
    }
    if (!m_scratchPath.isEmpty())
        QFile::remove(m_scratchPath);
    m_scratchPath.clear();
}

void ZipFile::closeWriter()
{
    void *zip = m_writer->zipFile;
    *m_writer = ZipWriteStream::Writer();
    // zipClose frees the handle whatever it answers.
    int result = zipClose(zip, nullptr);
    if (result == ZIP_OK && (!addZip64EndRecords(m_scratchPath) || !syncFile(m_scratchPath) ||
                             std::rename(QFile::encodeName(m_scratchPath).constData(),
                                         QFile::encodeName(m_fileName).constData()) != 0))
        result = ZIP_ERRNO;
    if (result == ZIP_OK)
        m_scratchPath.clear();
    abandonWriter();
    if (result != ZIP_OK)
        throw ZipException(QStringLiteral("Error in closing '%1'").arg(m_fileName), result);
}

void ZipFile::requireUnzipMode() const
{
    if (m_mode != ZipFileModeUnzip)
        throw ZipException(QStringLiteral("Operation not permitted without Unzip mode"));
}

void *ZipFile::writer()
{
    if (m_mode == ZipFileModeUnzip)
        throw ZipException(QStringLiteral("Operation not permitted with Unzip mode"));
    if (!m_writer->zipFile)
        throw ZipException(QStringLiteral("Operation not permitted on the closed archive '%1'").arg(m_fileName));
    return m_writer->zipFile;
}

std::unique_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName(const QString &fileNameInZip,
                                                                 int32_t compressionLevel)
{
    return writeFileInZipWithName(fileNameInZip, QDateTime::currentDateTime(), compressionLevel);
}

std::unique_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName(const QString &fileNameInZip,
                                                                 const QDateTime &fileDate, int32_t compressionLevel)
{
    void *zip = writer();
    const QByteArray name = fileNameInZip.toUtf8();
    // minizip would write a longer name's length cut to 16 bits, and starts
    // an entry before deflate refuses a level: both are refused here first.
    if (name.size() > 0xFFFF || compressionLevel < -1 || compressionLevel > 9)
        throw ZipException(QStringLiteral("Error in opening '%1' in zipfile").arg(fileNameInZip), ZIP_PARAMERROR);
    zip_fileinfo info{};
    info.tmz_date = dosTime(fileDate);
    // Made on Unix, with a Unix file mode: unzip then takes the name's bytes
    // as they are (for an archive "made by" MS-DOS it reads them as code
    // page 437 even under the UTF-8 flag, and warns that they differ from
    // the local header's) and extracts a readable file or folder.
    info.external_fa = uLong(name.endsWith('/') ? 040755 : 0100644) << 16;
    // Bit 11 tells other readers that the name is UTF-8, not code page 437.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
    const uLong flagBase = ascii ? 0 : 0x800;
    // A stream of an entry left open would write into the new one: it is
    // closed first, as minizip would, and its stream refuses from now on.
    m_writer->openEntry = 0;
    const int result = zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               compressionLevel == 0 ? 0 : Z_DEFLATED, compressionLevel, 0,
                                               -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, k_madeByUnix, flagBase, 1);
    if (result != ZIP_OK)
        throw ZipException(QStringLiteral("Error in opening '%1' in zipfile").arg(fileNameInZip), result);
    m_writer->openEntry = ++m_entries;
    return std::make_unique<ZipWriteStream>(m_writer, m_entries, fileNameInZip);
}

std::unique_ptr<ZipWriteStream> ZipFile::writeFileInZipWithName(const QString &fileNameInZip,
                                                                 const QDateTime &fileDate, int32_t compressionLevel,
                                                                 const QString &password, uint64_t)
{
    writer();
    // Debian's minizip enciphers through a CRC table read at the wrong
    // width, so no reader can decipher what it writes under a password (and
    // its own reader deciphers nothing): an encrypted entry is refused
    // before anything is written, not written unreadable.
    if (!password.isNull())
        throw ZipException(QStringLiteral("Error in opening '%1' in zipfile").arg(fileNameInZip), ZIP_PARAMERROR);
    return writeFileInZipWithName(fileNameInZip, fileDate, compressionLevel);
}

void *ZipFile::handle()
{
    requireUnzipMode();
    if (!m_unzFile)
        throw ZipException(QStringLiteral("Operation not permitted on the closed archive '%1'").arg(m_fileName));
    return m_unzFile;
}

uint64_t ZipFile::numFilesInZip()
{
    requireUnzipMode();
    if (m_empty)
        return 0;
    unz_global_info64 info{};
    const int result = unzGetGlobalInfo64(handle(), &info);
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in getting global info in '%1'").arg(m_fileName), result);
    return info.number_entry;
}

QList<FileInZipInfo> ZipFile::listFileInZipInfos()
{
    const uint64_t n = numFilesInZip();
    QList<FileInZipInfo> infos;
    if (n < 1)
        return infos;
    goToFirstFileInZip();
    for (uint64_t i = 0; i < n; ++i) {
        infos.append(getCurrentFileInZipInfo());
        // A directory that claims more entries than it holds ends the list.
        if (i + 1 < n && !goToNextFileInZip())
            break;
    }
    return infos;
}

void ZipFile::goToFirstFileInZip()
{
    const int result = unzGoToFirstFile(handle());
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in going to first file in zip in '%1'").arg(m_fileName), result);
}

bool ZipFile::goToNextFileInZip()
{
    const int result = unzGoToNextFile(handle());
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in going to next file in zip in '%1'").arg(m_fileName), result);
    return true;
}

bool ZipFile::locateFileInZip(const QString &fileNameInZip)
{
    requireUnzipMode();
    if (m_empty)
        return false;
    const QByteArray name = fileNameInZip.toUtf8();
    // minizip looks up names of up to 255 bytes; a longer one is found by
    // walking the directory, and a miss leaves the current entry as it was.
    int result;
    if (name.size() < k_minizipLongestLookup) {
        result = unzLocateFile(handle(), name.constData(), 1);
    } else {
        unz64_file_pos current{};
        const bool hadCurrent = unzGetFilePos64(handle(), &current) == UNZ_OK;
        for (result = unzGoToFirstFile(m_unzFile); result == UNZ_OK; result = unzGoToNextFile(m_unzFile))
            if (getCurrentFileInZipInfo().name == fileNameInZip)
                return true;
        if (hadCurrent)
            unzGoToFilePos64(m_unzFile, &current);
    }
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in going to next file in zip in '%1'").arg(m_fileName), result);
    return true;
}

FileInZipInfo ZipFile::getCurrentFileInZipInfo()
{
    unz_file_info64 info{};
    // minizip leaves a name that fills the buffer unterminated: it gets one
    // byte less than the buffer, which stays zero. A name longer than the
    // usual buffer is read again whole (the field holds at most 65535
    // bytes), so that a listed name locates its entry.
    QByteArray name(256, '\0');
    int result = unzGetCurrentFileInfo64(handle(), &info, name.data(), uLong(name.size() - 1), nullptr, 0, nullptr, 0);
    if (result == UNZ_OK && info.size_filename >= uLong(name.size())) {
        name = QByteArray(qsizetype(info.size_filename) + 1, '\0');
        result = unzGetCurrentFileInfo64(m_unzFile, &info, name.data(), uLong(name.size() - 1), nullptr, 0, nullptr, 0);
    }
    if (result == UNZ_OK && (info.uncompressed_size == k_zip64Marker || info.compressed_size == k_zip64Marker)) {
        QByteArray extra(qsizetype(info.size_file_extra), '\0');
        result = unzGetCurrentFileInfo64(m_unzFile, &info, nullptr, 0, extra.data(), uLong(extra.size()), nullptr, 0);
        takeZip64Sizes(&info, extra);
    }
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in getting current file info in '%1'").arg(m_fileName), result);
    const tm_unz &t = info.tmu_date;
    const QDateTime date(QDate(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday)),
                         QTime(int(t.tm_hour), int(t.tm_min), int(t.tm_sec)));
    return FileInZipInfo{QString::fromUtf8(name.constData()),
                         info.uncompressed_size,
                         compressionLevel(info),
                         (info.flag & 1) != 0,
                         info.compressed_size,
                         date,
                         info.crc,
                         int32_t(info.compression_method)};
}

std::unique_ptr<ZipReadStream> ZipFile::readCurrentFileInZip()
{
    return readCurrentFileInZipWithPassword(QString());
}

std::unique_ptr<ZipReadStream> ZipFile::readCurrentFileInZipWithPassword(const QString &password)
{
    const FileInZipInfo info = getCurrentFileInZipInfo();
    const QByteArray secret = password.toUtf8();
    const int result = unzOpenCurrentFilePassword(handle(), password.isNull() ? nullptr : secret.constData());
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in opening current file in '%1'").arg(m_fileName), result);
    return std::make_unique<ZipReadStream>(m_unzFile, info.name);
}

void ZipFile::close()
{
    if (m_mode != ZipFileModeUnzip) {
        if (m_writer->zipFile)
            closeWriter();
        return;
    }
    if (!m_unzFile)
        return;
    const int result = unzClose(m_unzFile);
    m_unzFile = nullptr;
    if (result != UNZ_OK)
        throw ZipException(QStringLiteral("Error in closing '%1'").arg(m_fileName), result);
}

void ZipFile::checkEntrySizes(const FileInZipInfo &info, uint64_t maxLength) const
{
    const auto fail = [&](const char *why) {
        throw ZipException(QStringLiteral("Can't read '%1' in '%2': %3").arg(info.name, m_fileName, QLatin1String(why)));
    };
    if (info.crypted)
        fail("the entry is encrypted");
    if (info.length >= k_zip64Marker || info.size >= k_zip64Marker)
        fail("its sizes need zip64, which this reader cannot read");
    if (info.size > m_archiveSize)
        fail("its compressed size exceeds the archive");
    if (info.length > maxLength)
        fail("it is larger than this reader accepts");
    if (info.method == 0 ? info.length != info.size
                         : info.length > info.size * k_maxDeflateRatio + k_ratioSlack)
        fail("its size does not fit its compressed data");
}

std::optional<QByteArray> ZipFile::readEntry(const QString &fileNameInZip, uint64_t maxLength)
{
    QByteArray data;
    const auto append = [&data](const char *bytes, qsizetype size) {
        data.append(bytes, size);
        return true;
    };
    // One piece: the buffer is the entry's checked length.
    if (!readEntryInChunks(fileNameInZip, append, qsizetype(k_maxEntryLength), maxLength))
        return std::nullopt;
    return data;
}

bool ZipFile::readEntryInChunks(const QString &fileNameInZip, const ChunkSink &sink, qsizetype chunk,
                                uint64_t maxLength)
{
    if (!locateFileInZip(fileNameInZip))
        return false;
    const FileInZipInfo info = getCurrentFileInZipInfo();
    checkEntrySizes(info, maxLength);
    // A read never inflates past the length the directory gives (it throws
    // short of it, and stops at it), so an entry that would pass the limit
    // is refused before a byte of it is inflated.
    if (info.length > m_inflateLimit - std::min(m_inflated, m_inflateLimit))
        throw ZipInflateLimitException(QStringLiteral("Reading '%1' in '%2' would pass the limit of %3 bytes for the "
                                                      "archive")
                                           .arg(info.name, m_fileName)
                                           .arg(m_inflateLimit),
                                       m_inflateLimit);
    std::unique_ptr<ZipReadStream> stream = readCurrentFileInZip();
    QByteArray buffer(qsizetype(std::min<uint64_t>(uint64_t(std::max<qsizetype>(chunk, 1)), info.length)), Qt::Uninitialized);
    uint64_t total = 0;
    while (total < info.length) {
        const uint64_t n =
            stream->readDataWithBuffer(buffer.data(), std::min<uint64_t>(uint64_t(buffer.size()), info.length - total));
        if (n == 0)
            break;
        total += n;
        m_inflated += n;
        if (m_inflated > m_inflateLimit) {
            unzCloseCurrentFile(m_unzFile);
            throw ZipInflateLimitException(
                QStringLiteral("Reading '%1' in '%2' passed the limit of %3 bytes for the archive")
                    .arg(info.name, m_fileName)
                    .arg(m_inflateLimit),
                m_inflateLimit);
        }
        if (!sink(buffer.constData(), qsizetype(n))) {
            unzCloseCurrentFile(m_unzFile);
            return true;
        }
    }
    if (total != info.length)
        throw ZipException(QStringLiteral("Error in reading '%1' in the zipfile: it ends after %2 of %3 bytes")
                               .arg(info.name)
                               .arg(total)
                               .arg(info.length));
    stream->finishedReading();
    return true;
}
