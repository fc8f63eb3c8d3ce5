// The database import sheet's second step, driven offscreen from the
// document window's File menu: against the throwaway servers, ticked
// tables under a row limit, conditions and sorting set in the options
// popover, and custom SQL import what the server's own client prints for
// the same SQL; without a server, the outline, the popover's controls and
// the recent queries follow the query objects.
#include "DatabaseSheetHarness.h"

#include "database/DSDatabaseSQLQuery.h"
#include "ui/database/SQLSyntaxHighlighter.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/DSPlatformDateFormatter.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/keychain/DSMemoryKeychain.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/DSDatabaseTableQueryOptionsViewDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"
#include "ui/document/DSPopover.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

namespace {

using Op = DSPredicateOperatorType;

// Chooses the item of a pop-up as a user does.
void choose(QComboBox *popup, int index)
{
    ASSERT_GE(index, 0);
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

void chooseText(QComboBox *popup, const QString &text)
{
    choose(popup, popup->findText(text));
}

// A click on an outline item's cell in a column.
void clickCell(QTreeWidget *outline, QTreeWidgetItem *item, int column)
{
    QRect cell = outline->visualItemRect(item);
    const int left = outline->header()->sectionViewportPosition(column);
    cell.setLeft(left);
    cell.setWidth(outline->header()->sectionSize(column));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, cell.center());
}

DSDataTable *documentTable(DSStatDocumentWindow *document, const QString &name)
{
    for (DSTable *table : document->data_root()->sortedTables())
        if (table->name() == name)
            return dynamic_cast<DSDataTable *>(table);
    return nullptr;
}

DSDatabaseColumnInfoPtr column(const char *name, qint64 type)
{
    return std::make_shared<DSDatabaseColumnInfo>(QString::fromUtf8(name), type);
}

DSDatabaseTableQueryPtr table(const char *name, const QList<DSDatabaseColumnInfoPtr> &columns)
{
    auto query = std::make_shared<DSDatabaseTableQuery>();
    query->setSource_table_name(QString::fromUtf8(name));
    query->setColumns(columns);
    query->setIs_enabled(true);
    return query;
}

// Rows id 1..n of a table (id int, x double, name text): x = 1.5 id - 20,
// names beginning with a, b or c, those of every fifth row holding a z.
QString insertRows(const char *tableName, int n)
{
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("(%1, %2, '%3row%4%5')")
                    .arg(i)
                    .arg(1.5 * i - 20)
                    .arg(QChar(u'a' + i % 3))
                    .arg(i)
                    .arg(i % 5 == 0 ? QStringLiteral("z") : QString());
    return QStringLiteral("CREATE TABLE %1 (id int, x double precision, name varchar(40));"
                          "INSERT INTO %1 VALUES %2;")
        .arg(QString::fromUtf8(tableName), rows.join(u','));
}

class DatabaseStep2ServerTest : public ServerSheetTest
{
protected:
    void SetUp() override { openWithDatabase("step2", insertRows("a", 100) + insertRows("b", 60)); }

