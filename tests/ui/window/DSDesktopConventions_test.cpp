// What a Linux desktop asks of each program, tried on the document window as
// a user meets it: Open Recent, the Edit menu's clipboard items on the
// records grid, full screen, the preferences' shortcut, About, files
// dropped anywhere, accessible names, a dark palette and small screens.
#include "window_test_support.h"

#include "model/DSDataRoot.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSRecentDocuments.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "ds_version.h"

#include <cmath>
#include <iostream>
#include <functional>

namespace {

// A host that counts the preferences windows it was asked for.
class PreferencesHost : public FakeHost
{
public:
    void showPreferences(QObject *) override { ++preferences; }
    int preferences = 0;
};

class DesktopConventionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        ASSERT_TRUE(dir.isValid());
        DSRecentDocuments::shared().clear();
    }
    void TearDown() override
    {
        for (DSStatDocumentWindow *document : controller.documents())
            document->close();
        QApplication::clipboard()->clear();
    }

    // A CSV file of the scratch folder.
    QString writeCSV(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    // Opens the file as the application opens what it is given, and waits
    // for its import.
    DSStatDocumentWindow *openAndWait(const QString &path)
    {
        DSStatDocumentWindow *document = controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path));
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(document->document_window()));
        // The window a user works in is the active one: its shortcuts and
        // focus are live.
        document->document_window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(document->document_window()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !document->isImporting(); }, 20000));
        QCoreApplication::processEvents();
        return document;
    }

    static QMenu *menuNamed(QWidget *window, const char *name)
    {
        return window->findChild<QMenu *>(QString::fromLatin1(name));
    }
    static QAction *itemNamed(QWidget *window, const char *name)
    {
        for (QAction *action : window->findChildren<QAction *>(QString::fromLatin1(name)))
            return action;
        return nullptr;
    }
    // The titles of the menu's items, as a user reads them.
    static QStringList titles(QMenu *menu)
    {
        Q_EMIT menu->aboutToShow();
        QStringList titles;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                titles << QString(action->text()).remove(QLatin1Char('&'));
        return titles;
    }

    QTemporaryDir dir;
    PreferencesHost host;
    DSDocumentController controller{&host};
};

TEST_F(DesktopConventionsTest, OpenRecentListsAnImportedFileAndClears)
{
    const QString people = writeCSV(QStringLiteral("people.csv"), "height,weight\n1.62,58\n1.75,71.5\n");
    const QString places = writeCSV(QStringLiteral("places.csv"), "town,count\nBonn,3\nLyon,7\n");
    DSStatDocumentWindow *first = openAndWait(people);
    ASSERT_NE(first, nullptr);
    QMenu *recent = menuNamed(first->document_window(), "open_recent_menu");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(titles(recent), (QStringList{QStringLiteral("people.csv"), QStringLiteral("Clear Menu")}));
    ASSERT_NE(openAndWait(places), nullptr);
    EXPECT_EQ(titles(recent), (QStringList{QStringLiteral("places.csv"), QStringLiteral("people.csv"),
                                           QStringLiteral("Clear Menu")}))
        << "the newest first, in every window's menu";

    // The item opens its file again, as a new document.
    first->document_window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().size() == 1; }));
    QMenu *menu = menuNamed(controller.documents().first()->document_window(), "open_recent_menu");
    titles(menu);
    menu->actions()[1]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().size() == 2; }));
    DSStatDocumentWindow *again = controller.documents().last();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->isImporting(); }, 20000));
    EXPECT_EQ(again->active_table()->name(), QStringLiteral("people"));
    EXPECT_EQ(again->active_table()->num_records(), 2);

    // Opened again while it heads the list: nothing changes, nothing is
    // written.
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("people.csv"), QStringLiteral("places.csv"),
                                         QStringLiteral("Clear Menu")}));
    QSignalSpy changed(&DSRecentDocuments::shared(), &DSRecentDocuments::changed);
    ASSERT_NE(openAndWait(people), nullptr);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("people.csv"), QStringLiteral("places.csv"),
                                         QStringLiteral("Clear Menu")}));

    QAction *clear = itemNamed(again->document_window(), "clear_recent_item");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();
    menu = menuNamed(again->document_window(), "open_recent_menu");
    EXPECT_EQ(titles(menu), QStringList{QStringLiteral("Clear Menu")});
    EXPECT_FALSE(itemNamed(again->document_window(), "clear_recent_item")->isEnabled());
}

