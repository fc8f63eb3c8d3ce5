// The import record a document keeps with each table (DSTableSourceRecord),
// through the user's path: a file imported as the window imports it, the
// document saved and opened again as the application saves and opens it.
// The reopened table gives back every field of its record, its columns
// those they were read into wherever they were moved, and every text
// begins as it did before the save; a duplicated or pasted table reads the
// same file. A record that is not known (a document saved before records
// were kept, an older store migrated, a copy of such a table) or that the
// document holds damaged says so in the texts' first line, and the file it
// asks to save the table as is never named as the table is, which may be
// the name of the file it was read from.
#include "PastedTexts.h"

#include "migration/ds_register_migration_policies.h"

#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "model/DSTableSource.h"
#include "platform/store/DSManagedObjectContext.h"
#include "stats/DSBottomLineReporter.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSCommandTable.h"
#include "stats/DSStatisticalTest.h"
#include "stats/ds_command_syntax.h"
#include "tests/support/ds_many_entries.h"
#include "tests/support/ds_resident_memory.h"
#include "tests/support/ds_test_sizes.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A stored list of one column's entries. Not QCborArray{column}: Clang
// takes a braced list of one array as a copy of that array, GCC as a list
// holding it.
QCborArray listOf(const QCborArray &column)
{
    QCborArray list;
    list.append(column);
    return list;
}

// A stored list of n copies of the value.
QCborArray copies(qsizetype n, const QCborValue &value)
{
    QCborArray list;
    for (qsizetype i = 0; i < n; ++i)
        list.append(value);
    return list;
}

const QString kBeforeRecord = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/before_record/");
const QString kOldStore = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../migration/fixtures/v1.ostrel");
const QString kLongIds = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../import/fixtures/long_ids/");
const QString kOrdinary = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../import/fixtures/csv/ordinary/");
const QString kDateFormats = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../import/fixtures/excel/date_formats/");
constexpr qint64 kSyntaxes[] = {ds_syntax_r, ds_syntax_sas, ds_syntax_spss, ds_syntax_stata};

// A table whose cells take every form the record notes: a ";" CSV of
// decimal commas in Windows-1252, thousands grouped, percents, "N/A" words
// among numbers and R's NA among texts.
const char kEuro[] = "\"año\";\"peso kg\";\"tasa\";\"grupo\";\"nota\"\n"
                     "1;\"1.234,5\";12,5%;\"a\";N/A\n"
                     "2;\"2.000,25\";7%;\"b\";3\n"
                     "3;N/A;3,5%;NA;4,5\n"
                     "4;812;10%;\"a\";2\n";

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The package at `from` copied into the folder (opening an older store
// writes the newer one into its package).
QString copyOfPackage(const QString &from, const QString &folder)
{
    const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
    QDir().mkpath(to);
    for (const QString &entry : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(entry), QDir(to).filePath(entry));
    return to;
}

// The record's fields as text, each column named by the table's column it
// made ("-" for none): what must read the same before a save and after.
std::string describe(const DSTableSource &source, const DSTable &table)
{
    QStringList lines{QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 to %7 | %8 | dates %9 | short header %10 | lines %11 "
                                     "| header on line %12")
                          .arg(source.path, source.part)
                          .arg(int(source.delimiter))
                          .arg(source.encoding)
                          .arg(source.rows)
                          .arg(source.headerRow)
                          .arg(source.lastRecordRow)
                          .arg(int(source.standing))
                          .arg(int(source.dateSystem))
                          .arg(source.shortHeader)
                          .arg(QStringLiteral("%1 of %2 fields, padding %3")
                                   .arg(int(source.lineEnds))
                                   .arg(source.lineFields)
                                   .arg(source.padding))
                          .arg(source.headerLine)};
    QHash<quint64, QString> names;
    for (const DSColumn *column : table.columns())
        names.insert(column->serial(), column->name());
    for (const DSSourceColumn &c : source.columns) {
        const QString made = names.value(c.column, QStringLiteral("-"));
        lines << QStringLiteral("%1 %2 %3 kind %4 forms %5 missing [%6] role %7 decimals %8 %9 unit %10")
                     .arg(c.position)
                     .arg(c.name, made)
                     .arg(int(c.kind))
                     .arg(c.forms)
                     .arg(c.missingWords.join(u','))
                     .arg(int(c.role))
                     .arg(c.decimals)
                     .arg(c.edited ? QStringLiteral("edited") : QStringLiteral("as read"))
                     .arg(c.timeUnit);
    }
    return lines.join(u'\n').toStdString();
}