    // The server's client's tab-separated rows of the SQL.
    QString client(const QString &sql) const
    {
        const DatabaseServers &s = DatabaseServers::get();
        if (d() == PostgreSQL)
            return ds_run_client(QStringLiteral("psql"),
                                 {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                  QString::number(s.pgPort), QStringLiteral("-U"), s.user, QStringLiteral("-d"),
                                  database, QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"),
                                  QStringLiteral("\t"), QStringLiteral("-P"), QStringLiteral("null=NULL"),
                                  QStringLiteral("-c"), sql});
        return ds_run_client(QStringLiteral("mysql"),
                             {QStringLiteral("--no-defaults"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-P"), QString::number(s.myPort), QStringLiteral("-u"), s.user,
                              QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), database,
                              QStringLiteral("-e"), sql});
    }
    std::string picture(const char *base) const
    {
        return QStringLiteral("%1_%2.png").arg(QString::fromLatin1(base),
                                              QString::fromStdString(ds_dialect_name({d(), 0}))).toStdString();
    }
};

TEST_P(DatabaseStep2ServerTest, TwoTablesUnderARowLimitImportWhatLimitGives)
{
    reachStep2();
    QTreeWidget *outline = step2->database_tables_table();
    // Listed, every table ticked, the first row selected.
    ASSERT_EQ(outline->topLevelItemCount(), 2);
    EXPECT_EQ(outline->topLevelItem(0)->text(1), QStringLiteral("a"));
    EXPECT_EQ(outline->topLevelItem(1)->text(1), QStringLiteral("b"));
    EXPECT_EQ(outline->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(outline->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(outline->topLevelItem(0)->text(2), QStringLiteral("3 columns"));
    EXPECT_EQ(outline->currentItem(), outline->topLevelItem(0));
    EXPECT_EQ(step2->itemForColumn(0, 0)->text(2), QStringLiteral("Numeric"));
    EXPECT_EQ(step2->itemForColumn(0, 2)->text(2), QStringLiteral("Text"));
    // The highlighter knows the database's names.
    EXPECT_TRUE(step2->sql_syntax_highlighter()->tableNames().contains(QStringLiteral("b")));
    EXPECT_TRUE(step2->sql_syntax_highlighter()->columnNames().contains(QStringLiteral("name")));

    // Table b without its x column.
    outline->expandAll();
    clickCell(outline, step2->itemForColumn(1, 1), 0);
    EXPECT_EQ(outline->topLevelItem(1)->text(2), QStringLiteral("2 columns"));
    EXPECT_EQ(outline->currentItem(), outline->topLevelItem(0)) << "a click in a check box selects nothing";

    if (!step2->row_limit_checkbox()->isChecked())
        step2->row_limit_checkbox()->click();
    h.type(step2->row_limit_text_field(), QStringLiteral("40"));
    keepPicture(h.sheet->sheet(), QString::fromStdString(picture("database_step2_tables")));
    importAndWait();

    DSDataTable *a = documentTable(h.document, QStringLiteral("a"));
    DSDataTable *b = documentTable(h.document, QStringLiteral("b"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ds_expect_equals_client(a, client(QStringLiteral("SELECT id, x, name FROM a LIMIT 40")), "nnx");
    ds_expect_equals_client(b, client(QStringLiteral("SELECT id, name FROM b LIMIT 40")), "nx");
    // The limit and its switch are kept for the next import.
    EXPECT_EQ(DSUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("database_row_limit")), 40);
    EXPECT_TRUE(DSUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("database_apply_row_limit")));
}

TEST_P(DatabaseStep2ServerTest, ANestedConditionSelectsTheRowsTheServerCounts)
{
    reachStep2();
    QTreeWidget *outline = step2->database_tables_table();
    clickCell(outline, outline->topLevelItem(1), 0);  // b unticked
    clickCell(outline, outline->topLevelItem(0), 1);  // a selected
    if (step2->row_limit_checkbox()->isChecked())
        step2->row_limit_checkbox()->click();
    ASSERT_TRUE(step2->configure_selection_button()->isEnabled());
    QTest::mouseClick(step2->configure_selection_button(), Qt::LeftButton);
    DSDatabaseTableQueryOptionsViewDelegate *options = step2->query_options_delegate();
    ASSERT_TRUE(options->popover()->isVisible());

    // The default conditions: the first column greater than 0.
    DSPredicateEditor *editor = options->conditions_predicate_editor();
    ASSERT_EQ(editor->rowCount(), 2);
    EXPECT_TRUE(editor->rowIsCompound(0));
    EXPECT_EQ(editor->rowText(1), QStringLiteral("id is greater than 0"));
    EXPECT_FALSE(editor->rowTextField(1)->isEnabled()) << "conditions are off";
    options->conditions_checkbox()->click();
    EXPECT_TRUE(editor->rowTextField(1)->isEnabled());

    // x > 10 AND (name begins with "a" OR name contains "z").
    auto setRow = [&](int row, const char *key, Op op, const char *value) {
        const QString text = editor->rowText(row);
        QList<QComboBox *> combos;
        for (QComboBox *combo : editor->findChildren<QComboBox *>())
            if (combo->parentWidget() == editor->rowTextField(row)->parentWidget() && combo->isVisibleTo(editor))
                combos << combo;
        ASSERT_GE(combos.size(), 2) << text.toStdString();
        combos[0]->setCurrentText(QString::fromUtf8(key));
        combos[1]->setCurrentIndex(combos[1]->findData(int(op)));
        editor->rowTextField(row)->setText(QString::fromUtf8(value));
    };
    setRow(1, "x", Op::GreaterThan, "10");
    editor->rowAddMenu(1)->actions()[1]->trigger();  // Add Group
    ASSERT_EQ(editor->rowCount(), 4);
    EXPECT_TRUE(editor->rowIsCompound(2));
    EXPECT_EQ(editor->rowDepth(3), 2);
    choose(editor->rowCompoundButton(2), editor->rowCompoundButton(2)->findText(QStringLiteral("Any")));
    setRow(3, "name", Op::BeginsWith, "a");
    editor->rowAddMenu(3)->actions()[0]->trigger();  // Add Condition
    ASSERT_EQ(editor->rowCount(), 5);
    EXPECT_EQ(editor->rowDepth(4), 2);
    setRow(4, "name", Op::Contains, "z");

    // Sorted by id, largest first.
    options->sort_by_checkbox()->click();
    chooseText(options->sort_by_button(), QStringLiteral("id"));
    QWidget *numeric = options->sortMatrixView(DSDatabaseTableQueryOptionsViewDelegate::SortNumeric);
    EXPECT_TRUE(numeric->isVisibleTo(options->popover()));
    options->sort_ascending_matrices()[DSDatabaseTableQueryOptionsViewDelegate::SortNumeric]->button(0)->click();
    keepPicture(options->popover(), QString::fromStdString(picture("database_query_options")));

    // A click on the configure button closes it and stores the conditions.
    QTest::mouseClick(step2->configure_selection_button(), Qt::LeftButton);
    EXPECT_FALSE(options->popover()->isVisible());
    EXPECT_FALSE(step2->configure_selection_button()->isChecked());
    const DSDatabaseTableQueryPtr a = step2->server_database_tables()[0];
    ASSERT_TRUE(a->predicate());
    EXPECT_TRUE(a->apply_predicate());
    EXPECT_TRUE(a->apply_sort());
    EXPECT_FALSE(a->sort_ascending());
    EXPECT_EQ(a->sort_by_column_name(), QStringLiteral("id"));

    importAndWait();
    DSDataTable *imported = documentTable(h.document, QStringLiteral("a"));
    ASSERT_TRUE(imported);
    const QString where = QStringLiteral("WHERE x > 10 AND (name LIKE 'a%' OR name LIKE '%z%')");
    const qint64 count = client(QStringLiteral("SELECT COUNT(*) FROM a ") + where).trimmed().toLongLong();
    EXPECT_GT(count, 10);
    EXPECT_EQ(imported->num_records(), count);
    ds_expect_equals_client(imported, client(QStringLiteral("SELECT id, x, name FROM a ") + where +
                                             QStringLiteral(" ORDER BY id DESC")), "nnx");
    EXPECT_EQ(documentTable(h.document, QStringLiteral("b")), nullptr);
}

TEST_P(DatabaseStep2ServerTest, CustomSQLIsValidatedImportedAndRemembered)
{
    reachStep2();
    choose(step2->import_what_button(), step2->import_what_button()->findData(1));
    QPlainTextEdit *sql = step2->custom_sql_text_view();
    ASSERT_TRUE(sql->isVisibleTo(h.sheet->sheet()));
    EXPECT_TRUE(step2->import_button()->isEnabled()) << "enabled even with no text";
    EXPECT_EQ(step2->activeTableQuery(), nullptr);
    EXPECT_FALSE(step2->configure_selection_button()->isEnabled());

    sql->setFocus();
    QTest::keyClicks(sql, QStringLiteral("SELEC id FROM a"));
    QTest::mouseClick(step2->import_button(), Qt::LeftButton);
    EXPECT_TRUE(h.sheet->isShown());
    EXPECT_EQ(errorShown(), QStringLiteral("Syntax error"));
    keepPicture(h.sheet->sheet(), QString::fromStdString(picture("database_step2_sql_error")));
    // Editing clears the message.
    QTest::keyClick(sql, Qt::Key_Space);
    EXPECT_EQ(errorShown(), QString());
    if (d() == PostgreSQL) {
        sql->clear();
        QTest::mouseClick(step2->import_button(), Qt::LeftButton);
        EXPECT_EQ(errorShown(), QStringLiteral("Empty query"));
    }

    const QString query = QStringLiteral("SELECT id, name FROM a WHERE id <= 7 ORDER BY id");
    sql->setPlainText(QStringLiteral("  ") + query + QStringLiteral("\n"));
    importAndWait();
    DSDataTable *imported = documentTable(h.document, QStringLiteral("New Table"));
    ASSERT_TRUE(imported);
    ds_expect_equals_client(imported, client(query), "nx");
    EXPECT_EQ(DSImportDatabaseStep2ViewDelegate::recentQueries(database), QStringList{query});

    // The next showing keeps the step; the recent query comes back with a
    // space after it.
    reachStep2();
    EXPECT_TRUE(step2->show_custom_sql());
    QComboBox *recents = step2->recent_queries_button();
    ASSERT_EQ(recents->count(), 4);
    EXPECT_EQ(recents->itemText(1), query);
    EXPECT_EQ(recents->itemText(3), QStringLiteral("Clear Menu"));
    choose(recents, 1);
    EXPECT_EQ(sql->toPlainText(), query + u' ');
    EXPECT_EQ(recents->currentIndex(), 0);
}

// The grid after an import shows each date as the day it is in the
// proleptic Gregorian calendar the server keeps (psql prints the same
// calendar): years at or before 1 BC with their era, years before 1582
// without any Julian shift, a date past ICU's calendar in ISO form; the
// year of each through the column's year formatter likewise. MariaDB's
// TIME, a signed duration, keeps its sign across its whole range.
TEST_P(DatabaseStep2ServerTest, TheGridShowsEveryDateAndTimeAsTheServerHasIt)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool pg = d() == PostgreSQL;
    QString query;
    if (pg) {
        ASSERT_EQ(exec(database, QStringLiteral(
                                     "CREATE TABLE calendar (id int, d date, ts timestamp);"
                                     "INSERT INTO calendar VALUES "
                                     "(1, '4714-11-24 BC', '4714-11-24 13:45 BC'), (2, '0044-03-15 BC', '0044-03-15 13:45 BC'),"
                                     "(3, '0001-01-01', '0001-01-01 13:45'), (4, '1581-03-01', '1581-03-01 13:45'),"
                                     "(5, '1582-10-10', '1582-10-10 13:45'), (6, '1969-12-31', '1969-12-31 13:45'),"
                                     "(7, '9999-12-31', '9999-12-31 13:45'), (8, '275760-09-13', '275760-09-13 13:45'),"
                                     "(9, '5874897-12-31', NULL)")),
                  QString());
        query = QStringLiteral("SELECT d, ts FROM calendar ORDER BY id");
    } else {
        ASSERT_EQ(exec(database, QStringLiteral(
                                     "CREATE TABLE clock (id int, t time);"
                                     "INSERT INTO clock VALUES (1, '-838:59:59'), (2, '-24:00:00'), (3, '-00:00:01'),"
                                     "(4, '00:00:00'), (5, '12:34:56'), (6, '838:59:59')")),
                  QString());
        query = QStringLiteral("SELECT t FROM clock ORDER BY id");
    }
    reachStep2();
    choose(step2->import_what_button(), step2->import_what_button()->findData(1));
    step2->custom_sql_text_view()->setPlainText(query);
    importAndWait();
    DSDataTable *imported = documentTable(h.document, QStringLiteral("New Table"));
    ASSERT_TRUE(imported);
    clickSidebarRow(h.document, imported);
    auto *pane = h.document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(pane);
    pane->refreshView(nullptr);
    DSRecordsTableDelegate *grid = pane->records_table_delegate();
    const QStringList lines = client(query).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(grid->rowCount(), lines.size());

    // A server's date ("0044-03-15 BC") as the grid writes it in English
    // ("3/15/44 BC"), or as it stands past ICU's calendar.
    static const QRegularExpression serverDate(QStringLiteral("^(\\d+)-(\\d\\d)-(\\d\\d)( BC)?$"));
    auto gridDate = [](const QString &server) -> QString {
        const QRegularExpressionMatch m = serverDate.match(server);
        if (!m.hasMatch())
            return QStringLiteral("<%1>").arg(server);
        const qint64 year = m.captured(1).toLongLong();
        if (year > 5828963)
            return server;
        return QStringLiteral("%1/%2/%3").arg(m.captured(2).toInt()).arg(m.captured(3).toInt()).arg(year) +
               m.captured(4);
    };
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const QStringList fields = lines[row].split(u'\t');
        SCOPED_TRACE(lines[row].toStdString());
        if (pg) {
            // The server prints "BC" after the time; the grid after the date.
            const QString date = fields[0], stamp = fields.value(1);
            EXPECT_EQ(grid->index(int(row), 1).data().toString(), gridDate(date));
            if (stamp != QStringLiteral("NULL")) {
                const bool bc = stamp.endsWith(QStringLiteral(" BC"));
                const QString clock = stamp.section(u' ', 1, 1);
                const int hour = clock.left(2).toInt();
                const QString expected = gridDate(stamp.section(u' ', 0, 0) + (bc ? QStringLiteral(" BC") : QString())) +
                                         QStringLiteral(", %1:%2\u202F%3")
                                             .arg(hour % 12 == 0 ? 12 : hour % 12)
                                             .arg(clock.mid(3, 2))
                                             .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
                EXPECT_EQ(grid->index(int(row), 2).data().toString(), expected);
            }
            // The year alone, as the column's categories name it.
            auto *dates = ds_object_cast<DSTimeDataColumn>(imported->columnAtIndex(0));
            const double when = ds_time_values(dates)[size_t(row)];
            const qint64 year = date.section(u'-', 0, 0).toLongLong();
            const QString yearText = year > 5828963 ? QString::number(year)
                                     : date.endsWith(QStringLiteral(" BC")) ? QStringLiteral("%1 BC").arg(year)
                                                                             : QString::number(year);
            EXPECT_EQ(dates->yearFormatter()->stringFromTime(when), yearText);
        } else {
            // The client pads the hours to two digits; the grid does not.
            QString expected = fields[0];
            expected.replace(QRegularExpression(QStringLiteral("^(-?)0(\\d:)")), QStringLiteral("\\1\\2"));
            EXPECT_EQ(grid->index(int(row), 1).data().toString(), expected);
        }
    }
    // Columns widened as a user drags them, so the picture shows whole texts.
    h.document->document_window()->resize(760, 420);
    for (int column = 1; column < grid->columnCount(); ++column)
        pane->records_table()->horizontalHeader()->resizeSection(column, 200);
    QApplication::processEvents();
    keepPicture(h.document->document_window(), QString::fromStdString(picture("database_calendar_grid")));
    QLocale::setDefault(saved);
}

// Step 2 says whether the connection is encrypted: in clear with this
// test's PostgreSQL and plain MariaDB servers, whose imports work all the
// same, and over TLS with the MariaDB server that offers it. Going back and
// signing in to another server leaves nothing of the last one in step 2:
// not its database, nor its tables, nor the message of its last refusal.
TEST_P(DatabaseStep2ServerTest, StepTwoTellsTheEncryptionAndForgetsAnotherServersState)
{
    reachStep2();
    QLabel *encryption = step2->encryption_text_field();
    EXPECT_TRUE(encryption->isVisibleTo(h.sheet->sheet()));
    EXPECT_EQ(encryption->text(), QStringLiteral("Not encrypted: the password and the data cross the network in clear"));
    choose(step2->import_what_button(), step2->import_what_button()->findData(1));
    QPlainTextEdit *sql = step2->custom_sql_text_view();
    sql->setFocus();
    QTest::keyClicks(sql, QStringLiteral("SELEC id FROM a"));
    QTest::mouseClick(step2->import_button(), Qt::LeftButton);
    ASSERT_EQ(errorShown(), QStringLiteral("Syntax error"));

    // Back to step 1 and on to the same server: step 2 is as it was.
    QTest::mouseClick(step2->back_button(), Qt::LeftButton);
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2);
    EXPECT_EQ(step2->server_database_name(), database);
    EXPECT_EQ(errorShown(), QStringLiteral("Syntax error"));