TEST_F(DesktopConventionsTest, ABlockOfCellsCopiedPastesBackAsItsCells)
{
    DSStatDocumentWindow *document =
        openAndWait(writeCSV(QStringLiteral("block.csv"), "x,y,name\n1.5,10,ann\n2.25,20,bob\n3,30,cy\n4,40,dee\n"));
    ASSERT_NE(document, nullptr);
    auto *pane = dynamic_cast<DSRecordsViewDelegate *>(document->records_delegate());
    ASSERT_NE(pane, nullptr);
    DSRecordsTableView *grid = pane->records_table();
    QWidget *window = document->document_window();
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("edit_table_button")), Qt::LeftButton);
    ASSERT_TRUE(document->active_table()->edit_data_unlocked());

    // Rows 1 and 2, as a user selects them: a click, then a shift-click.
    const auto click = [grid](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    };
    grid->setFocus();
    click(0);
    click(1, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), QStringLiteral("1.5\t10\tann\n2.25\t20\tbob\n"));
    EXPECT_EQ(QString::fromUtf8(copied->data(QStringLiteral("text/csv"))),
              QStringLiteral("1.5,10,ann\r\n2.25,20,bob\r\n"));

    // Pasted from row 2: rows 2 and 3 become rows 0 and 1, in one undo step.
    click(2);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QStringList pasted{QStringLiteral("1.5\t10\tann"), QStringLiteral("2.25\t20\tbob"),
                             QStringLiteral("1.5\t10\tann"), QStringLiteral("2.25\t20\tbob")};
    const auto rows = [&] {
        QStringList lines;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 1; column < grid->model()->columnCount(); ++column)
                cells << grid->model()->index(row, column).data().toString();
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines;
    };
    EXPECT_EQ(rows(), pasted);
    auto *x = ds_object_cast<DSNumericDataColumn>(document->active_table()->columnAtIndex(0));
    ASSERT_NE(x, nullptr);
    const double *values = nullptr;
    ASSERT_EQ(x->getValues(&values), 4);
    EXPECT_EQ(values[3], 2.25) << "the number, not its text";
    keepPicture(document->document_window(), QStringLiteral("grid_block_pasted.png"));
    document->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1.5\t10\tann"), QStringLiteral("2.25\t20\tbob"),
                                   QStringLiteral("3\t30\tcy"), QStringLiteral("4\t40\tdee")}));

    // Cut empties what it copied; the menu's items follow the focus.
    click(3);
    QAction *cut = itemNamed(document->document_window(), "cut_item");
    QAction *paste = itemNamed(document->document_window(), "paste_item");
    ASSERT_TRUE(cut && paste);
    EXPECT_TRUE(cut->isEnabled() && paste->isEnabled());
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4\t40\tdee\n"));
    // Emptied as typing nothing into each cell empties it.
    ASSERT_EQ(x->getValues(&values), 4);
    EXPECT_TRUE(std::isnan(values[3]));
    EXPECT_EQ(grid->model()->index(3, 3).data().toString(), QStringLiteral("-"));
    auto *filter = window->findChild<QLineEdit *>(QStringLiteral("record_column_filter_field"));
    ASSERT_NE(filter, nullptr);
    filter->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cut->isEnabled()) << "an empty field has nothing to cut";
}

TEST_F(DesktopConventionsTest, F11TogglesFullScreenAndEscapeLeavesIt)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("full.csv"), "a\n1\n2\n"));
    ASSERT_NE(document, nullptr);
    QMainWindow *window = document->document_window();
    auto *pane = dynamic_cast<DSRecordsViewDelegate *>(document->records_delegate());
    ASSERT_NE(pane, nullptr);
    pane->records_table()->setFocus();
    QTest::keyClick(pane->records_table(), Qt::Key_F11);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(pane->records_table(), Qt::Key_F11);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(pane->records_table(), Qt::Key_F11);
    ASSERT_TRUE(window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(pane->records_table(), Qt::Key_Escape);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
}