// The first lines of every package's texts on the table, naming every
// column: what reads the file (or says why not) and what says what
// differs from it.
std::vector<QString> preambles(DSTable *table)
{
    std::vector<QString> texts;
    const DSCommandTable read(table);
    for (qint64 syntax : kSyntaxes) {
        QString names;
        for (const DSColumn *column : table->columns())
            names += read.name(column->name(), syntax) + u' ';
        texts.push_back(read.preamble(syntax, names));
    }
    return texts;
}

DSTable *tableAt(DSStatDocument &document, qint64 index)
{
    return document.data_root() ? document.data_root()->tableAtIndex(index) : nullptr;
}

DSColumn *columnNamed(DSTable *table, const QString &name)
{
    for (DSColumn *column : table->columns())
        if (column->name() == name)
            return column;
    return nullptr;
}

class TableSourceRecordTest : public PastedTextsTest
{
protected:
    void SetUp() override
    {
        PastedTextsTest::SetUp();
        // As the application at start-up: older stores open.
        ds_register_migration_policies();
        ASSERT_TRUE(folder.isValid());
        csv = folder.filePath(QStringLiteral("euro.csv"));
        QStringEncoder latin(QStringEncoder::Latin1);
        ASSERT_TRUE(write(csv, latin.encode(QString::fromUtf8(kEuro))));
    }

    // The document saved as name in the folder, then opened again as the
    // application opens it.
    std::unique_ptr<DSStatDocument> savedAndReopened(DSStatDocument &saved, const QString &name)
    {
        const QUrl package = QUrl::fromLocalFile(folder.filePath(name));
        DSError error;
        EXPECT_TRUE(saved.writeSafelyToURL(package, DSStatDocument::nativeType, DSSaveOperation::SaveAs, &error))
            << error.localizedDescription.toStdString();
        return opened(package.toLocalFile());
    }

    // A document of the euro table whose record it holds as the bytes,
    // saved and opened again: the document and the table's index.
    std::pair<std::unique_ptr<DSStatDocument>, qint64> reopenedHolding(const QByteArray &bytes)
    {
        DSStatDocument made;
        EXPECT_TRUE(made.initWithType(DSStatDocument::nativeType));
        DSTable *table = importAsTheWindowDoes(made, csv);
        table->setPrimitiveValue(bytes, QStringLiteral("import_record"));
        std::unique_ptr<DSStatDocument> reopened =
            savedAndReopened(made, QStringLiteral("damaged %1.ostrel").arg(++saves));
        return std::pair{std::move(reopened), table->index()};
    }

    static std::unique_ptr<DSStatDocument> opened(const QString &package)
    {
        auto reopened = std::make_unique<DSStatDocument>();
        DSError error;
        EXPECT_TRUE(reopened->readFromURL(QUrl::fromLocalFile(package), DSStatDocument::nativeType, &error))
            << error.localizedDescription.toStdString();
        return reopened;
    }

    QTemporaryDir folder;
    QString csv;
    int saves = 0;
};

// Every field of the record comes back, the columns to those they were
// read into although one was moved, another deleted and a value typed into
// a third; the typed column's edit is kept, and every text begins as it
// did before the save. Saved again after the reopen, nothing changes.
TEST_F(TableSourceRecordTest, AReopenedTableKeepsItsRecordAndItsTexts)
{
    DSTable *imported = importAsTheWindowDoes(document, csv);
    ASSERT_TRUE(imported);
    const qint64 index = imported->index();
    // The fields no CSV sets, set as other importers set them.
    DSTableSource record = imported->source();
    ASSERT_TRUE(record.isFile());
    ASSERT_EQ(record.columns.size(), 5u);
    record.part = QStringLiteral("Hoja 1");
    record.headerRow = 2;
    record.lastRecordRow = 9;
    record.columns[1].decimals = 3;
    record.columns[0].role = DSSourceColumn::Role::RowNames;
    imported->setSource(record);
    imported->moveColumnAtIndex(0, 4);
    DSColumn *nota = columnNamed(imported, QStringLiteral("nota"));
    ASSERT_TRUE(nota);
    const std::optional<DSTypedValue> typed = nota->parseText(QStringLiteral("7"));
    ASSERT_TRUE(typed && nota->replaceTypedValueAtIndex(1, *typed));
    DSColumn *grupo = columnNamed(imported, QStringLiteral("grupo"));
    imported->removeColumnFromIndex(grupo->index());
    document.managedObjectContext()->deleteObject(grupo);
    document.managedObjectContext()->processPendingChanges();

    std::string expected = describe(imported->source(), *imported);
    // The save keeps this run's edit.
    ASSERT_NE(expected.find("nota nota"), std::string::npos) << expected;
    expected.replace(expected.find("as read", expected.find("nota nota")), 7, "edited");
    const std::vector<QString> texts = preambles(imported);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("values typed in the window"))) << texts[0].toStdString();

    std::unique_ptr<DSStatDocument> reopened = savedAndReopened(document, QStringLiteral("euro.ostrel"));
    DSTable *table = tableAt(*reopened, index);
    ASSERT_TRUE(table);
    EXPECT_EQ(describe(table->source(), *table), expected);
    EXPECT_EQ(preambles(table), texts);
    EXPECT_FALSE(reopened->isDocumentEdited());

    std::unique_ptr<DSStatDocument> again = savedAndReopened(*reopened, QStringLiteral("again.ostrel"));
    table = tableAt(*again, index);
    ASSERT_TRUE(table);
    EXPECT_EQ(describe(table->source(), *table), expected);
    EXPECT_EQ(preambles(table), texts);
}