    // Another server: MariaDB's TLS one from PostgreSQL, or the other way.
    const DatabaseServers &s = DatabaseServers::get();
    const bool tls = s.myTlsMissing.isEmpty() && s.myTlsPort > 0;
    QTest::mouseClick(step2->back_button(), Qt::LeftButton);
    if (tls)
        h.fill(0, s.myTlsPort, s.user, s.password);
    else if (d() == PostgreSQL)
        h.fill(0, s.myPort, s.user, s.password);
    else
        h.fill(1, s.pgPort, s.user, s.password);
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2) << h.errorShown().toStdString();
    EXPECT_EQ(errorShown(), QString());
    EXPECT_EQ(step2->server_database_name(), QString());
    EXPECT_TRUE(step2->server_database_tables().isEmpty());
    EXPECT_EQ(step2->database_name_button()->currentText(), QString());
    EXPECT_FALSE(step2->import_button()->isEnabled());
    if (tls && h.step1->port() == s.myTlsPort) {
        EXPECT_EQ(encryption->text(), QStringLiteral("Encrypted (TLSv1.3)"));
        keepPicture(h.sheet->sheet(), QString::fromStdString(picture("database_step2_encrypted")));
    }

    // Back at the first server, the import works in clear.
    QTest::mouseClick(step2->back_button(), Qt::LeftButton);
    h.fill(d() == PostgreSQL ? 1 : 0, d() == PostgreSQL ? s.pgPort : s.myPort, s.user, s.password);
    h.connectAndWait();
    chooseText(step2->database_name_button(), database);
    QTRY_VERIFY_WITH_TIMEOUT(step2->state() == DSImportDatabaseStep2ViewDelegate::Idle, 20000);
    EXPECT_EQ(encryption->text(), QStringLiteral("Not encrypted: the password and the data cross the network in clear"));
    keepPicture(h.sheet->sheet(), QString::fromStdString(picture("database_step2_not_encrypted")));
    sql->setPlainText(QStringLiteral("SELECT id FROM a WHERE id <= 3 ORDER BY id"));
    importAndWait();
    DSDataTable *imported = documentTable(h.document, QStringLiteral("New Table"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->num_records(), 3);
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseStep2ServerTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

// Step 2 with tables as a listing leaves them, no server needed.
class DatabaseStep2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DSKeychain::setStandardKeychain(std::make_unique<DSMemoryKeychain>());
        h.open();
        h.chooseImportFromServer();
        h.sheet->setServer_databases({QStringLiteral("shop"), QStringLiteral("lab")});
        h.sheet->nextStep(nullptr);
        step2 = h.sheet->step2_delegate();
        step2->setServer_database_name(QStringLiteral("shop"));
        tables = {table("kinds", {column("n", 1), column("bo", 2), column("bi", 3), column("tx", 4),
                                  column("d", 5), column("dt", 6), column("t", 7), column("u", 0)}),
                  table("bits", {column("b1", 3), column("u1", 0)})};
        step2->setServer_database_tables(tables);
    }
    void TearDown() override { h.close(); }

    SheetHarness h;
    DSImportDatabaseStep2ViewDelegate *step2 = nullptr;
    QList<DSDatabaseTableQueryPtr> tables;
};