TEST_F(DesktopConventionsTest, CtrlCommaOpensThePreferences)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("prefs.csv"), "a\n1\n"));
    ASSERT_NE(document, nullptr);
    auto *pane = dynamic_cast<DSRecordsViewDelegate *>(document->records_delegate());
    ASSERT_NE(pane, nullptr);
    QTest::keyClick(pane->records_table(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(host.preferences, 1);

    // The welcome window's menu bar has it too.
    QWidget welcome;
    new QVBoxLayout(&welcome);
    controller.installApplicationMenus(&welcome);
    welcome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
    QTest::keyClick(&welcome, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(host.preferences, 2);
}

TEST_F(DesktopConventionsTest, AboutShowsTheVersionAndTheLibraries)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("about.csv"), "a\n1\n"));
    ASSERT_NE(document, nullptr);
    QAction *about = itemNamed(document->document_window(), "about_item");
    ASSERT_NE(about, nullptr);
    about->trigger();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = document->document_window()->findChild<QMessageBox *>(QStringLiteral("about_box"));
        return box && box->isVisible();
    }));
    for (const QString &text : {QStringLiteral("Ostrel " OSTREL_VERSION), QStringLiteral("Qt "),
                                QStringLiteral("SQLite "), QStringLiteral("ICU ")})
        EXPECT_TRUE(box->text().contains(text)) << text.toStdString() << " in " << box->text().toStdString();
    keepPicture(box, QStringLiteral("about_box.png"));
    box->close();
}

// A drag of files as a file manager starts one, delivered to the widget
// under the pointer: enter, move, drop.
bool dropFiles(QWidget *target, const QList<QUrl> &files)
{
    QMimeData data;
    data.setUrls(files);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(DesktopConventionsTest, AFileDroppedAnywhereIsImported)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("base.csv"), "a\n1\n"));
    ASSERT_NE(document, nullptr);
    const QUrl more = QUrl::fromLocalFile(writeCSV(QStringLiteral("more.csv"), "b,c\n1,2\n3,4\n"));
    auto *pane = dynamic_cast<DSRecordsViewDelegate *>(document->records_delegate());
    ASSERT_NE(pane, nullptr);
    // On the grid, far from the sidebar.
    EXPECT_TRUE(dropFiles(pane->records_table()->viewport(), {more}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isImporting(); }, 20000));
    QCoreApplication::processEvents();
    QStringList names;
    for (const DSTable *table : document->data_root()->sortedTables())
        names << table->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("more"), QStringLiteral("base")}));
    // A file no importer reads is refused.
    EXPECT_FALSE(dropFiles(pane->records_table()->viewport(),
                           {QUrl::fromLocalFile(writeCSV(QStringLiteral("notes.md"), "# notes\n"))}));

    // On the welcome window, a file opens as a document of its own.
    QWidget welcome;
    controller.acceptFileDrops(&welcome);
    auto *label = new QWidget(&welcome);
    welcome.show();
    EXPECT_TRUE(dropFiles(label, {more}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().size() == 2; }));
    DSStatDocumentWindow *opened = controller.documents().last();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened->isImporting(); }, 20000));
    EXPECT_EQ(opened->active_table()->name(), QStringLiteral("more"));
}

