// Every kind of file the File menu takes, brought into the document window
// by the window's own paths: through the File menu's import items, their
// panels answered as a user answers them, the dictionary, command-file and
// SAS sheets, and the database sheet against the throwaway servers; and
// opened as a document, as the command line and File ▸ Open open a file.
// Whatever the path, the window holds every table the importer alone reads
// of the file (tests/import/ImportTestSupport.h), each column under its
// name and kind with every cell, the first table shown on the records
// pane, no table beside them and no alert; an Access database opened,
// saved and reopened keeps its table shown. Pictures go to the binary
// folder.
#include "window_test_support.h"

#include "../../database/DatabaseSheetHarness.h"
#include "../../import/ImportTestSupport.h"

#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/DSDatabaseTableQuery.h"
#include "import/DSDataImporterDCT.h"
#include "import/DSDataImporterMultiple.h"
#include "import/dictionary/ds_dictionary_file.h"
#include "import/dictionary/ds_stata_dct.h"
#include "model/DSColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/sheets/DSImportFilesSheetDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>
#include <map>
#include <memory>

namespace {

// How a kind's file opens as a document in the test: as the command line
// opens it, or, for the ACE database, through File > Open's panel, then
// saved and reopened.
enum class Opened { CommandLine, FileOpenThenSaved };

// One file of each kind: a fixture of the importer tests, copied into a
// scratch folder under a name of the kind's extension, and the File menu
// item whose panel takes it.
struct FileKind
{
    const char *fixture; // under tests/import/fixtures
    const char *name;
    const char *item;
    Opened opened;
};

const FileKind k_files[] = {
    {"csv/mixed_poll.csv", "mixed_poll.csv", "importCSV", Opened::CommandLine},
    {"long_ids/ids.tsv", "ids.tab", "importCSV", Opened::CommandLine},
    {"tools/excel_unicode_text.txt", "excel_unicode_text.txt", "importCSV", Opened::CommandLine},
    {"long_ids/ids.tsv", "ids.tsv", "importCSV", Opened::CommandLine},
    {"excel/xlwt.xls", "xlwt.xls", "importSpreadsheet", Opened::CommandLine},
    {"excel/openpyxl.xlsx", "openpyxl.xlsx", "importSpreadsheet", Opened::CommandLine},
    {"numbers/kinds.numbers", "kinds.numbers", "importSpreadsheet", Opened::CommandLine},
    {"rfiles/compact.RData", "compact.RData", "importRData", Opened::CommandLine},
    {"stat/four_v2.rda", "four_v2.rda", "importRData", Opened::CommandLine},
    {"rfiles/compact.rds", "compact.rds", "importRData", Opened::CommandLine},
    {"sqlite/tables.sqlite", "tables.sqlite", "importSQLite", Opened::CommandLine},
    {"tools/sqlite_mixed.sqlite", "mixed.sqlite3", "importSQLite", Opened::CommandLine},
    {"tools/sqlite_mixed.sqlite", "mixed.sl3", "importSQLite", Opened::CommandLine},
    {"tools/sqlite_mixed.sqlite", "mixed.db", "importSQLite", Opened::CommandLine},
    {"mdb/people.mdb", "people.mdb", "importDatabaseFile", Opened::CommandLine},
    {"mdb/people_jet3.mdb", "people_jet3.mdb", "importDatabaseFile", Opened::CommandLine},
    {"mdb/people.accdb", "people.accdb", "importDatabaseFile", Opened::FileOpenThenSaved},
    {"tools/dbase_dates.dbf", "dbase_dates.dbf", "importDatabaseFile", Opened::CommandLine},
    {"stat/stata12.dta", "stata12.dta", "importBinaryData", Opened::CommandLine},
    {"stat/spss.sav", "spss.sav", "importBinaryData", Opened::CommandLine},
    {"stat/pspp.por", "pspp.por", "importBinaryData", Opened::CommandLine},
    {"stat/sas.sas7bdat", "sas.sas7bdat", "importSAS7BDAT", Opened::CommandLine},
};

// The File menu's sheets that take a data file and the file describing it
// (none for SAS data, whose catalogue is optional).
struct SheetKind
{
    const char *item;
    const char *sheet;
    const char *data;        // under tests/
    const char *description; // likewise, or null
};

const SheetKind k_sheets[] = {
    {"importStataDictionary", "import_stata_dictionary_sheet_delegate", "import/fixtures/long_ids/ids.dat",
     "import/fixtures/long_ids/ids.dct"},
    {"importCommands", "import_spss_dictionary_sheet_delegate", "import/fixtures/pspp/survey.dat",
     "import/fixtures/pspp/survey.sps"},
    {"importCommands", "import_spss_dictionary_sheet_delegate", "import/fixtures/tools/people.txt",
     "ui/window/fixtures/people.sas"},
    {"importSAS7BDAT", "import_sas_binary_sheet_delegate", "import/fixtures/stat/sas.sas7bdat", nullptr},
};

// A file of the tests' folders, and its name in the scratch folder.
QString testFile(const char *underTests)
{
    return QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../") + QString::fromUtf8(underTests);
}
QByteArray copiedName(const char *underTests)
{
    return QFileInfo(QString::fromUtf8(underTests)).fileName().toUtf8();
}

struct RecordFree
{
    void operator()(ds_stata_dct_s *dct) const { dct_dictionary_free(dct); }
};

// The tables the importer reads of the files on its own, with the run
// that keeps them.
struct ReadAlone
{
    std::unique_ptr<ImportRun> run;
    QList<DSDataTable *> tables;
};

ReadAlone readAlone(std::shared_ptr<DSDataImporter> importer)
{
    ReadAlone read{std::make_unique<ImportRun>(std::move(importer)), {}};
    read.run->run();
    read.tables = read.run->tables();
    EXPECT_FALSE(read.tables.isEmpty()) << read.run->errorText().toStdString();
    return read;
}

ReadAlone readFilesAlone(const QList<QUrl> &files)
{
    return readAlone(std::make_shared<DSDataImporterMultiple>(files));
}

// A data file read by the importer the sheet makes of its describing file:
// a Stata dictionary, or an SPSS or SAS command file with its labels and
// missing values.
ReadAlone readDescribedAlone(const QUrl &data, const QUrl &description)
{
    DSError error;
    const bool stata = description.fileName().endsWith(QLatin1String(".dct"));
    std::unique_ptr<ds_stata_dct_s, RecordFree> dct(stata ? ds_parse_stata_dictionary_file(description, &error)
                                                          : ds_parse_command_file(description, &error));
    ds_value_labels labels;
    ds_missing_values missing;
    EXPECT_TRUE(dct && (stata || (ds_command_file_value_labels(description, &labels, &error) &&
                                  ds_command_file_missing_values(description, &missing, &error))))
        << error.localizedDescription.toStdString();
    auto importer = std::make_shared<DSDataImporterDCT>(QList<QUrl>{data});
    importer->setDct(dct.release());
    importer->setValue_labels(labels);
    importer->setMissing_values(missing);
    return readAlone(importer);
}

void expectSameCells(DSColumn *shown, DSColumn *read)
{
    if (auto *numbers = ds_object_cast<DSNumericDataColumn>(read)) {
        EXPECT_TRUE(ds_same_values(ds_column_values(ds_object_cast<DSNumericDataColumn>(shown)),
                                   ds_column_values(numbers)));
    } else if (auto *times = ds_object_cast<DSTimeDataColumn>(read)) {
        auto *shownTimes = ds_object_cast<DSTimeDataColumn>(shown);
        EXPECT_TRUE(ds_same_values(ds_time_values(shownTimes), ds_time_values(times)));
        EXPECT_TRUE(ds_same_values(ds_time_intervals(shownTimes), ds_time_intervals(times)));
    } else if (auto *texts = ds_object_cast<DSTextDataColumn>(read)) {
        EXPECT_EQ(ds_text_values(ds_object_cast<DSTextDataColumn>(shown)), ds_text_values(texts));
    } else {
        ADD_FAILURE() << "a column of no stored kind: " << read->entity()->name().toStdString();
    }
}

// The window's table holds what the importer read: its name and rows, each
// column under its name, kind, title and labels, and every cell.
void expectTableAsReadAlone(DSTable *shown, DSDataTable *read)
{
    SCOPED_TRACE(read->name().toStdString());
    auto *table = ds_object_cast<DSDataTable>(shown);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->name(), read->name());
    EXPECT_EQ(table->num_records(), read->num_records());
    ASSERT_EQ(ds_column_names(table), ds_column_names(read));
    const QList<DSColumn *> shownColumns = table->sortedColumns();
    const QList<DSColumn *> readColumns = read->sortedColumns();
    for (qsizetype c = 0; c < readColumns.size(); ++c) {
        SCOPED_TRACE(readColumns[c]->name().toStdString());
        EXPECT_EQ(shownColumns[c]->title(), readColumns[c]->title());
        EXPECT_EQ(shownColumns[c]->treat_as_categories(), readColumns[c]->treat_as_categories());
        EXPECT_EQ(shownColumns[c]->category_labels(), readColumns[c]->category_labels());
        expectSameCells(shownColumns[c], readColumns[c]);
    }
}