TEST_F(DatabaseStep2Test, EachColumnKindOffersItsComparisons)
{
    const QList<DSPredicateEditorRowTemplate> templates =
        DSDatabaseTableQueryOptionsViewDelegate::rowTemplateArrayForColumns(tables[0]->columns());
    struct Case
    {
        const char *key;
        QList<Op> operators;
        bool popup;
        bool timePicker;
        DSPredicateEditorRowTemplate::AttributeType type;
    };
    using T = DSPredicateEditorRowTemplate;
    const QList<Op> order = {Op::EqualTo,  Op::NotEqualTo, Op::GreaterThan, Op::GreaterThanOrEqualTo,
                             Op::LessThan, Op::LessThanOrEqualTo};
    // Groups in menu order: numeric, text, dates, time of day, boolean.
    const Case cases[] = {
        {"n", order, false, false, T::StringAttributeType},
        {"tx",
         {Op::EqualTo, Op::NotEqualTo, Op::BeginsWith, Op::Contains, Op::EndsWith, Op::Matches, Op::Like},
         false, false, T::StringAttributeType},
        {"d", order, false, false, T::DateAttributeType},
        {"dt", order, false, false, T::DateAttributeType},
        {"t", {Op::LessThan, Op::GreaterThanOrEqualTo}, false, true, T::StringAttributeType},
        {"bo", {Op::EqualTo}, true, false, T::StringAttributeType},
    };
    ASSERT_EQ(templates.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(templates[i].key, QString::fromUtf8(c.key)) << i;
        EXPECT_EQ(templates[i].operators, c.operators) << c.key;
        EXPECT_EQ(templates[i].isPopup(), c.popup) << c.key;
        EXPECT_EQ(templates[i].timeOfDayPicker, c.timePicker) << c.key;
        if (!c.popup && !c.timePicker) {
            EXPECT_EQ(templates[i].attributeType, c.type) << c.key;
        }
    }
    // Bits and unknown kinds are not compared: the editor has only groups.
    EXPECT_TRUE(DSDatabaseTableQueryOptionsViewDelegate::rowTemplateArrayForColumns(tables[1]->columns()).isEmpty());
}