// Tables whose importers record more than a plain CSV's keep it through a
// save: the reopened record is the imported one, and every text begins as
// it did. A CSV R wrote with its rows' names, a header one name short of
// its records (R's text reads its first field by its place, as every
// other); CSVs whose lines end in carriage returns alone (SPSS's text
// reads such a file whole where every line holds the header's fields) and
// whose cells have blanks around them (its text reads them wider, then
// cuts them); CSVs whose header comes after comment and blank lines (the
// texts skip them), ending in line feeds and in carriage returns alone
// with carriage returns in quoted texts (R's text reads those texts from
// the header's line on). A dBase table whose ids
// no double holds (R's text reads those
// fields as their digits); a workbook's table of dates, with the date
// system its serial day numbers count in (LibreOffice's date1904="true")
// and how its columns read their number cells (the unit each was floored
// to, the finest of several, a number among dates held missing, a date
// among numbers, times of day among texts), by which R's text reads them.
TEST_F(TableSourceRecordTest, AFileTableKeepsWhatItsImporterRecorded)
{
    struct Case {
        QString from;
        const char *file;
        std::vector<const char *> inR;  // lines of R's text
    };
    const Case cases[] = {
        {kOrdinary + QStringLiteral("row_names.csv"), "flowers.csv", {"names(df) <- c(\"v\", \"Sepal.Length\", "}},
        {kOrdinary + QStringLiteral("commented.csv"), "commented.csv", {", skip = 4, "}},
        {kOrdinary + QStringLiteral("commented_mac.csv"), "commented_mac.csv",
         {"  for (i in seq_len(3)) {\n", "  quotes <- quotes[quotes > at]\n", ", skip = 3, "}},
        {kLongIds + QStringLiteral("ids.dbf"), "ids.dbf", {"dbfdigits("}},
        // Lines that end in carriage returns alone, each of the header's
        // fields; blanks around cells, and quotes after them.
        {kOrdinary + QStringLiteral("mac_lines.csv"), "mac_lines.csv", {}},
        {kOrdinary + QStringLiteral("padded_cells.csv"), "padded_cells.csv", {}},
        {kDateFormats + QStringLiteral("date_formats_1904_libreoffice.xlsx"), "dates.xlsx",
         {"  t <- s * 86400 - 3061152000\n", "MoreArgs = list(months = 1)",
          "MoreArgs = list(numbers = FALSE, every = 86400)", "Map(xlvalue, ",
          "MoreArgs = list(dates = TRUE, shows = \"%H:%M\", every = 60)", "MoreArgs = list(dates = TRUE, every = 60)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFile::copy(c.from, path));
        DSStatDocument made;
        ASSERT_TRUE(made.initWithType(DSStatDocument::nativeType));
        DSTable *imported = importAsTheWindowDoes(made, path);
        ASSERT_TRUE(imported);
        const qint64 index = imported->index();
        const std::string expected = describe(imported->source(), *imported);
        const std::vector<QString> texts = preambles(imported);
        for (const char *line : c.inR)
            EXPECT_TRUE(texts[0].contains(QLatin1String(line))) << line << "\n" << texts[0].toStdString();

        std::unique_ptr<DSStatDocument> reopened = savedAndReopened(made, QString::fromLatin1(c.file) + u".ostrel");
        DSTable *table = tableAt(*reopened, index);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->source().standing, DSTableSource::Standing::Known) << table->source().damage.toStdString();
        EXPECT_EQ(describe(table->source(), *table), expected);
        EXPECT_EQ(preambles(table), texts);
    }
}

// A CSV of `columns` columns named c1, c2, ... and `rows` rows, the first
// column's header named `first` instead where it is not empty; the cell of
// row r at column i is `cell(r, i)` (empty: blank).
QByteArray wideCsv(qint64 columns, int rows, const QString &first,
                   const std::function<QByteArray(int r, qint64 i)> &cell)
{
    QStringList header;
    for (qint64 i = 0; i < columns; ++i)
        header << (i == 0 && !first.isEmpty() ? first : QStringLiteral("c%1").arg(i + 1));
    QByteArray csv = header.join(u',').toUtf8() + '\n';
    for (int r = 0; r < rows; ++r) {
        for (qint64 i = 0; i < columns; ++i)
            csv += (i ? "," : "") + cell(r, i);
        csv += '\n';
    }
    return csv;
}

// A number that varies by row and column, for a test to have something to
// tell.
QByteArray numberAt(int r, qint64 i)
{
    return QByteArray::number((r * 7 + i * 3) % 11 + r * 0.25);
}

// Documents the program saved read back as they were saved, however far
// their files' columns stand from the table's: a CSV whose blank columns
// the importer skipped (3,000 of its 20,000 columns read, the last far past
// the table's), one whose header names a column by more characters than a
// record keeps, and a table whose user deleted 17,000 of its 20,000 columns
// as the Column menu deletes them. Saved and opened again, each record is
// known and as it was, every text reads the file itself, and R's text on a
// column read from far out in the file, run as pasted, prints the window's
// numbers.
TEST_F(TableSourceRecordTest, ADocumentReadsBackWhateverItsFileHolds)
{
    const QString longName = QString(40000, u'n');
    // Three columns of each twenty hold numbers: c1, c2, c3, c21, ...
    const auto threeOfTwenty = [](qint64 i) { return i % 20 < 3; };
    struct Case {
        const char *file;
        QByteArray csv;
        bool deletes;  // the user deletes the columns not three of each twenty
    };
    const Case cases[] = {
        {"blank.csv", wideCsv(20000, 12, QString(), [&](int r, qint64 i) {
             return threeOfTwenty(i) ? numberAt(r, i) : QByteArray();
         }), false},
        {"long.csv", wideCsv(3, 12, longName, numberAt), false},
        {"deleted.csv", wideCsv(20000, 12, QString(), numberAt), true},
    };
    std::vector<Pasted> all;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(write(path, c.csv));
        DSStatDocument made;
        ASSERT_TRUE(made.initWithType(DSStatDocument::nativeType));
        DSTable *imported = importAsTheWindowDoes(made, path);
        ASSERT_TRUE(imported);
        const qint64 index = imported->index();
        if (c.deletes) {
            // As the Column menu's Delete Columns: the chosen columns deleted
            // from the table at once, then the changes processed.
            const QList<DSColumn *> sorted = imported->sortedColumns();
            QList<DSColumn *> chosen;
            for (qsizetype i = 0; i < sorted.size(); ++i)
                if (!threeOfTwenty(i))
                    chosen << sorted[i];
            imported->deleteColumns(chosen);
            made.managedObjectContext()->processPendingChanges();
        }
        const bool wide = c.csv.size() > 100000;
        ASSERT_EQ(imported->columns().size(), wide ? 3000 : 3);
        ASSERT_EQ(imported->source().standing, DSTableSource::Standing::Known);
        const std::string record = describe(imported->source(), *imported);
        const std::vector<QString> texts = preambles(imported);
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(QStringLiteral("_window.csv"))) << text.left(2000).toStdString();

        std::unique_ptr<DSStatDocument> reopened = savedAndReopened(made, QString::fromLatin1(c.file) + u".ostrel");
        DSTable *table = tableAt(*reopened, index);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->source().standing, DSTableSource::Standing::Known) << table->source().damage.toStdString();
        EXPECT_EQ(describe(table->source(), *table), record);
        EXPECT_EQ(preambles(table), texts);
        if (!wide) {
            EXPECT_TRUE(columnNamed(table, longName)) << "the window keeps the header's whole name";
            EXPECT_TRUE(texts[0].contains(QStringLiteral("names(df) <- c(\"%1\", ").arg(longName)))
                << "R reads the field by its place and gives it the whole name";
            // R's with() makes no variable of a name of more than 10,000
            // bytes, which the window's name is whatever the record says.
            continue;
        }

        // A test of the column read from furthest out in the file.
        DSColumn *column = columnNamed(table, QStringLiteral("c19983"));
        ASSERT_TRUE(column);
        DSColumnSelection selection;
        selection.addColumn(column, {});
        DSBottomLineReporterChain chain;
        DSBottomLineReporter *reporter = chain.reporterForColumns(&selection, nullptr);
        ASSERT_TRUE(reporter);
        const auto result = reporter->resultForColumns(&selection, nullptr, nullptr, 0);
        ASSERT_TRUE(result);
        Pasted pasted;
        pasted.name = c.file;
        pasted.file = path;
        pasted.numbers = {result->statisticValue(), result->p_value()};
        pasted.r = reporter->REstimationCommandForResult(result.get(), &selection, nullptr);
        EXPECT_FALSE(pasted.r.startsWith(u'#')) << pasted.r.left(2000).toStdString();
        EXPECT_TRUE(pasted.r.contains(u'"' + QString::fromLatin1(c.file) + u'"')) << pasted.r.left(2000).toStdString();
        all.push_back(pasted);
    }
    expectAsPastedInR(all);
}

