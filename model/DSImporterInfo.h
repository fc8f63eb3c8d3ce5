#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class DSDataImporter;

// The File menu's group of an importer's files: each group has its menu
// item and open panel, and a name filter in every panel that accepts files
// of several groups.
enum class DSImportGroup {
    None, // files reached through a sheet or another importer only
    DelimitedText,
    Spreadsheet,
    R,
    SQLite,
    DatabaseFile,
    StatisticalPackage,
};

// One kind of file an importer reads, known by its extension.
struct DSImportedFileType
{
    // Lower case, without the dot.
    const char *extension = nullptr;
    // The type a file of the extension opens as (DSStatDocument::typeForURL),
    // which makes an untitled document with this importer pending.
    const char *typeIdentifier = nullptr;
    // The desktop's MIME type of such files, which the desktop entry offers
    // the application for (resources/desktop); null where it claims none.
    const char *mimeType = nullptr;
    // A spelling that panels and drops accept besides the lower- and
    // upper-case ones ("RData"); null for none.
    const char *otherSpelling = nullptr;
    // The group's panel lists its extensions by rank, and by registration
    // within a rank.
    int panelRank = 0;
    // False for an extension that the group's name filters know but its
    // menu item's panel does not offer (the item of a sheet of its own
    // takes such files).
    bool onGroupPanel = true;
};

// What the application knows of one importer: the class the document asks
// for by name, the files it reads and how to make it. Each importer answers
// its own (a static `info()`); import/ registers them, one line each.
struct DSImporterInfo
{
    using Maker = std::unique_ptr<DSDataImporter> (*)(const QList<QUrl> &urls);

    QString className{};
    DSImportGroup group = DSImportGroup::None;
    // In the order the panel of every readable file lists them.
    QList<DSImportedFileType> fileTypes{};
    // Types that make this importer although no extension opens as them.
    QStringList otherTypeIdentifiers{};
    Maker make = nullptr;

    // The importer's file type of the extension (lower case, no dot), or
    // null when it reads no such files.
    const DSImportedFileType *fileTypeOf(const QString &extension) const
    {
        for (const DSImportedFileType &file : fileTypes)
            if (extension == QLatin1String(file.extension))
                return &file;
        return nullptr;
    }

    // The maker of importers of class T (a DSDataImporter).
    template <class T>
    static std::unique_ptr<DSDataImporter> makeImporter(const QList<QUrl> &urls)
    {
        return std::make_unique<T>(urls);
    }
};
