/*
 * Sends bytes to the entry that its archive has open; writes and the close both go through
 * handle() first, which compares the stream's entry number with the one in the shared Writer, so a
 * stream whose entry is over throws before minizip is called.
 */
#include "import/ZipWriteStream.h"

#include "import/ZipException.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <utility>

ZipWriteStream::ZipWriteStream(std::shared_ptr<Writer> writer, uint64_t entry, const QString &fileNameInZip)
    : m_writer(std::move(writer)), m_entry(entry), m_fileNameInZip(fileNameInZip)
{
}

void *ZipWriteStream::handle() const
{
    if (!m_writer->zipFile || m_writer->openEntry != m_entry)
        throw ZipException(QStringLiteral("Operation not permitted on the closed entry '%1'").arg(m_fileNameInZip));
    return m_writer->zipFile;
}

void ZipWriteStream::writeData(const QByteArray &data)
{
    writeData(data.constData(), uint64_t(data.size()));
}

void ZipWriteStream::writeData(const char *data, uint64_t length)
{
    void *zip = handle();
    // minizip takes an unsigned length a call.
    for (uint64_t done = 0; done < length;) {
        // 5 GiB goes out as two chunks of 2,147,483,647 bytes and one of 1,073,741,826.
        const unsigned chunk = unsigned(std::min<uint64_t>(length - done, UINT_MAX / 2));
        const int result = zipWriteInFileInZip(zip, data + done, chunk);
        if (result < 0)
            throw ZipException(QStringLiteral("Error in writing '%1' in the zipfile").arg(m_fileNameInZip), result);
        done += chunk;
    }
}

void ZipWriteStream::finishedWriting()
{
    void *zip = handle();
    // Cleared before the close is tried, so this stream refuses further calls even when the close
    // fails.
    m_writer->openEntry = 0;
    const int result = zipCloseFileInZip(zip);
    if (result != ZIP_OK)
        throw ZipException(QStringLiteral("Error in closing '%1' in the zipfile").arg(m_fileNameInZip), result);
}
