#pragma once

#include "../window/window_test_support.h"

#include "ui/window/DSDocumentController.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DSColumn;
class DSDataTable;
class DSStatDocumentWindow;
class QAction;
class QMenu;

// A document opened as the application opens one (window, menu bar and
// sheets), with a table "Data" made active and shown on its summary pane;
// the menus and sheets that derive columns are reached from its menu bar.
class DerivedColumnWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The menu bar's menu of that title ("&Column", "&Table").
    QMenu *menuBarMenu(const QString &title) const;
    // The Column menu's submenu of that object name, opened (built and
    // checked as a user's click builds it).
    QMenu *openSubmenu(const QString &name) const;
    // Opens the menu as a click does (it builds or checks its items).
    static void open(QMenu *menu);
    // The menu's item of that title, or null.
    static QAction *item(QMenu *menu, const QString &title);
    static QStringList titles(QMenu *menu);
    // Triggers the Column menu's command (enabled as the menu opens).
    void chooseColumnCommand(const QString &title) const;
    // Triggers the Table menu's command (enabled as the menu opens).
    void chooseTableCommand(const QString &title) const;

    // The columns become the table's selection, as clicks in the summary
    // outline leave it.
    void select(const QList<DSColumn *> &columns) const;
    QStringList columnNames() const;
    // The whole column's values (NaN for missing rows).
    static std::vector<double> values(DSColumn *column);

    // Saves the document into a new package in the scratch folder (save
    // as) and answers the bytes of every file in it, by name (an SQLite
    // file's two write counters zeroed).
    std::vector<std::pair<QString, QByteArray>> savedBytes(const QString &packageName);

    ResultFormattersHost host;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    DSDataTable *table = nullptr;
};

// A CSV file of the fixtures beside this file: its header and its rows of
// fields (no quoted commas; quotes around a field are dropped).
struct CsvFile
{
    QStringList header;
    std::vector<QStringList> rows;
    int column(const QString &name) const { return int(header.indexOf(name)); }
    // The field as a number; NaN when empty.
    double number(size_t row, const QString &name) const;
};
CsvFile readFixture(const QString &fileName);
// The same for a CSV file anywhere; empty when it cannot be read.
CsvFile readCsvFile(const QString &path);