TEST_F(DatabaseStep2Test, ThePopoverShowsTheSortDirectionOfTheColumnsKind)
{
    QTreeWidget *outline = step2->database_tables_table();
    clickCell(outline, outline->topLevelItem(0), 1);
    QTest::mouseClick(step2->configure_selection_button(), Qt::LeftButton);
    DSDatabaseTableQueryOptionsViewDelegate *options = step2->query_options_delegate();
    ASSERT_TRUE(options->popover()->isVisible());
    // Every column in the pop-up, after the empty item.
    QStringList items;
    for (int i = 0; i < options->sort_by_button()->count(); ++i)
        items << options->sort_by_button()->itemText(i);
    EXPECT_EQ(items, (QStringList{QString(), "n", "bo", "bi", "tx", "d", "dt", "t", "u"}));
    // Sorting off: the pop-up and the directions are disabled.
    EXPECT_FALSE(options->sort_by_button()->isEnabled());
    options->sort_by_checkbox()->click();
    EXPECT_TRUE(options->sort_by_button()->isEnabled());

    using O = DSDatabaseTableQueryOptionsViewDelegate;
    const struct
    {
        const char *column;
        O::SortKind shown;
    } cases[] = {{"n", O::SortNumeric}, {"bo", O::SortBoolean}, {"bi", O::SortNumeric}, {"tx", O::SortText},
                 {"d", O::SortDate},    {"dt", O::SortDate},    {"t", O::SortTime},     {"u", O::SortUnknown},
                 {"", O::SortUnknown}};
    for (const auto &c : cases) {
        chooseText(options->sort_by_button(), QString::fromUtf8(c.column));
        EXPECT_EQ(tables[0]->sort_by_column_name(), QString::fromUtf8(c.column));
        for (int kind = O::SortBoolean; kind <= O::SortUnknown; ++kind)
            EXPECT_EQ(options->sortMatrixView(O::SortKind(kind))->isVisibleTo(options->popover()), kind == c.shown)
                << c.column << " kind " << kind;
    }
    // Descending, then sorting off: disabled but still showing the choice.
    chooseText(options->sort_by_button(), QStringLiteral("tx"));
    options->sort_ascending_matrices()[O::SortText]->button(0)->click();
    EXPECT_FALSE(tables[0]->sort_ascending());
    options->sort_by_checkbox()->click();
    EXPECT_FALSE(tables[0]->apply_sort());
    EXPECT_FALSE(options->sort_by_button()->isEnabled());
    EXPECT_EQ(options->sort_by_button()->currentText(), QStringLiteral("tx"));
    EXPECT_FALSE(options->sort_ascending_matrices()[O::SortText]->button(0)->isEnabled());
    EXPECT_TRUE(options->sort_ascending_matrices()[O::SortText]->button(0)->isChecked());
    // The last rows of a limit.
    options->row_disposition_matrix()->button(1)->click();
    EXPECT_EQ(tables[0]->row_disposition(), 1);

    // Closing stores the default conditions, though nothing was changed.
    EXPECT_EQ(tables[0]->predicate(), nullptr);
    options->popover()->close();
    ASSERT_TRUE(tables[0]->predicate());
    EXPECT_EQ(tables[0]->predicate()->toString(), tables[0]->default_predicate()->toString());
    EXPECT_FALSE(step2->configure_selection_button()->isChecked());
}