// A duplicated table, and one dragged to another document, read the same
// file: their record's columns are their own, and so stay when the copy's
// document is saved and opened again.
TEST_F(TableSourceRecordTest, ACopiedTableReadsTheSameFile)
{
    DSTable *imported = importAsTheWindowDoes(document, csv);
    ASSERT_TRUE(imported);
    imported->moveColumnAtIndex(3, 0);
    document.managedObjectContext()->processPendingChanges();
    const std::vector<QString> texts = preambles(imported);
    const std::string record = describe(imported->source(), *imported);

    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "dragged to another document" : "duplicated");
        DSStatDocument other;
        ASSERT_TRUE(other.initWithType(DSStatDocument::nativeType));
        DSStatDocument &into = elsewhere ? other : document;
        DSTable *copy = nullptr;
        if (elsewhere) {
            const DSObjectList objects =
                other.data_root()->insertObjectsFromArchive(DSDataRoot::archivedManagedObjectDependencies(imported));
            copy = objects.isEmpty() ? nullptr : ds_object_cast<DSTable>(objects.first());
        } else {
            copy = ds_object_cast<DSTable>(document.data_root()->duplicateManagedObject(imported));
        }
        ASSERT_TRUE(copy);
        DSDataRoot *root = into.data_root();
        const qint64 index = root->sortedTables().size();
        root->insertTable(copy, index);
        copy->setData_root(root);
        into.managedObjectContext()->processPendingChanges();
        EXPECT_EQ(describe(copy->source(), *copy), record);
        EXPECT_EQ(preambles(copy), texts);

        std::unique_ptr<DSStatDocument> reopened = savedAndReopened(into, elsewhere ? QStringLiteral("other.ostrel")
                                                                                  : QStringLiteral("here.ostrel"));
        DSTable *table = tableAt(*reopened, index);
        ASSERT_TRUE(table);
        EXPECT_EQ(describe(table->source(), *table), record);
        EXPECT_EQ(preambles(table), texts);
    }
}

