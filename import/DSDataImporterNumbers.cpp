#include "import/DSDataImporterNumbers.h"

#include "import/DSDataImporterNumbers09.h"
#include "import/DSDataImporterNumbers13.h"
#include "import/ZipException.h"
#include "import/ZipFile.h"
#include "model/DSImporterInfo.h"

#include <QFileInfo>

DSDataImporterNumbers::DSDataImporterNumbers(const QList<QUrl> &urls) : DSDataImporterMultiple(urls)
{
}

DSImporterInfo DSDataImporterNumbers::info()
{
    return {
        .className = QStringLiteral("DSDataImporterNumbers"),
        .group = DSImportGroup::Spreadsheet,
        .fileTypes = {{.extension = "numbers",
                       .typeIdentifier = "com.apple.iwork.numbers.numbers",
                       .mimeType = "application/vnd.apple.numbers"}},
        .otherTypeIdentifiers = {QStringLiteral("com.apple.iwork.numbers.sffnumbers")},
        .make = &DSImporterInfo::makeImporter<DSDataImporterNumbers>,
    };
}

std::shared_ptr<DSDataImporter> DSDataImporterNumbers::importerForURL(const QUrl &url) const
{
    const QFileInfo file(url.toLocalFile());
    if (!file.exists())
        return nullptr;
    if (file.isDir())
        return std::make_shared<DSDataImporterNumbers13>(QList<QUrl>{url});
    bool index = false;
    try {
        ZipFile zip(file.filePath());
        index = zip.locateFileInZip(QStringLiteral("index.xml"));
    } catch (const ZipException &) {
        // A document file that is no readable archive is damaged or cut
        // short; the 2013 importer reads it again and reports the damage
        // with the zip layer's reason.
        return std::make_shared<DSDataImporterNumbers13>(QList<QUrl>{url});
    }
    if (index)
        return std::make_shared<DSDataImporterNumbers09>(QList<QUrl>{url});
    return std::make_shared<DSDataImporterNumbers13>(QList<QUrl>{url});
}