TEST_F(DatabaseStep2Test, TheOutlineFollowsTheTicks)
{
    QTreeWidget *outline = step2->database_tables_table();
    outline->expandAll();
    clickCell(outline, outline->topLevelItem(0), 1);
    ASSERT_EQ(outline->currentItem(), outline->topLevelItem(0));
    EXPECT_EQ(outline->topLevelItem(0)->text(2), QStringLiteral("8 columns"));
    EXPECT_TRUE(step2->import_button()->isEnabled());

    // Unticking a table greys its columns and locks their check boxes.
    clickCell(outline, outline->topLevelItem(0), 0);
    EXPECT_FALSE(tables[0]->is_enabled());
    EXPECT_EQ(step2->itemForColumn(0, 0)->foreground(1).color(), QColor(Qt::lightGray));
    EXPECT_FALSE(step2->itemForColumn(0, 0)->flags() & Qt::ItemIsUserCheckable);
    clickCell(outline, step2->itemForColumn(0, 0), 0);
    EXPECT_TRUE(tables[0]->columns()[0]->is_enabled()) << "a locked check box does not change";
    EXPECT_FALSE(step2->configure_selection_button()->isEnabled()) << "the selected table is unticked";

    // A ticked table with no ticked column is red and imports nothing.
    for (int c = 0; c < 2; ++c)
        clickCell(outline, step2->itemForColumn(1, c), 0);
    EXPECT_EQ(outline->topLevelItem(1)->foreground(1).color(), QColor(Qt::red));
    EXPECT_EQ(outline->topLevelItem(1)->text(2), QStringLiteral("0 columns"));
    EXPECT_FALSE(step2->import_button()->isEnabled());
    EXPECT_EQ(outline->currentItem(), outline->topLevelItem(0)) << "check-box clicks select nothing";
    keepPicture(h.sheet->sheet(), QStringLiteral("database_step2_ticks.png"));

    // Check All ticks the tables, not their columns; arrows move the
    // selection.
    QTest::mouseClick(step2->outlets().checkAllButton, Qt::LeftButton);
    EXPECT_TRUE(tables[0]->is_enabled());
    EXPECT_EQ(outline->topLevelItem(1)->text(2), QStringLiteral("0 columns"));
    EXPECT_TRUE(step2->import_button()->isEnabled());
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Down);
    EXPECT_EQ(outline->currentItem(), step2->itemForColumn(0, 0));
    EXPECT_EQ(step2->activeTableQuery(), tables[0]) << "a column's table";

    // Choosing the empty database clears the tables and disables the step.
    chooseText(step2->database_name_button(), QString());
    EXPECT_TRUE(step2->server_database_tables().isEmpty());
    EXPECT_FALSE(step2->import_button()->isEnabled());
    EXPECT_FALSE(step2->import_what_button()->isEnabled());
    EXPECT_TRUE(step2->database_name_button()->isEnabled());
}

TEST_F(DatabaseStep2Test, TheRowLimitIsCheckedAndKept)
{
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    // Focus, and so the end of editing, needs the sheet active.
    h.sheet->sheet()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.sheet->sheet()));
    if (!step2->row_limit_checkbox()->isChecked())
        step2->row_limit_checkbox()->click();
    // A text the field refuses blocks Import and the popover, selected.
    h.type(step2->row_limit_text_field(), QStringLiteral("12x"));
    clickCell(step2->database_tables_table(), step2->database_tables_table()->topLevelItem(0), 1);
    QTest::mouseClick(step2->configure_selection_button(), Qt::LeftButton);
    EXPECT_FALSE(step2->query_options_delegate()->popover()->isVisible());
    EXPECT_EQ(step2->row_limit_text_field()->selectedText(), QStringLiteral("12x"));
    QTest::mouseClick(step2->import_button(), Qt::LeftButton);
    EXPECT_TRUE(h.sheet->isShown());
    EXPECT_EQ(step2->row_limit_text_field()->selectedText(), QStringLiteral("12x"));

    // 0 shows an empty field.
    // (Return would also press Import, the sheet's default button.)
    h.type(step2->row_limit_text_field(), QStringLiteral("0"));
    step2->row_limit_text_field()->clearFocus();
    EXPECT_EQ(step2->row_limit(), 0);
    step2->refreshView(nullptr);
    EXPECT_EQ(step2->row_limit_text_field()->text(), QString());

    // With the limit off its value is not written.
    h.type(step2->row_limit_text_field(), QStringLiteral("250"));
    step2->row_limit_text_field()->clearFocus();
    EXPECT_EQ(step2->row_limit(), 250);
    step2->row_limit_checkbox()->click();
    EXPECT_FALSE(step2->row_limit_text_field()->isEnabled());
    step2->saveRowLimit();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("database_apply_row_limit")));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("database_row_limit")));
    step2->row_limit_checkbox()->click();
    step2->saveRowLimit();
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("database_row_limit")), 250);
}