// Where how a table was read is not known, every text's first line says
// so and why, and names a file of the table's columns that is not named
// as the table: a document saved before records were kept (the table named
// as the file it came from, which lies beside it), a copy of its table, an
// older store migrated, and records the document holds damaged.
TEST_F(TableSourceRecordTest, ATableNotKnownToBeReadSaysSoAndNamesAFileOfItsOwn)
{
    const QString before = copyOfPackage(kBeforeRecord + QStringLiteral("encuesta.ostrel"), folder.path());
    ASSERT_TRUE(QFile::copy(kBeforeRecord + QStringLiteral("encuesta.csv"), folder.filePath(QStringLiteral("encuesta.csv"))));
    const QString older = copyOfPackage(kOldStore, folder.path());
    const auto hashOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    };
    const QString beforeStore = QDir(before).filePath(QStringLiteral("Storage-006.sqlite"));
    const QByteArray saved = hashOf(beforeStore);

    // A record of the euro table written into its document as the bytes.
    const auto damaged = [&](const QByteArray &bytes) { return [this, bytes] { return reopenedHolding(bytes); }; };
    const auto storedWith = [](const std::function<void(QCborMap &)> &change) {
        QCborMap map{{QStringLiteral("v"), 1}, {QStringLiteral("path"), QStringLiteral("/data/euro.csv")},
                     {QStringLiteral("columns"), listOf({1, 0, QStringLiteral("año"), 0, 0, QCborArray(), 0, -1, false})}};
        change(map);
        return map.toCborValue().toCbor();
    };
    const auto column = [&](const QCborValue &key, const QCborValue &position, int entries = 9) {
        return storedWith([=](QCborMap &map) {
            QCborArray c{key, position, QStringLiteral("año"), 0, 0, QCborArray(), 0, -1, false};
            while (c.size() > entries)
                c.removeLast();
            map[QStringLiteral("columns")] = listOf(c);
        });
    };

    struct Case {
        const char *what;
        std::function<std::pair<std::unique_ptr<DSStatDocument>, qint64>()> open;
        const char *why; // in the first line, after "not known"
    };
    const Case cases[] = {
        {"saved before records were kept", [&] { return std::pair{opened(before), qint64(0)}; },
         "its document was saved before documents kept how their tables were read"},
        {"a copy of such a table", [&] {
             std::unique_ptr<DSStatDocument> document = opened(before);
             DSDataRoot *root = document->data_root();
             auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(root->tableAtIndex(0)));
             root->insertTable(copy, 1);
             copy->setData_root(root);
             return std::pair{std::move(document), qint64(1)};
         }, "its document was saved before documents kept how their tables were read"},
        {"an older store migrated", [&] { return std::pair{opened(older), qint64(0)}; },
         "its document was saved before documents kept how their tables were read"},
        {"not a property list", damaged(QByteArray("\xff\x00garbage", 9)), "damaged"},
        {"not a map", damaged(QCborValue(QStringLiteral("euro.csv")).toCbor()), "damaged"},
        {"a later version", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("v")] = 5; })), "of version 5"},
        {"an entry of a later version than its own", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 3;
             m[QStringLiteral("line_ends")] = 1;
         })), "does not know"},
        {"a last record row in a record of version 3", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 3;
             m[QStringLiteral("last_row")] = 7;
         })), "does not know"},
        {"line ends past the last", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("line_ends")] = 3;
         })), "out of range"},
        {"lines of more fields than the table's file", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("line_fields")] = 131072 + 1;
         })), "out of range"},
        {"a padding that is no number", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("padding")] = QStringLiteral("3");
         })), "wrong kind"},
        {"an entry of a later version", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("sheet")] = 1; })),
         "does not know"},
        {"a file named by a part of its path", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("path")] = QStringLiteral("euro.csv"); })),
         "full path"},
        {"a text for rows", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("rows")] = QStringLiteral("5"); })),
         "wrong kind"},
        {"rows below -1", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("rows")] = -2; })), "out of range"},
        {"a last record in its header's row", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("header_row")] = 2;
             m[QStringLiteral("last_row")] = 2;
         })), "out of range"},
        {"a delimiter beyond ASCII", damaged(storedWith([](QCborMap &m) { m[QStringLiteral("delimiter")] = 200; })),
         "out of range"},
        {"no columns", damaged(storedWith([](QCborMap &m) { m.remove(QStringLiteral("columns")); })), "no columns"},
        {"a column of eight entries", damaged(column(1, 0, 8)), "column 1 is not a list of 9 entries"},
        {"a column keyed by a number with a fraction", damaged(column(1.5, 0)), "neither a number nor an identity"},
        {"a negative position", damaged(column(1, -1)), "out of range"},
        {"a position past any file's", damaged(column(1, qint64(1) << 40)), "out of range"},
        // Past the widest file a table of five columns is read from.
        {"a position past the table's file", damaged(column(1, 131072)), "out of range"},
        {"a name longer than a sheet's cell holds", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("columns")] = listOf({1, 0, QString(32768, u'n'), 0, 0, QCborArray(), 0, -1, false});
         })), "out of range"},
        {"more missing words than any file's", damaged(storedWith([](QCborMap &m) {
             QCborArray words;
             for (int i = 0; i < 33; ++i)
                 words.append(QString::number(i));
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 0, 0, words, 0, -1, false});
         })), "out of range"},
        {"more columns than the table's file", damaged(storedWith([](QCborMap &m) {
             QCborArray columns;
             for (int i = 0; i < 131072 + 1; ++i)
                 columns.append(QCborArray{nullptr, i, QString(), 0, 0, QCborArray(), 0, -1, false});
             m[QStringLiteral("columns")] = columns;
         })), "describes more columns than a table of 5 columns is read from"},
        // Weighed before they are decoded, against what a sound record of
        // the table's five columns holds.
        {"more room than its columns take", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("part")] = QString(17 << 20, u'p');
         })), "holds more than a record of its columns takes"},
        {"an entry of a later version of more values than its columns take", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("sheet")] = copies(300, 0);
         })), "holds more than a record of its columns takes"},
        {"an entry of a later version of more lists than its columns take", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("sheet")] = copies(11, QCborArray{0});
         })), "holds more than a record of its columns takes"},
        // Within the room of the 10,000 columns it lists, it is decoded in
        // time in proportion to its keys (it took 80 s).
        {"an entry of a later version mapping 200,000 keys", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("columns")] = copies(10000, QCborArray());
             m[QStringLiteral("sheet")] = ds_map_with_entries(QCborMap(), 200000);
         })), "does not know"},
        {"a part longer than any text of a record", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("part")] = QString(3 * 32767 + 1, u'p');
         })), "holds more than a record of its columns takes"},
        {"two columns at one position", damaged(storedWith([](QCborMap &m) {
             const QCborArray c{1, 0, QStringLiteral("año"), 0, 0, QCborArray(), 0, -1, false};
             const QCborArray d{2, 0, QStringLiteral("peso"), 0, 0, QCborArray(), 0, -1, false};
             m[QStringLiteral("columns")] = QCborArray{c, d};
         })), "two of its columns stand for one"},
        {"a kind past the last", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 5, 0, QCborArray(), 0, -1, false});
         })), "out of range"},
        {"a form past the last", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 3;
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 0, 8192, QCborArray(), 0, -1, false, -1});
         })), "out of range"},
        {"a form past the last of its version", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 0, 2048, QCborArray(), 0, -1, false});
         })), "out of range"},
        {"a form past the last of version 4", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 0, 65536, QCborArray(), 0, -1, false, -1});
         })), "out of range"},
        {"a column of the version that keeps time units without one", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 2;
         })), "column 1 is not a list of 10 entries"},
        {"a time unit past the scale", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 2;
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 3, 0, QCborArray(), 0, -1, false, 24});
         })), "out of range"},
        {"a date system that is neither true nor false", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("date1904")] = 1;
         })), "wrong kind"},
        {"a header line in a record of version 3", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 3;
             m[QStringLiteral("header_line")] = 2;
         })), "does not know"},
        {"a header line that is no number", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("header_line")] = QStringLiteral("2");
         })), "wrong kind"},
        {"a header line before the file's first", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("header_line")] = -1;
         })), "out of range"},
        {"a short header that is neither true nor false", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("v")] = 4;
             m[QStringLiteral("short_header")] = 1;
         })), "wrong kind"},
        {"a missing word that is a number", damaged(storedWith([](QCborMap &m) {
             m[QStringLiteral("columns")] = listOf({1, 0, QStringLiteral("año"), 0, 0, QCborArray{7}, 0, -1, false});
         })), "wrong kind"},
        {"bytes the store cannot read back", [&] {
             DSStatDocument made;
             EXPECT_TRUE(made.initWithType(DSStatDocument::nativeType));
             const qint64 index = importAsTheWindowDoes(made, csv)->index();
             const QString package = folder.filePath(QStringLiteral("unreadable.ostrel"));
             EXPECT_TRUE(made.writeSafelyToURL(QUrl::fromLocalFile(package), DSStatDocument::nativeType,
                                               DSSaveOperation::SaveAs));
             sqlite3 *db = nullptr;
             const QByteArray store = QFile::encodeName(QDir(package).filePath(QStringLiteral("Storage-006.sqlite")));
             EXPECT_EQ(sqlite3_open_v2(store.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "DELETE FROM Z_DATA_DSTable_import_record", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
             return std::pair{opened(package), index};
         }, "the store could not read it back"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [document, index] = c.open();
        ASSERT_TRUE(document);
        DSTable *table = tableAt(*document, index);
        ASSERT_TRUE(table);
        EXPECT_NE(table->source().standing, DSTableSource::Standing::Known);
        EXPECT_FALSE(table->source().isFile());
        EXPECT_FALSE(document->isDocumentEdited()) << "opening changes nothing a user would be asked to save";
        const QString own = table->name() + QStringLiteral("_window.csv");
        for (const QString &text : preambles(table)) {
            const QString first = text.section(u'\n', 0, 0);
            EXPECT_TRUE(first.contains(QStringLiteral("Which file this table was read from, if any, and how, is not known")))
                << first.toStdString();
            EXPECT_TRUE(first.contains(QString::fromUtf8(c.why))) << first.toStdString();
            EXPECT_TRUE(first.contains(u'"' + own + u'"')) << first.toStdString();
            EXPECT_FALSE(text.contains(u'"' + table->name() + QStringLiteral(".csv\""))) << text.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(own))) << "the file it proposes writes over none beside it";
    }
    EXPECT_EQ(hashOf(beforeStore), saved) << "a document saved before records were kept opens unchanged";
}