// The texts of the error alerts showing on the window.
QStringList errorAlerts(DSStatDocumentWindow *document)
{
    QStringList texts;
    for (QMessageBox *alert : document->document_window()->findChildren<QMessageBox *>(QStringLiteral("error_alert")))
        if (alert->isVisible())
            texts << QStringLiteral("“%1”").arg(alert->text());
    return texts;
}

// The document's tables that are not in its table list: hidden, and saved
// with the document all the same.
qsizetype detachedTables(DSStatDocumentWindow *document)
{
    const QList<DSTable *> listed = document->data_root()->tables();
    qsizetype detached = 0;
    for (DSManagedObject *table : document->managedObjectContext()->objectsOfEntity(QStringLiteral("DSTable")))
        if (!listed.contains(ds_object_cast<DSTable>(table)))
            ++detached;
    return detached;
}

// The window holds exactly the tables read, in order, from the top of its
// table list, the first one active and shown on the records pane; no
// other table, no error alert.
void expectWindowHoldsTables(DSStatDocumentWindow *document, const QList<DSDataTable *> &read, qsizetype others = 0)
{
    EXPECT_EQ(errorAlerts(document), QStringList());
    EXPECT_EQ(detachedTables(document), 0) << "tables hidden outside the table list";
    const QList<DSTable *> shown = document->data_root()->sortedTables();
    ASSERT_EQ(shown.size(), read.size() + others);
    for (qsizetype t = 0; t < read.size(); ++t)
        expectTableAsReadAlone(shown[t], read[t]);
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(document->active_table(), shown.first());
    auto *records = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(records && records->records_table());
    EXPECT_TRUE(records->records_table()->isVisible());
    EXPECT_EQ(records->records_table()->model()->rowCount(), read.first()->num_records());
}

class WindowImportsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureWindowTestApplication();
        s_files = std::make_unique<QTemporaryDir>();
        for (const FileKind &kind : k_files)
            copyFile(ds_import_fixture(QString::fromUtf8(kind.fixture)), kind.name);
        for (const SheetKind &sheet : k_sheets)
            for (const char *file : {sheet.data, sheet.description})
                if (file)
                    copyFile(testFile(file), copiedName(file).constData());
    }
    static void TearDownTestSuite()
    {
        s_read.clear();
        s_files.reset();
    }
    void TearDown() override
    {
        for (DSStatDocumentWindow *document : controller.documents())
            document->close();
        QCoreApplication::processEvents();
    }

    static void copyFile(const QString &from, const char *name)
    {
        const QString to = s_files->filePath(QString::fromUtf8(name));
        if (!QFileInfo::exists(to)) {
            EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        }
    }
    static QString path(const char *name) { return s_files->filePath(QString::fromUtf8(name)); }
    static QUrl url(const char *name) { return QUrl::fromLocalFile(path(name)); }
    // What the importer alone reads of the copy, once.
    static const QList<DSDataTable *> &readAloneOnce(const char *name)
    {
        ReadAlone &read = s_read[QString::fromUtf8(name)];
        if (!read.run)
            read = readFilesAlone({url(name)});
        return read.tables;
    }

    // Triggers the File menu item, as its click does, once the menu is
    // updated as it opens.
    static void chooseMenuItem(DSStatDocumentWindow *document, const char *item)
    {
        QMenu *menu = fileMenuOf(document);
        ASSERT_TRUE(menu);
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String(item)) {
                ASSERT_TRUE(action->isEnabled()) << item;
                action->trigger();
                return;
            }
        FAIL() << "no item " << item;
    }
    // Answers the next import panel with the files of the scratch folder,
    // their names typed as the panel takes several, and Open.
    static void whenPanelShowsChoose(DSStatDocumentWindow *document, const QStringList &names)
    {
        whenPanelShows(document->document_window(), [names](QFileDialog *panel) {
            auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(field);
            panel->setDirectory(s_files->path());
            // The names last, with no event in between: the panel's
            // background listing of a folder clears them.
            field->setText(names.size() == 1 ? names.first() : QStringLiteral("\"%1\"").arg(names.join("\" \"")));
            panel->QDialog::accept();
        });
    }
    static void waitForImport(DSStatDocumentWindow *document)
    {
        document->waitForBackgroundRuns();
        EXPECT_TRUE(QTest::qWaitFor([document] { return !document->isImporting(); }, 20000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    FakeHost host;
    DSDocumentController controller{&host};
    static std::unique_ptr<QTemporaryDir> s_files;
    static std::map<QString, ReadAlone> s_read;
};

std::unique_ptr<QTemporaryDir> WindowImportsTest::s_files;
std::map<QString, ReadAlone> WindowImportsTest::s_read;

// Opened as the command line opens a file, in a window of its own, a file
// of every kind: the window holds the tables the importer reads. The
// ACE database through File ▸ Open's panel, then saved with File ▸ Save
// and reopened as a user reopens a document: its table is the document's
// one table, shown, its cells intact, nothing hidden beside it.
TEST_F(WindowImportsTest, AFileOfEachKindOpensAsADocumentAndAnAccessOneSavesWhole)
{
    DSStatDocumentWindow *front = nullptr;
    DSStatDocumentWindow *access = nullptr;
    for (const FileKind &kind : k_files) {
        SCOPED_TRACE(kind.name);
        DSStatDocumentWindow *document = kind.opened == Opened::CommandLine
                                             ? openTestDocument(controller, path(kind.name))
                                             : openThroughFileOpen(controller, front, path(kind.name));
        ASSERT_TRUE(document);
        expectWindowHoldsTables(document, readAloneOnce(kind.name));
        if (front && front != access)
            front->close();
        front = document;
        if (kind.opened == Opened::FileOpenThenSaved)
            access = document;
    }
    ASSERT_TRUE(access);
    keepPicture(access->document_window(), QStringLiteral("window_imports_accdb_opened.png"));
    // An alert up on the window would take the keys the save panel needs.
    ASSERT_EQ(errorAlerts(access), QStringList());
    QTemporaryDir saved;
    const QString package = saved.filePath(QStringLiteral("people.ostrel"));
    whenSavePanelShowsChoose(access->document_window(), package, QStringLiteral("save_panel"));
    pressShortcut(access->document_window(), QKeySequence::Save);
    ASSERT_TRUE(QFileInfo::exists(QDir(package).filePath(QStringLiteral("Storage-006.sqlite"))));
    access->close();
    QCoreApplication::processEvents();

    DSStatDocumentWindow *reopened = openTestDocument(controller, package);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->isDocumentEdited());
    expectWindowHoldsTables(reopened, readAloneOnce("people.accdb"));
    keepPicture(reopened->document_window(), QStringLiteral("window_imports_accdb_reopened.png"));
}

// Into one document: the files of each import item chosen together in its
// panel, then each dictionary, command file and SAS data file chosen in
// its sheet's panels and Begin Import clicked. Each import's tables land
// at the top of the table list, in the panel's order, above what came
// before; the new document's empty table goes.
TEST_F(WindowImportsTest, EveryKindComesInThroughItsImportItemOrSheet)
{
    DSStatDocumentWindow *document = controller.openUntitledDocument();
    ASSERT_TRUE(document);
    qsizetype before = 0;
    const auto expectLanded = [&](const QList<DSDataTable *> &read) {
        waitForImport(document);
        expectWindowHoldsTables(document, read, before);
        before += read.size();
    };
    QStringList names;
    QList<DSDataTable *> read;
    for (qsizetype k = 0; k < qsizetype(std::size(k_files)); ++k) {
        const FileKind &kind = k_files[k];
        if (QLatin1String(kind.item) == QLatin1String("importSAS7BDAT"))
            continue; // a sheet: below
        names << QString::fromUtf8(kind.name);
        read += readAloneOnce(kind.name);
        if (k + 1 < qsizetype(std::size(k_files)) && QLatin1String(k_files[k + 1].item) == QLatin1String(kind.item))
            continue;
        SCOPED_TRACE(kind.item);
        whenPanelShowsChoose(document, names);
        chooseMenuItem(document, kind.item);
        expectLanded(read);
        if (QLatin1String(kind.item) == QLatin1String("importDatabaseFile"))
            keepPicture(document->document_window(), QStringLiteral("window_imports_access_item.png"));
        names.clear();
        read.clear();
    }
    for (const SheetKind &kind : k_sheets) {
        SCOPED_TRACE(kind.data);
        const QByteArray data = copiedName(kind.data);
        const QByteArray description = kind.description ? copiedName(kind.description) : QByteArray();
        const ReadAlone alone = kind.description
                                    ? readDescribedAlone(url(data.constData()), url(description.constData()))
                                    : readFilesAlone({url(data.constData())});
        chooseMenuItem(document, kind.item);
        auto *sheet = dynamic_cast<DSImportFilesSheetDelegate *>(
            document->sheetDelegate(QString::fromLatin1(kind.sheet)));
        ASSERT_TRUE(sheet && sheet->isShown());
        whenPanelShowsChoose(document, {QString::fromUtf8(data)});
        QTest::mouseClick(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("choose_data_button")),
                          Qt::LeftButton);
        if (kind.description) {
            whenPanelShowsChoose(document, {QString::fromUtf8(description)});
            QTest::mouseClick(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("choose_dictionary_button")),
                              Qt::LeftButton);
        }
        ASSERT_TRUE(sheet->begin_import_button()->isEnabled()) << errorAlerts(document).join(' ').toStdString();
        QTest::mouseClick(sheet->begin_import_button(), Qt::LeftButton);
        expectLanded(alone.tables);
    }
    keepPicture(document->document_window(), QStringLiteral("window_imports_every_kind.png"));
}

