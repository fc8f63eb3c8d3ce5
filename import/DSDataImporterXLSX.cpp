#include "import/DSDataImporterXLSX.h"

#include "import/DSDataImporterXLS.h"
#include "import/ds_misnamed_workbook.h"

#include "import/DSSpreadsheetColumns.h"
#include "import/DSXLSXSheetReader.h"
#include "import/DSXLSWorkbook.h"
#include "import/DSXLSXWorkbook.h"
#include "import/ZipException.h"
#include "import/ZipFile.h"
#include "import/ds_import_error.h"

#include "model/DSImporterInfo.h"
#include "model/util/ds_memory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The file begins with a zip archive's local file header.
bool startsAsZip(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

// The file begins as a compound document does, the container of Excel
// 97-2003 workbooks and of encrypted Excel 2007 ones.
bool startsAsCompoundDocument(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8) == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

// The compound document holds an encrypted workbook: one saved with a
// password.
bool holdsEncryptedWorkbook(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() <= DSXLSWorkbook::k_maxStreamBytes * 2 &&
           DSXLSWorkbook::isEncryptedPackage(file.readAll());
}

// What all parts of a workbook may unpack to together: a quarter of the
// memory this process can take, and no more than 250 times the file and 64
// MB (workbooks' XML packs 5 to 50 times; deflate's utmost is 1,032 times,
// a bomb's ratio).
uint64_t inflateLimit(uint64_t archiveSize)
{
    const uint64_t bySize = archiveSize * 250 + (uint64_t(64) << 20);
    const qint64 available = ds_available_memory();
    return available > 0 ? std::min(bySize, uint64_t(available) / 4) : bySize;
}

QString cellTooLongText()
{
    return QStringLiteral("A cell of the workbook holds more than 32,767 characters, more than a spreadsheet cell "
                          "holds");
}

} // namespace

DSDataImporterXLSX::DSDataImporterXLSX(const QList<QUrl> &urls) : DSDataImporter(urls)
{
}

DSImporterInfo DSDataImporterXLSX::info()
{
    return {
        .className = QStringLiteral("DSDataImporterXLSX"),
        .group = DSImportGroup::Spreadsheet,
        .fileTypes = {{.extension = "xlsx",
                       .typeIdentifier = "org.openxmlformats.spreadsheetml.sheet",
                       .mimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}},
        .make = &DSImporterInfo::makeImporter<DSDataImporterXLSX>,
    };
}

bool DSDataImporterXLSX::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    const qsizetype n = urls().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QUrl &url = urls()[i];
        int result = 1;
        m_fileName = url.fileName();
        // An Excel 97-2003 workbook named as a 2007 one is read as what it
        // is; a 2007 one saved with a password is such a compound document
        // too, of an encrypted package.
        if (startsAsCompoundDocument(url.toLocalFile())) {
            if (holdsEncryptedWorkbook(url.toLocalFile()))
                return ds_fail_import(error, ds_password_protected_error(url, QStringLiteral("Excel or LibreOffice")));
            if (!ds_read_as_other_workbook<DSDataImporterXLS>(*this, url, pool, error,
                                                              QStringLiteral("an Excel 97-2003 workbook (.xls)")))
                return false;
            continue;
        }
        m_refusal.clear();
        try {
            ZipFile zip(url.toLocalFile());
            zip.setInflateLimit(inflateLimit(zip.archiveSize()));
            result = parseArchive(zip, pool, double(i) / n, double(i + 1) / n);
            zip.close();
        } catch (const ZipInflateLimitException &failure) {
            return ds_fail_import(
                error, ds_import_file_error(QStringLiteral("The workbook unpacks to more than %1 from %2 of file, more "
                                                           "than a workbook holds or this computer can take")
                                                .arg(ds_memory_size_text(qint64(failure.limit())),
                                                     ds_memory_size_text(qint64(QFileInfo(url.toLocalFile()).size()))),
                                            url));
        } catch (const ZipException &failure) {
            // A file that starts as a zip archive and does not read as one
            // is damaged; any other is no workbook at all.
            if (startsAsZip(url.toLocalFile()))
                return ds_fail_import(error, ds_damaged_archive_error(QStringLiteral("XLSX"), url, failure));
        }
        if (result != 0) {
            if (error && !asyncAbort())
                *error = m_refusal.isEmpty() ? ds_parse_file_error(QStringLiteral("XLSX"), url)
                                             : ds_import_file_error(m_refusal, url);
            return false;
        }
        if (asyncAbort())
            return false;
    }
    return true;
}

int DSDataImporterXLSX::parseArchive(ZipFile &zip, DSObjectPool &pool, double progressStart, double progressEnd)
{
    DSXLSXWorkbook book;
    if (!book.readWorkbook(zip))
        return 1;
    if (asyncAbort())
        return 0;
    if (!book.readSharedStrings(zip)) {
        if (book.cellTooLong())
            m_refusal = cellTooLongText();
        return 1;
    }
    if (asyncAbort())
        return 0;
    if (!book.readStyles(zip) || !book.resolveSheets())
        return 1;
    const qsizetype sheets = book.sheets().size();
    for (qsizetype i = 0; i < sheets; ++i) {
        if (asyncAbort())
            return 0;
        const DSXLSXWorkbook::Sheet &sheet = book.sheets()[i];
        const double start = progressStart + (progressEnd - progressStart) * double(i) / double(sheets);
        const double end = progressStart + (progressEnd - progressStart) * double(i + 1) / double(sheets);
        DSSpreadsheetColumns columns(pool, sheet.name, book.date1904());
        qint64 records = 0, lastRecordRow = 0;
        qsizetype headerSize = 0;
        // Read again, from the header on, while a column turns out another
        // kind than its first cell made it.
        do {
            DSXLSXSheetReader reader(book, columns, *this, start, end);
            if (!reader.read(zip, sheet.entry)) {
                columns.teardown();
                if (reader.cellTooLong())
                    m_refusal = cellTooLongText();
                return reader.aborted() ? 0 : 1;
            }
            records = reader.records();
            lastRecordRow = reader.lastRecordRow();
            headerSize = reader.headerSize();
        } while (headerSize > 0 && records > 0 && columns.readAgain());
        if (headerSize > 0 && records > 0) {
            if (!columns.finish(records, lastRecordRow))
                return 1;
            addAsyncNotes(columns.notes(m_fileName));
        } else if (headerSize > 0) {
            addAsyncNote(DSSpreadsheetColumns::headerOnlyNote(m_fileName, sheet.name, columns.names()));
        }
        setAsyncProgress(end);
    }
    return 0;
}