// The record of a CSV of 150,000 columns whose 20,000 blank ones the
// importer skipped reads back from its stored form as written: its
// 130,000 columns stand as far out as field 150,000, which the columns it
// lists and those of its table account for (16,384 past the table's own
// would not). The whole document, imported, saved and opened again:
// bench/document (import_record_bench).
TEST_F(TableSourceRecordTest, TheRecordOfAWideFileWithBlankColumnsReadsBackAsWritten)
{
    DS_SKIP_UNDER_SANITIZER("its size: a record of 130,000 columns");
    DSTableSource written;
    written.path = folder.filePath(QStringLiteral("wide.csv"));
    written.delimiter = ',';
    written.rows = 2;
    for (qint64 i = 0; i < 150000; ++i)
        if (i % 15 != 7 && i % 15 != 11) {
            DSSourceColumn c;
            c.column = written.columns.size() + 1;
            c.position = i;
            c.name = QStringLiteral("c%1").arg(i + 1);
            written.columns.push_back(c);
        }
    ASSERT_EQ(written.columns.size(), 130000u);
    const auto keyOf = [](quint64 serial) { return QCborValue(qint64(serial)); };
    const QByteArray bytes = written.stored(keyOf);
    const DSTableSource read = DSTableSource::fromStored(bytes, 130000, [](const QCborValue &key) {
        return quint64(key.toInteger());
    });
    EXPECT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
    EXPECT_TRUE(read.stored(keyOf) == bytes) << "the record reads back as written";
}