// The document on each pane a table shows without a model: the records,
// the summary of a numeric and of a text column, the pivot; then the model
// pane of a model built in the summary. visit(pane name) runs on each.
void visitPanes(DSStatDocumentWindow *document, const std::function<void(const QString &)> &visit)
{
    DSTable *table = document->active_table();
    ASSERT_NE(table, nullptr);
    document->showRawData(nullptr);
    visit(QStringLiteral("records"));
    document->showSummary(nullptr);
    table->column_selection()->resetWithColumn(table->columnAtIndex(0));
    document->refreshView(nullptr);
    visit(QStringLiteral("summary"));
    // The text column as the covariate, clicked in the covariate list: the
    // picture's panel of four buttons, the widest there is.
    auto *covariates = document->document_window()->findChild<QTreeView *>(QStringLiteral("covariates_table"));
    ASSERT_NE(covariates, nullptr);
    const QModelIndexList group = covariates->model()->match(covariates->model()->index(0, 1), Qt::DisplayRole,
                                                             QStringLiteral("group"), 1, Qt::MatchExactly);
    ASSERT_EQ(group.size(), 1);
    covariates->scrollTo(group[0]);
    QTest::mouseClick(covariates->viewport(), Qt::LeftButton, {}, covariates->visualRect(group[0]).center());
    ASSERT_EQ(table->active_covariate(), table->columnAtIndex(2));
    visit(QStringLiteral("summary by a covariate"));
    table->column_selection()->resetWithColumn(table->columnAtIndex(2));
    document->refreshView(nullptr);
    visit(QStringLiteral("summary of a text column"));
    document->showPivotTable(nullptr);
    visit(QStringLiteral("pivot"));
    // Five pivot columns, chosen as a user does with the keyboard.
    auto *count = document->document_window()->findChild<QComboBox *>(QStringLiteral("pivot_input_count_button"));
    ASSERT_NE(count, nullptr);
    count->setFocus();
    QTest::keyClick(count, Qt::Key_End);
    ASSERT_EQ(count->currentData().toInt(), 5);
    visit(QStringLiteral("pivot of five columns"));
    buildModelInSummary(document, table->columnAtIndex(1), {table->columnAtIndex(0)});
    visit(QStringLiteral("model"));
}

QString documentCSV()
{
    return QStringLiteral("x,y,group\n1.5,10,a\n2.25,21,b\n3,29,a\n4,42,b\n5,48,a\n6,61,b\n");
}

TEST_F(DesktopConventionsTest, EveryControlHasAnAccessibleName)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("named.csv"), documentCSV().toUtf8()));
    ASSERT_NE(document, nullptr);
    visitPanes(document, [&](const QString &pane) {
        const QStringList unnamed = unnamedControls(document->document_window());
        EXPECT_TRUE(unnamed.isEmpty()) << pane.toStdString() << ":\n" << unnamed.join('\n').toStdString();
    });
}

// WCAG's contrast ratio of two colours: 1 for the same, 21 for black on
// white.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The texts of the window drawn too close to their background to read:
// labels and fields in their palette's colours, and the cells of its lists
// in the colours their models give.
QStringList unreadableTexts(QWidget *window)
{
    QStringList unreadable;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window))
            continue;
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget)) {
            const QPalette palette = widget->palette();
            const QColor text = palette.color(widget->foregroundRole());
            QColor background = palette.color(qobject_cast<QLineEdit *>(widget) ? QPalette::Base : QPalette::Window);
            const QString shown = qobject_cast<QLabel *>(widget) ? qobject_cast<QLabel *>(widget)->text()
                                                                 : qobject_cast<QLineEdit *>(widget)->text();
            if (!shown.isEmpty() && contrast(text, background) < 2.5)
                unreadable << QStringLiteral("%1 \"%2\"").arg(widget->objectName(), shown.left(30));
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < std::min(model->rowCount(), 20); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex cell = model->index(row, column);
                    const QVariant colour = cell.data(Qt::ForegroundRole);
                    if (colour.isValid() && !cell.data().toString().isEmpty()
                        && contrast(colour.value<QBrush>().color(), view->palette().color(QPalette::Base)) < 2.5)
                        unreadable << QStringLiteral("%1 cell \"%2\"").arg(view->objectName(), cell.data().toString());
                }
        }
    }
    return unreadable;
}

// Fusion's colours of a dark desktop theme.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(42, 130, 218));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::PlaceholderText, disabled);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

TEST_F(DesktopConventionsTest, TextReadsOnADarkPalette)
{
    QStyle *previousStyle = QApplication::style();
    const QString previousStyleName = previousStyle->name();
    const QPalette previous = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("dark.csv"), documentCSV().toUtf8()));
    ASSERT_NE(document, nullptr);
    visitPanes(document, [&](const QString &pane) {
        EXPECT_EQ(unreadableTexts(document->document_window()), QStringList()) << pane.toStdString();
        keepPicture(document->document_window(),
                    QStringLiteral("dark_%1.png").arg(QString(pane).replace(QLatin1Char(' '), QLatin1Char('_'))));
    });
    document->close();
    QApplication::setStyle(QStyleFactory::create(previousStyleName));
    QApplication::setPalette(previous);
}

