/*
 * Opens an untitled document in a real window for each test and gives the tests ways to work its
 * menus and read back the results. Menus are never popped up: the helpers emit aboutToShow, then
 * look an action up by its text and trigger it. Columns therefore have to be selected before a
 * menu is opened. Results come back as copies, with missing values as NaN, or as the bytes of a
 * saved package, and CSV files are read in for comparison.
 */
#include "derived_column_test_support.h"

#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cmath>

// The application has to exist before the controller and its window. A failed ASSERT here makes
// GoogleTest skip the test body but still run TearDown.
void DerivedColumnWindowTest::SetUp()
{
    ensureWindowTestApplication();
    controller = std::make_unique<DSDocumentController>(&host);
    document = controller->openUntitledDocument();
    ASSERT_TRUE(document);
    table = ds_object_cast<DSDataTable>(document->active_table());
    ASSERT_TRUE(table);
    table->setName(QStringLiteral("Data"));
    table->setShowSummary(true);
}

void DerivedColumnWindowTest::TearDown()
{
    // The document is null if SetUp failed early. It is closed while the controller that opened it
    // still exists.
    if (document)
        document->close();
    controller.reset();
}

// Titles are matched with their mnemonic ampersand, as in "&Column", because QAction::text() keeps
// it.
QMenu *DerivedColumnWindowTest::menuBarMenu(const QString &title) const
{
    for (QAction *action : document->document_window()->menuBar()->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

void DerivedColumnWindowTest::open(QMenu *menu)
{
    // Emitting the signal runs the slots that prepare the menu without showing it.
    Q_EMIT menu->aboutToShow();
}

QMenu *DerivedColumnWindowTest::openSubmenu(const QString &name) const
{
    QMenu *columnMenu = menuBarMenu(QStringLiteral("&Column"));
    if (!columnMenu)
        return nullptr;
    // The Column menu is opened before its submenu, the order a user causes. The submenu is found
    // by object name, not by its visible title.
    open(columnMenu);
    for (QAction *action : columnMenu->actions())
        if (action->menu() && action->menu()->objectName() == name) {
            open(action->menu());
            return action->menu();
        }
    return nullptr;
}

// The text must match exactly and the first match wins; null means there is none. The menu is not
// opened here, so the caller does that first.
QAction *DerivedColumnWindowTest::item(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Disabled items are listed too; separators alone are left out.
QStringList DerivedColumnWindowTest::titles(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// A failed ASSERT leaves just this helper and the test carries on, so callers check the effect
// themselves, for example that a sheet is up.
void DerivedColumnWindowTest::chooseColumnCommand(const QString &title) const
{
    QMenu *columnMenu = menuBarMenu(QStringLiteral("&Column"));
    ASSERT_TRUE(columnMenu);
    open(columnMenu);
    QAction *command = item(columnMenu, title);
    ASSERT_TRUE(command) << title.toStdString();
    ASSERT_TRUE(command->isEnabled()) << title.toStdString();
    command->trigger();
}

void DerivedColumnWindowTest::chooseTableCommand(const QString &title) const
{
    QMenu *menu = menuBarMenu(QStringLiteral("&Table"));
    ASSERT_TRUE(menu);
    open(menu);
    QAction *command = item(menu, title);
    ASSERT_TRUE(command && command->isEnabled()) << title.toStdString();
    command->trigger();
}

void DerivedColumnWindowTest::select(const QList<DSColumn *> &columns) const
{
    document->selectExistingColumns(columns);
}

QStringList DerivedColumnWindowTest::columnNames() const
{
    QStringList names;
    for (DSColumn *column : document->active_table()->sortedColumns())
        names << column->name();
    return names;
}

// A column that is not numeric gives an empty vector. The mask holds one bit per row, lowest bit
// first: row 10 is bit 2 of byte 1. Rows beyond the mask's length count as present.
std::vector<double> DerivedColumnWindowTest::values(DSColumn *column)
{
    auto *numeric = dynamic_cast<DSNumericColumn *>(column);
    if (!numeric)
        return {};
    const uint8_t *missing = nullptr;
    const qint64 length = numeric->getMissingMask(&missing);
    const double *values = nullptr;
    const qint64 n = numeric->getValues(&values);
    std::vector<double> out(values, values + std::max<qint64>(n, 0));
    for (qint64 i = 0; i < n; ++i)
        if (missing && i / 8 < length && (missing[i / 8] >> (i % 8) & 1))
            out[size_t(i)] = NAN;
    return out;
}

std::vector<std::pair<QString, QByteArray>> DerivedColumnWindowTest::savedBytes(const QString &packageName)
{
    // One scratch folder serves the whole test run, so saves to be kept side by side need
    // different package names.
    static QTemporaryDir scratch;
    const QString path = QDir(scratch.path()).filePath(packageName);
    DSError error;
    EXPECT_TRUE(document->writeSafelyToURL(QUrl::fromLocalFile(path), DSStatDocument::nativeType,
                                           DSSaveOperation::SaveAs, &error))
        << error.localizedDescription.toStdString();
    std::vector<std::pair<QString, QByteArray>> files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // An SQLite header counts the transactions that wrote the file (the
        // change counter and the version-valid-for number): how a save went,
        // not what it saved.
        if (bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")) && bytes.size() >= 100) {
            // The size check guarantees that both four-byte fields lie inside the 100-byte header.
            bytes.replace(24, 4, QByteArray(4, '\0'));
            bytes.replace(92, 4, QByteArray(4, '\0'));
        }
        // Paths relative to the package let saves under different names be compared.
        files.emplace_back(QDir(path).relativeFilePath(file), bytes);
    }
    // QDirIterator promises no order, so sorting makes two saves comparable as lists.
    std::sort(files.begin(), files.end());
    return files;
}

double CsvFile::number(size_t row, const QString &name) const
{
    // A row too short for the column yields an empty string, which like any text that is not a
    // number becomes NaN.
    const QString field = rows.at(row).value(column(name));
    bool ok = false;
    const double x = field.toDouble(&ok);
    return ok ? x : NAN;
}

CsvFile readFixture(const QString &fileName)
{
    return readCsvFile(QStringLiteral(OSTREL_DERIVED_SHEET_FIXTURES "/") + fileName);
}

// A file that cannot be opened gives an empty CsvFile. The first non-empty line is the header.
// Lines are split at every comma before quotes are removed, so fields must not contain commas.
CsvFile readCsvFile(const QString &path)
{
    CsvFile csv;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return csv;
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        QStringList fields = lines[i].split(QLatin1Char(','));
        for (QString &field : fields)
            field.remove(QLatin1Char('"'));
        if (i == 0)
            csv.header = fields;
        else
            csv.rows.push_back(fields);
    }
    return csv;
}
