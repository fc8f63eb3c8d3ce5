#pragma once

#include "import/FileInZipInfo.h"
#include "import/ZipWriteStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ZipReadStream;

// How a ZipFile opens its archive.
enum ZipFileMode : int32_t {
    ZipFileModeUnzip = 0,  // read an existing archive
    ZipFileModeCreate = 1, // write a new archive
    ZipFileModeAppend = 2, // add entries to an existing archive
};

// A zip archive over minizip, opened for reading (unzip mode) or writing
// (create and append modes). Reading counts, lists, locates and reads
// entries; the reader keeps one current entry, which locating, stepping and
// reading move. Writing adds entries one at a time through a
// ZipWriteStream. Every failure throws ZipException with a reason naming
// the archive or entry; only a missing entry and the end of the list are
// ordinary answers. An operation of the other side throws "Operation not
// permitted without Unzip mode" or "Operation not permitted with Unzip
// mode" (error 0).
//
// Sizes and offsets come from the archive and are not trusted: an entry is
// read only when its sizes fit the archive and the limits below, and a read
// that ends before the directory's length, or whose CRC-32 does not match,
// throws. Nothing reads past a buffer on a damaged archive.
//
// Writing goes to a scratch file beside the archive, renamed over it only
// when close() has written the central directory: a failure (a full disk,
// say) or a ZipFile destroyed without close() leaves the file at the path
// as it was, and no half-written archive. Entries are written with zip64
// fields, so an entry or an archive may pass 4 GiB.
//
// One thread at a time. The archive closes on close(); destruction closes a
// reader and abandons a writer.
class ZipFile
{
public:
    // The most a whole-entry read inflates: no workbook or document part
    // comes near it, and it keeps a forged directory from asking for
    // gigabytes.
    static constexpr uint64_t k_maxEntryLength = uint64_t(1) << 30;

    // Opens the archive at the path; a file that is not a zip archive throws
    // "Can't open '<path>'" (error 0).
    explicit ZipFile(const QString &fileName);
    // Opens the archive at the path in a ZipFileMode: unzip as above; create
    // makes a new archive (replacing a file at the path when it closes);
    // append adds to an existing archive. A folder that cannot be written or
    // an append to a file that is not an archive throws "Can't open
    // '<path>'", another mode "Unknown mode <mode>" (error 0).
    ZipFile(const QString &fileName, int32_t mode);
    // Opens an archive held in memory, for reading; `name` stands for it in
    // messages.
    ZipFile(const QByteArray &data, const QString &name);
    ~ZipFile();
    ZipFile(const ZipFile &) = delete;
    ZipFile &operator=(const ZipFile &) = delete;

    const QString &fileName() const { return m_fileName; }
    int32_t mode() const { return m_mode; }

    // Entries of the central directory.
    uint64_t numFilesInZip();
    // Every entry in directory order; the last one stays current.
    QList<FileInZipInfo> listFileInZipInfos();
    void goToFirstFileInZip();
    // False at the end of the list.
    bool goToNextFileInZip();
    // Makes the entry with exactly this name (case-sensitive) current; false
    // when there is none.
    bool locateFileInZip(const QString &fileNameInZip);
    FileInZipInfo getCurrentFileInZipInfo();
    // Opens the current entry; the stream borrows this archive.
    std::unique_ptr<ZipReadStream> readCurrentFileInZip();
    std::unique_ptr<ZipReadStream> readCurrentFileInZipWithPassword(const QString &password);
    // Starts a new entry and returns the stream that writes it; the entry
    // is dated now (local wall-clock time, to two seconds), or `fileDate`.
    // Level 0 stores the entry, -1 deflates at zlib's default, 1-9 at that
    // level. A name in UTF-8 beyond ASCII is flagged as UTF-8 for other
    // readers. Starting an entry closes the one open before it. A name of
    // more than 65535 bytes or a level outside -1..9 throws "Error in
    // opening '<entry>' in zipfile" with minizip's result.
    std::unique_ptr<ZipWriteStream> writeFileInZipWithName(const QString &fileNameInZip, int32_t compressionLevel);
    std::unique_ptr<ZipWriteStream> writeFileInZipWithName(const QString &fileNameInZip, const QDateTime &fileDate,
                                                           int32_t compressionLevel);
    // The same, encrypted with the password and the data's CRC-32. Debian's
    // minizip cannot encrypt readably: a password (any but a null string)
    // throws "Error in opening '<entry>' in zipfile" (error -102) and
    // writes nothing.
    std::unique_ptr<ZipWriteStream> writeFileInZipWithName(const QString &fileNameInZip, const QDateTime &fileDate,
                                                           int32_t compressionLevel, const QString &password,
                                                           uint64_t crc32);

    // Closes the archive; later calls throw. Closing twice is harmless. A
    // writer writes its central directory and puts the archive in place;
    // when that fails it throws "Error in closing '<path>'" and the file at
    // the path is as it was before.
    void close();

    // The whole entry named, inflated: nullopt when the archive has no such
    // entry, an empty array for an empty entry. Throws when the entry is
    // damaged, encrypted, shorter than its directory says, fails its CRC-32,
    // or claims more than `maxLength` bytes or more than its compressed
    // bytes can inflate to. An entry of 4 GiB or more (zip64 sizes) is
    // listed with its true sizes but not read: the system's minizip reads
    // no zip64 sizes or offsets, and stops such an entry at 4 GiB.
    std::optional<QByteArray> readEntry(const QString &fileNameInZip, uint64_t maxLength = k_maxEntryLength);

    // The same entry handed to `sink` in pieces of at most `chunk` bytes as
    // it inflates, with the same checks; false when there is no such entry.
    // A sink that answers false stops the read (the entry is closed, not
    // checked further). Throws as readEntry does.
    using ChunkSink = std::function<bool(const char *data, qsizetype size)>;
    bool readEntryInChunks(const QString &fileNameInZip, const ChunkSink &sink, qsizetype chunk = 1 << 20,
                           uint64_t maxLength = k_maxEntryLength);

    // The most bytes all reads of this archive may inflate together, from
    // here on: a read whose entry's length would pass it throws
    // ZipInflateLimitException before it inflates anything (and, should the
    // length lie, as it passes it), so a bomb is refused at once, not after
    // its gigabytes. Unlimited until set.
    void setInflateLimit(uint64_t bytes) { m_inflateLimit = bytes; }
    uint64_t inflated() const { return m_inflated; }
    uint64_t archiveSize() const { return m_archiveSize; }

private:
    struct MemoryArchive;
    void requireUnzipMode() const;
    void *handle(); // the open reader, or throws
    void *writer(); // the open writer, or throws
    void openWriter(const QString &scratch, int append);
    void closeWriter();
    void abandonWriter();
    void checkEntrySizes(const FileInZipInfo &info, uint64_t maxLength) const;

    QString m_fileName;
    int32_t m_mode = ZipFileModeUnzip;
    void *m_unzFile = nullptr;
    std::shared_ptr<ZipWriteStream::Writer> m_writer; // modes 1 and 2
    QString m_scratchPath;                          // what the writer writes, renamed to m_fileName
    uint64_t m_entries = 0;                         // entries started, numbering the streams
    bool m_empty = false;  // an archive without entries, which minizip does not open
    uint64_t m_archiveSize = 0;
    uint64_t m_inflated = 0, m_inflateLimit = UINT64_MAX;
    std::unique_ptr<MemoryArchive> m_memory;
};
