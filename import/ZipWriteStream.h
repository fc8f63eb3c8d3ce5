#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Writes the entry that its archive has open. Made by
// ZipFile::writeFileInZipWithName; the bytes go to the archive's writer, so
// the ZipFile must stay open while the stream is used.
//
// A stream writes only while its entry is the open one: after
// finishedWriting, after the archive started another entry or was closed,
// every call throws ZipException instead of writing into someone else's
// entry or a freed handle.
class ZipWriteStream
{
public:
    // The archive's writer as its streams see it: minizip's handle while the
    // archive is open (else null), and the number of the entry that is open
    // (0 when none is).
    struct Writer
    {
        void *zipFile = nullptr;
        uint64_t openEntry = 0;
    };

    ZipWriteStream(std::shared_ptr<Writer> writer, uint64_t entry, const QString &fileNameInZip);
    ZipWriteStream(const ZipWriteStream &) = delete;
    ZipWriteStream &operator=(const ZipWriteStream &) = delete;

    const QString &fileNameInZip() const { return m_fileNameInZip; }

    // Appends all the bytes to the entry, deflating them when its level is
    // not 0. A failed write throws ("Error in writing '<entry>' in the
    // zipfile") with minizip's result; the archive is then not usable and
    // its close throws too.
    void writeData(const QByteArray &data);
    void writeData(const char *data, uint64_t length);
    // Closes the entry: its sizes and CRC-32 are written. A failure throws
    // ("Error in closing '<entry>' in the zipfile").
    void finishedWriting();

private:
    void *handle() const; // the writer while this entry is open, or throws

    std::shared_ptr<Writer> m_writer;
    uint64_t m_entry;
    QString m_fileNameInZip;
};