TEST_F(DatabaseStep2Test, RecentQueriesAreKeptPerDatabaseNewestFirst)
{
    choose(step2->import_what_button(), step2->import_what_button()->findData(1));
    QPlainTextEdit *sql = step2->custom_sql_text_view();
    auto run = [&](const QString &text) {
        sql->setPlainText(text);
        step2->addQueryStringToRecents();
    };
    for (int i = 1; i <= 17; ++i)
        run(QStringLiteral("SELECT %1").arg(i));
    QStringList recents = DSImportDatabaseStep2ViewDelegate::recentQueries(QStringLiteral("shop"));
    ASSERT_EQ(recents.size(), 16);
    EXPECT_EQ(recents.front(), QStringLiteral("SELECT 17"));
    EXPECT_EQ(recents.back(), QStringLiteral("SELECT 2")) << "the oldest went";
    // A query run again moves to the head, once; white space at the ends
    // does not count.
    run(QStringLiteral("\n  SELECT 5 \t"));
    recents = DSImportDatabaseStep2ViewDelegate::recentQueries(QStringLiteral("shop"));
    ASSERT_EQ(recents.size(), 16);
    EXPECT_EQ(recents.front(), QStringLiteral("SELECT 5"));
    EXPECT_EQ(recents.count(QStringLiteral("SELECT 5")), 1);
    EXPECT_EQ(recents[1], QStringLiteral("SELECT 17"));

    // Another database keeps its own; Clear Menu empties only the current one.
    step2->setServer_database_name(QStringLiteral("lab"));
    run(QStringLiteral("SELECT 'lab'"));
    step2->setServer_database_name(QStringLiteral("shop"));
    step2->refreshView(nullptr);
    QComboBox *menu = step2->recent_queries_button();
    ASSERT_EQ(menu->count(), 1 + 16 + 2);
    EXPECT_EQ(menu->itemText(1), QStringLiteral("SELECT 5"));
    chooseText(menu, QStringLiteral("Clear Menu"));
    EXPECT_TRUE(DSImportDatabaseStep2ViewDelegate::recentQueries(QStringLiteral("shop")).isEmpty());
    EXPECT_EQ(DSImportDatabaseStep2ViewDelegate::recentQueries(QStringLiteral("lab")),
              QStringList{QStringLiteral("SELECT 'lab'")});
    EXPECT_EQ(menu->count(), 1);
}

// The custom SQL is coloured while it can be edited, and shows uncoloured
// while no database is chosen (the step's inputs read-only).
TEST_F(DatabaseStep2Test, TheSQLIsColouredOnlyWhileEditable)
{
    choose(step2->import_what_button(), step2->import_what_button()->findData(1));
    QPlainTextEdit *sql = step2->custom_sql_text_view();
    sql->setPlainText(QStringLiteral("select 12.5 from kinds"));
    auto colours = [&] {
        QList<QColor> found;
        for (const QTextLayout::FormatRange &range : sql->document()->firstBlock().layout()->formats())
            found << range.format.foreground().color();
        return found;
    };
    EXPECT_EQ(colours(), (QList<QColor>{SQLSyntaxHighlighter::colorForClass(SQLSyntaxHighlighter::ReservedWord),
                                        SQLSyntaxHighlighter::colorForClass(SQLSyntaxHighlighter::Number),
                                        SQLSyntaxHighlighter::colorForClass(SQLSyntaxHighlighter::ReservedWord)}));
    chooseText(step2->database_name_button(), QString());
    EXPECT_TRUE(sql->isReadOnly());
    EXPECT_TRUE(colours().isEmpty());
    step2->setServer_database_name(QStringLiteral("shop"));
    step2->refreshView(nullptr);
    EXPECT_FALSE(sql->isReadOnly());
    EXPECT_EQ(colours().size(), 3);
}

