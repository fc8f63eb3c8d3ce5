// Every registered importer as each reader of the registry meets it: the
// document's registry (by class name and by type), the dispatcher by
// extension, the type a file opens as, and the desktop's file types
// (resources/desktop). A new importer missing from any of them fails here.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "import/ds_register_importer_classes.h"
#include "model/DSImporterInfo.h"
#include "model/DSStatDocument.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <typeinfo>

namespace {

const QString k_desktopFolder = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../resources/desktop/");
// The application's own document types, which no importer reads.
const QSet<QString> k_documentMimeTypes{QStringLiteral("application/x-ostrel-document"),
                                        QStringLiteral("application/x-ostrel-document-ro")};

class ImporterRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ds_import_test_model(); }
};

// Each importer is made by its class name as its own maker makes it (not as
// a pending importer), under that name.
TEST_F(ImporterRegistryTest, EveryImporterIsMadeByItsClassName)
{
    std::set<QString> names;
    for (const DSImporterInfo &importer : ds_importer_infos()) {
        SCOPED_TRACE(importer.className.toStdString());
        EXPECT_TRUE(names.insert(importer.className).second) << "registered twice";
        ASSERT_NE(importer.make, nullptr);
        const std::unique_ptr<DSDataImporter> made = importer.make({});
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className(), importer.className);
        const std::unique_ptr<DSDataImporter> byName = DSDataImporter::importerForClassName(importer.className, {});
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(typeid(*byName), typeid(*made));
    }
}

// Every extension an importer reads takes that importer, in any case, in
// the dispatcher and when a file of it is opened (its type, then the type's
// importer); no two importers claim one extension.
TEST_F(ImporterRegistryTest, EveryExtensionReachesItsImporter)
{
    std::map<QString, QString> claimedBy;
    for (const DSImporterInfo &importer : ds_importer_infos()) {
        for (const DSImportedFileType &file : importer.fileTypes) {
            const QString extension = QString::fromLatin1(file.extension);
            SCOPED_TRACE(extension.toStdString());
            EXPECT_FALSE(extension.isEmpty());
            EXPECT_EQ(extension, extension.toLower());
            const auto [claim, first] = claimedBy.emplace(extension, importer.className);
            EXPECT_TRUE(first) << "claimed by " << claim->second.toStdString() << " before "
                               << importer.className.toStdString();
            const QStringList names{QStringLiteral("a.") + extension, QStringLiteral("A.") + extension.toUpper()};
            for (const QString &name : names) {
                const QUrl url = QUrl::fromLocalFile(QStringLiteral("/d/") + name);
                EXPECT_EQ(DSDataImporterMultiple::importerClassNameForURL(url), importer.className);
                const QString type = DSStatDocument::typeForURL(url);
                EXPECT_EQ(type, QString::fromLatin1(file.typeIdentifier));
                EXPECT_EQ(DSDataImporter::importerClassNameForType(type), importer.className);
                const std::unique_ptr<DSDataImporter> opened = DSDataImporter::importerForType(type, url);
                ASSERT_NE(opened, nullptr);
                EXPECT_EQ(opened->className(), importer.className);
            }
            if (file.otherSpelling) {
                EXPECT_EQ(QString::fromLatin1(file.otherSpelling).toLower(), extension);
            }
        }
        for (const QString &type : importer.otherTypeIdentifiers)
            EXPECT_EQ(DSDataImporter::importerClassNameForType(type), importer.className) << type.toStdString();
    }
}

// The desktop entry offers the application for exactly its documents' types
// and the types of the files its importers read.
TEST_F(ImporterRegistryTest, DesktopEntryListsEveryImportedType)
{
    QFile entry(k_desktopFolder + QStringLiteral("org.quillmoth.ostrel.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> listed;
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            for (const QByteArray &type : line.mid(int(qstrlen("MimeType="))).split(';'))
                if (!type.isEmpty())
                    listed.insert(QString::fromLatin1(type));
    QSet<QString> expected = k_documentMimeTypes;
    for (const DSImporterInfo &importer : ds_importer_infos())
        for (const DSImportedFileType &file : importer.fileTypes)
            if (file.mimeType)
                expected.insert(QString::fromLatin1(file.mimeType));
    EXPECT_EQ(listed, expected);
}

// The types the application declares itself claim exactly the extensions
// of the importers' files of that type.
TEST_F(ImporterRegistryTest, DeclaredTypesClaimTheirImportersExtensions)
{
    QFile declarations(k_desktopFolder + QStringLiteral("org.quillmoth.ostrel.xml"));
    ASSERT_TRUE(declarations.open(QIODevice::ReadOnly));
    std::map<QString, QSet<QString>> globsOfType;
    QXmlStreamReader xml(&declarations);
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("glob"))
            globsOfType[type].insert(xml.attributes().value(QLatin1String("pattern")).toString());
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(globsOfType.empty());
    for (const auto &[declared, globs] : globsOfType) {
        SCOPED_TRACE(declared.toStdString());
        if (k_documentMimeTypes.contains(declared))
            continue;
        QSet<QString> expected;
        for (const DSImporterInfo &importer : ds_importer_infos())
            for (const DSImportedFileType &file : importer.fileTypes)
                if (file.mimeType && declared == QLatin1String(file.mimeType))
                    expected.insert(QStringLiteral("*.%1").arg(QLatin1String(file.extension)));
        EXPECT_FALSE(expected.isEmpty()) << "no importer reads it";
        EXPECT_EQ(globs, expected);
    }
}

} // namespace