// The controls of a window cut by the edge of the window or of a view they
// stand in, or squeezed narrower than their titles. Those in a scrolled
// view's contents scroll into sight; those in a pane dragged shut (which its
// divider moves out of its rectangle) are not shown.
QStringList cutControls(QWidget *window)
{
    QStringList cut;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->isVisible() || control->window() != window
            || !(qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control)
                 || qobject_cast<QAbstractSlider *>(control) || qobject_cast<QLineEdit *>(control)))
            continue;
        bool inSight = true;
        QRect shown = control->rect();
        for (QWidget *view = control; view != window && inSight; view = view->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(view->parentWidget());
            inSight = !(area && area->viewport() == view)
                      && !(qobject_cast<QSplitter *>(view->parentWidget())
                           && !view->parentWidget()->rect().intersects(view->geometry()));
            shown = shown.translated(view->pos()) & view->parentWidget()->rect();
        }
        if (inSight && (shown.size() != control->size() || control->width() < control->minimumSizeHint().width()))
            cut << QStringLiteral("%1 \"%2\"").arg(control->objectName(), control->accessibleName());
    }
    return cut;
}

// Every pane fits a small screen: 1280 × 720 at a scale of 1, and 1600 ×
// 1000 at a scale of 2, where the window has 800 × 500 points less the
// desktop's bars. At its least size the window shows its controls and the
// table's name whole.
TEST_F(DesktopConventionsTest, EveryPaneFitsASmallScreen)
{
    DSStatDocumentWindow *document = openAndWait(writeCSV(QStringLiteral("birth_weights.csv"), documentCSV().toUtf8()));
    ASSERT_NE(document, nullptr);
    QMainWindow *window = document->document_window();
    auto *sidebar = window->findChild<QTreeView *>(QStringLiteral("tables_table"));
    ASSERT_NE(sidebar, nullptr);
    visitPanes(document, [&](const QString &pane) {
        for (int level = 0; level < 8; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), 780) << pane.toStdString();
        EXPECT_LE(least.height(), 460) << pane.toStdString();
        window->resize(least);
        for (int level = 0; level < 8; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        keepPicture(window, QStringLiteral("least_%1.png").arg(QString(pane).replace(QLatin1Char(' '), QLatin1Char('_'))));
        EXPECT_EQ(cutControls(window), QStringList()) << pane.toStdString();
        const QModelIndex name = sidebar->model()->index(0, 0);
        QStyleOptionViewItem option;
        option.initFrom(sidebar);
        option.rect = sidebar->visualRect(name);
        EXPECT_LE(sidebar->itemDelegateForIndex(name)->sizeHint(option, name).width(), option.rect.width())
            << pane.toStdString() << ": " << name.data().toString().toStdString();
    });
}

// The application at a scale of 2 on a 1600 × 1000 screen, as it ships:
// its window fits the screen, drawn at twice the points.
TEST_F(DesktopConventionsTest, AtAScaleOfTwoTheWindowFitsTheScreen)
{
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile screen(config);
    ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
    screen.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1600, "height": 1000,
                     "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    screen.close();
    const QString csv = writeCSV(QStringLiteral("scaled.csv"), documentCSV().toUtf8());
    const QString picture = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("scale_2_window.png"));
    QFile::remove(picture);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("POCL_CACHE_DIR"), QStringLiteral(OSTREL_TEST_POCL_CACHE_DIR));
    QProcess ostrel;
    ostrel.setProcessEnvironment(environment);
    ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE),
                 {QStringLiteral("--quit-after-launch"), QStringLiteral("--window-picture"), picture, csv});
    ASSERT_TRUE(ostrel.waitForFinished(60000));
    const QString out = QString::fromUtf8(ostrel.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("table: scaled records 6 columns 3 active"))) << out.toStdString();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << picture.toStdString();
    std::cout << "window picture: " << picture.toStdString() << std::endl;
    EXPECT_LE(image.width(), 1600);
    EXPECT_LE(image.height(), 1000);
    EXPECT_GE(image.width(), 1200) << "drawn at twice its points";
}

} // namespace