TEST_F(DatabaseStep2Test, ConditionsNestInGroupsAndComeBackAsTheyWere)
{
    DSPredicateEditor *editor = step2->query_options_delegate()->conditions_predicate_editor();
    editor->setRowTemplates(DSDatabaseTableQueryOptionsViewDelegate::rowTemplateArrayForColumns(tables[0]->columns()));
    using C = DSCompoundPredicate;
    auto leaf = [](const char *key, Op op, DSPredicateValue value) {
        return DSPredicateEditorRowTemplate::comparison(QString::fromUtf8(key), op, value);
    };
    const DSPredicatePtr n = leaf("n", Op::GreaterThan, DSPredicateValue::fromNumber(2.5));
    const DSPredicatePtr tx = leaf("tx", Op::BeginsWith, DSPredicateValue::fromString(QStringLiteral("ab")));
    const DSPredicatePtr bo = leaf("bo", Op::EqualTo, DSPredicateValue::fromBool(false));
    // A comparison no template shows stays, read-only.
    const DSPredicatePtr bit = leaf("bi", Op::EqualTo, DSPredicateValue::fromNumber(1));
    const struct
    {
        const char *what;
        DSPredicatePtr predicate;
        QList<int> depths;
    } cases[] = {
        {"flat", C::andPredicate({n, tx}), {0, 1, 1}},
        {"nested", C::andPredicate({n, C::orPredicate({tx, C::andPredicate({bo, bit})})}), {0, 1, 1, 2, 2, 3, 3}},
        {"any outside", C::orPredicate({C::andPredicate({n}), tx}), {0, 1, 2, 1}},
        {"empty group", C::andPredicate({n, C::orPredicate({})}), {0, 1, 1}},
    };
    for (const auto &c : cases) {
        editor->setObjectValue(c.predicate);
        QList<int> depths;
        for (int row = 0; row < editor->rowCount(); ++row)
            depths << editor->rowDepth(row);
        EXPECT_EQ(depths, c.depths) << c.what;
        ASSERT_TRUE(editor->objectValue()) << c.what;
        EXPECT_EQ(editor->objectValue()->toString(), c.predicate->toString()) << c.what;
    }
    // A lone comparison shows inside an "All" group.
    editor->setObjectValue(n);
    ASSERT_EQ(editor->rowCount(), 2);
    EXPECT_EQ(editor->rowText(0), QStringLiteral("All of the following are true"));
    EXPECT_EQ(editor->objectValue()->toString(), C::andPredicate({n})->toString());
    // Removing a group removes what it holds.
    editor->setObjectValue(C::andPredicate({n, C::orPredicate({tx, bo}), bo}));
    ASSERT_EQ(editor->rowCount(), 6);
    editor->removeRow(2);
    EXPECT_EQ(editor->objectValue()->toString(), C::andPredicate({n, bo})->toString());
    // Emptied, the editor has no conditions; adding one makes the group again.
    editor->removeRow(0);
    EXPECT_EQ(editor->rowCount(), 0);
    EXPECT_EQ(editor->objectValue(), nullptr);
    editor->addRow(-1);
    EXPECT_EQ(editor->rowCount(), 2);
    EXPECT_TRUE(editor->rowIsCompound(0));
    EXPECT_EQ(editor->rowText(1), QStringLiteral("n is "));
}

// A listing that fails shows the connector's message; the database goes
// with its tables. A server that listed no database is asked for a name.
TEST_F(DatabaseStep2Test, AFailedListingIsToldAndClearsTheDatabase)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    h.sheet->previousStep(nullptr);
    h.fill(1, port, QStringLiteral("ostrel"), QStringLiteral("pw"));
    h.sheet->setServer_databases({});
    h.sheet->nextStep(nullptr);
    EXPECT_TRUE(step2->database_name_text_field()->isVisibleTo(h.sheet->sheet()));
    EXPECT_FALSE(step2->database_name_button()->isVisibleTo(h.sheet->sheet()));

    h.type(step2->database_name_text_field(), QStringLiteral("nowhere"));
    QTest::keyClick(step2->database_name_text_field(), Qt::Key_Return);
    EXPECT_EQ(step2->state(), DSImportDatabaseStep2ViewDelegate::Loading);
    EXPECT_FALSE(step2->import_button()->isEnabled());
    EXPECT_FALSE(step2->back_button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(step2->state() == DSImportDatabaseStep2ViewDelegate::Idle, 15000);
    EXPECT_EQ(step2->loading_error_string(), QStringLiteral("Can't connect"));
    EXPECT_TRUE(step2->loading_error_text_field()->isVisibleTo(h.sheet->sheet()));
    EXPECT_EQ(step2->server_database_name(), QString());
    EXPECT_TRUE(step2->server_database_tables().isEmpty());
    EXPECT_FALSE(step2->import_what_button()->isEnabled());
    EXPECT_TRUE(step2->back_button()->isEnabled());
    keepPicture(h.sheet->sheet(), QStringLiteral("database_step2_listing_failed.png"));
}

// Cancel while a listing waits asks the connector to stop and keeps the
// sheet; the listing's answer still comes and shows.
TEST_F(DatabaseStep2Test, CancelWhileListingKeepsTheSheetUntilTheAnswer)
{
    SilentServer silent;
    ASSERT_TRUE(silent.listening);
    // Long enough that the listing still waits when Cancel is clicked on a
    // loaded machine under a sanitizer, short enough that its answer (the
    // timeout) comes within the wait below.
    ds_database_connect_timeout() = 6;
    h.sheet->previousStep(nullptr);
    h.fill(1, silent.server.serverPort(), QStringLiteral("ostrel"), QStringLiteral("pw"));
    h.sheet->nextStep(nullptr);
    chooseText(step2->database_name_button(), QStringLiteral("lab"));
    EXPECT_EQ(step2->state(), DSImportDatabaseStep2ViewDelegate::Loading);
    EXPECT_TRUE(step2->outlets().loadingProgressIndicator->isVisibleTo(h.sheet->sheet()));
    QTRY_VERIFY_WITH_TIMEOUT(!silent.accepted.isEmpty(), 5000);

    QTest::mouseClick(step2->outlets().cancelButton, Qt::LeftButton);
    EXPECT_EQ(step2->state(), DSImportDatabaseStep2ViewDelegate::Cancelling);
    EXPECT_TRUE(h.sheet->isShown());
    EXPECT_FALSE(step2->back_button()->isEnabled());
    EXPECT_FALSE(step2->import_button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(step2->state() == DSImportDatabaseStep2ViewDelegate::Idle, 20000);
    EXPECT_TRUE(h.sheet->isShown());
    EXPECT_FALSE(step2->loading_error_string().isEmpty());
    EXPECT_EQ(step2->server_database_name(), QString());
    EXPECT_FALSE(step2->outlets().loadingProgressIndicator->isVisibleTo(h.sheet->sheet()));
    // Idle, Cancel ends the sheet.
    QTest::mouseClick(step2->outlets().cancelButton, Qt::LeftButton);
    EXPECT_FALSE(h.sheet->isShown());
}

} // namespace