// The database sheet signed in to the throwaway server, the database
// chosen and its tables imported as listed: the window holds what the
// server's importer reads of the same tables.
class WindowDatabaseImportTest : public ServerSheetTest
{
protected:
    void SetUp() override
    {
        openWithDatabase("window_kinds",
                         QStringLiteral("CREATE TABLE kinds (id int, x double precision, name varchar(40), day date);"
                                        "INSERT INTO kinds VALUES (1, 1.5, 'ann', '2024-02-29'), (2, NULL, NULL, NULL),"
                                        " (3, -0.25, 'bo', '1999-12-31');"
                                        "CREATE TABLE notes (id int, note varchar(80));"
                                        "INSERT INTO notes VALUES (1, 'first'), (2, 'second');"));
    }

    // The tables the server lists, each whole, read by its importer.
    ReadAlone readListedTablesAlone() const
    {
        std::shared_ptr<DSDatabaseConnector> connector;
        if (d() == PostgreSQL)
            connector = std::make_shared<DSDatabaseConnectorPostgreSQL>(url(database));
        else
            connector = std::make_shared<DSDatabaseConnectorMySQL>(url(database));
        DSError error;
        const auto tables = connector->tableArray(&error);
        EXPECT_TRUE(tables) << error.localizedDescription.toStdString();
        QList<DSDatabaseQueryPtr> queries;
        for (const DSDatabaseTableQueryPtr &table : tables.value_or(QList<DSDatabaseTableQueryPtr>{})) {
            table->setIs_enabled(true);
            queries << table;
        }
        return readAlone(ds_sql_importer(d(), url(database), queries));
    }
};

TEST_P(WindowDatabaseImportTest, TheListedTablesComeInAsTheImporterReadsThem)
{
    const ReadAlone read = readListedTablesAlone();
    reachStep2();
    importAndWait();
    expectWindowHoldsTables(h.document, read.tables);
    keepPicture(h.document->document_window(),
                QStringLiteral("window_imports_%1.png").arg(QString::fromStdString(ds_dialect_name({d(), 0}))));
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowDatabaseImportTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

} // namespace