// A received document's record that lists its column, then an entry of a
// later version of 8 million one-byte values (8 MB, within the bytes a
// record may take), read back as the first text reads it: refused as
// damaged, weighed as it stands, while its values decoded would take 16
// bytes each (the record of 149 million values took 1.3 GB and
// 14 s, and stopped the first text with std::bad_alloc). The read holds the
// record's bytes as the store hands them over, and little besides.
TEST_F(TableSourceRecordTest, ARecordOfMillionsOfValuesIsRefusedInBoundedMemory)
{
    DS_SKIP_UNDER_SANITIZER("the resident memory measured");
    constexpr qint64 values = 8000000;
    QCborMap map{{QStringLiteral("v"), 1}, {QStringLiteral("path"), QStringLiteral("/data/euro.csv")},
                 {QStringLiteral("columns"), listOf({1, 0, QStringLiteral("año"), 0, 0, QCborArray(), 0, -1, false})}};
    QByteArray bytes = map.toCborValue().toCbor();
    // A map of one more entry: its key, then a list of that many zeros.
    ASSERT_EQ(bytes[0], '\xa3');
    bytes[0] = '\xa4';
    bytes += QByteArray("\x65" "later" "\x9a", 7);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((values >> shift) & 0xff);
    bytes += QByteArray(values, '\0');
    const qint64 size = bytes.size();
    auto [received, index] = reopenedHolding(std::exchange(bytes, QByteArray()));
    ASSERT_TRUE(received);
    DSTable *table = tableAt(*received, index);
    ASSERT_TRUE(table);

    if (!ds_reset_peak_resident())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const int64_t before = ds_status_bytes("VmRSS");
    const DSTableSource &source = table->source();
    const int64_t grown = ds_status_bytes("VmHWM") - before;
    EXPECT_EQ(source.standing, DSTableSource::Standing::Damaged);
    EXPECT_EQ(source.damage, QStringLiteral("it holds more than a record of its columns takes"));
    EXPECT_LT(grown, 4 * size) << "the peak grew " << (grown >> 20) << " MB for " << (size >> 20) << " MB of bytes";
}

} // namespace
