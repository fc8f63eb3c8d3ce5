/*
 * Runs the step of the database import in which a database is chosen, its tables are listed and
 * the data to import is picked. Choosing a name starts a listing on a separate thread; its
 * completion fills the table list, from which the outline is built. The table queries hold the
 * ticks: a click in the outline writes to them, and refreshView then redraws the widgets from them
 * and from the member fields. Import turns either the ticked tables or the custom SQL into
 * queries, validates them and passes an importer to the document. Code that replaces the table
 * list must rebuild the outline before refreshing it.
 */
#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"

#include "database/DSDataImporterMySQL.h"
#include "database/DSDataImporterPostgreSQL.h"
#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/DSDatabaseSQLQuery.h"
#include "model/DSUserDefaults.h"
#include "model/util/ds_memory.h"
#include "platform/dispatch/ds_run_detached.h"
#include "ui/database/SQLSyntaxHighlighter.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_text_colour.h"
#include "ui/sheets/DSDatabaseNameListMenuDelegate.h"
#include "ui/sheets/DSDatabaseTableQueryOptionsViewDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTreeWidget>


namespace {

// The stored value is a map from database name to a list of query texts, so databases of the same
// name on different servers share one list.
const QString k_recentQueries = QStringLiteral("database_recent_queries");
const QString k_rowLimit = QStringLiteral("database_row_limit");
const QString k_applyRowLimit = QStringLiteral("database_apply_row_limit");
// Serves both as the label of the pop-up's last entry and as the text loadRecentQuery compares
// with to recognise that entry.
const QString k_clearMenu = QStringLiteral("Clear Menu");

// The item data role holding a table's or a column's index.
constexpr int k_indexRole = Qt::UserRole + 1;

// Gives the text of the outline's type column; a type outside 1 to 7 gives an empty cell.
QString typeName(qint64 type)
{
    switch (type) {
    case 1: return QStringLiteral("Numeric");
    case 2: return QStringLiteral("Boolean");
    case 3: return QStringLiteral("Bit");
    case 4: return QStringLiteral("Text");
    case 5: return QStringLiteral("Date");
    case 6: return QStringLiteral("Date/Time");
    case 7: return QStringLiteral("Time");
    default: return QString();
    }
}

// The row limit typed: a whole number from 0 (an empty field is 0); none
// for any other text.
std::optional<qint64> rowLimitFromText(const QString &text)
{
    // Surrounding blanks are dropped first, so " 500 " gives 500 and a field of blanks counts as
    // empty.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // The conversion also fails on overflow, so "-1", "1.5" and a number of 20 digits are all
    // refused rather than cut to something that fits.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The URL is taken by value, so the caller's base URL keeps its own path. With the database
// "sales" the copy's path becomes "/sales", whatever it was before.
QUrl urlWithDatabase(QUrl url, const QString &database)
{
    url.setPath(QStringLiteral("/") + database);
    return url;
}

} // namespace

// One table listing, shared by the main thread and the listing's thread.
// The thread writes tables and error; the main thread reads them only in
// the completion the thread queues after its last write.
struct DSImportDatabaseStep2ViewDelegate::Listing
{
    // Stays null when the URL's scheme is neither mysql nor pgsql; the thread then reports an
    // error instead of listing. While the thread works, closeSheet reaches the same object through
    // m_server_connector to cancel it.
    std::shared_ptr<DSDatabaseConnector> connector;
    // Unset means the listing failed and error holds the message. A database without tables gives
    // a set but empty list, which is a success.
    std::optional<QList<DSDatabaseTableQueryPtr>> tables;
    QString error;
};

// Both helpers call back into this object and are owned by it. The menu delegate gets its pointer
// at construction, the options delegate through setOwner.
DSImportDatabaseStep2ViewDelegate::DSImportDatabaseStep2ViewDelegate()
    : m_queryOptions(std::make_unique<DSDatabaseTableQueryOptionsViewDelegate>()),
      m_databaseMenu(std::make_unique<DSDatabaseNameListMenuDelegate>(this))
{
    m_queryOptions->setOwner(this);
}

// Defined here and not in the header because the unique_ptr members need the complete helper types
// to destroy them, and the header only declares those.
DSImportDatabaseStep2ViewDelegate::~DSImportDatabaseStep2ViewDelegate() = default;

QWidget *DSImportDatabaseStep2ViewDelegate::step2_view() const
{
    return m_ui.step2View;
}

QComboBox *DSImportDatabaseStep2ViewDelegate::database_name_button() const
{
    return m_ui.databaseNameButton;
}

QLineEdit *DSImportDatabaseStep2ViewDelegate::database_name_text_field() const
{
    return m_ui.databaseNameTextField;
}

QTreeWidget *DSImportDatabaseStep2ViewDelegate::database_tables_table() const
{
    return m_ui.databaseTablesTable;
}

QComboBox *DSImportDatabaseStep2ViewDelegate::import_what_button() const
{
    return m_ui.importWhatButton;
}

QPlainTextEdit *DSImportDatabaseStep2ViewDelegate::custom_sql_text_view() const
{
    return m_ui.customSqlTextView;
}

QComboBox *DSImportDatabaseStep2ViewDelegate::recent_queries_button() const
{
    return m_ui.recentQueriesButton;
}

QCheckBox *DSImportDatabaseStep2ViewDelegate::row_limit_checkbox() const
{
    return m_ui.rowLimitCheckbox;
}

QLineEdit *DSImportDatabaseStep2ViewDelegate::row_limit_text_field() const
{
    return m_ui.rowLimitTextField;
}

QAbstractButton *DSImportDatabaseStep2ViewDelegate::configure_selection_button() const
{
    return m_ui.configureSelectionButton;
}

QAbstractButton *DSImportDatabaseStep2ViewDelegate::import_button() const
{
    return m_ui.importButton;
}

QAbstractButton *DSImportDatabaseStep2ViewDelegate::back_button() const
{
    return m_ui.backButton;
}

QLabel *DSImportDatabaseStep2ViewDelegate::loading_error_text_field() const
{
    return m_ui.loadingErrorTextField;
}

QLabel *DSImportDatabaseStep2ViewDelegate::encryption_text_field() const
{
    return m_ui.encryptionTextField;
}

// An empty list, which is also the answer without an owner, makes refreshView offer the text field
// for the name instead of the pop-up.
QStringList DSImportDatabaseStep2ViewDelegate::serverDatabases() const
{
    return m_owner ? m_owner->server_databases() : QStringList();
}

// Binds the widgets, then reads the defaults and connects the signals. The binding has to come
// first because the accessors used below read from m_ui. The two values read from the defaults
// replace the initial ones given in the header.
void DSImportDatabaseStep2ViewDelegate::didLoadNib()
{
    m_ui = DSImportDatabaseSheetNib::bindStep2(top_level_objects());
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    m_row_limit = defaults.integerForKey(k_rowLimit);
    m_apply_row_limit = defaults.boolForKey(k_applyRowLimit);

    QComboBox *names = database_name_button();
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // refreshView can set the pop-ups without starting a listing or switching the mode.
    QObject::connect(names, &QComboBox::activated, this,
                     [this, names](int index) { m_databaseMenu->itemActivated(names, index); });
    QObject::connect(database_name_text_field(), &QLineEdit::returnPressed, this,
                     [this] { setDatabaseName(database_name_text_field()->text().trimmed()); });

    QTreeWidget *outline = database_tables_table();
    // Mouse events of an item view arrive at its viewport, so a filter on the outline itself would
    // not see the clicks.
    outline->viewport()->installEventFilter(this);
    QObject::connect(outline, &QTreeWidget::itemChanged, this,
                     [this](QTreeWidgetItem *item, int column) { itemChanged(item, column); });
    // The configure button and the options popover depend on the selected table, so a new
    // selection needs a refresh.
    QObject::connect(outline, &QTreeWidget::itemSelectionChanged, this, [this] { refreshView(nullptr); });
    QObject::connect(m_ui.checkAllButton, &QAbstractButton::clicked, this, [this] { checkAllTables(); });
    QObject::connect(m_ui.uncheckAllButton, &QAbstractButton::clicked, this, [this] { uncheckAllTables(); });
    QObject::connect(configure_selection_button(), &QAbstractButton::clicked, this,
                     [this] { showConfigureSelectionPopover(); });

    // The item's data and not its index says what to import; setImportWhat takes 1 as custom SQL
    // and any other value as tables.
    QObject::connect(import_what_button(), &QComboBox::activated, this,
                     [this](int index) { setImportWhat(import_what_button()->itemData(index).toInt()); });
    m_highlighter = new SQLSyntaxHighlighter(custom_sql_text_view());
    QObject::connect(custom_sql_text_view(), &QPlainTextEdit::textChanged, this, [this] { sqlTextDidChange(); });
    QObject::connect(recent_queries_button(), &QComboBox::activated, this,
                     [this](int index) { loadRecentQuery(index); });

    QObject::connect(row_limit_checkbox(), &QCheckBox::clicked, this, [this](bool on) { setApplyRowLimit(on); });
    QObject::connect(row_limit_text_field(), &QLineEdit::editingFinished, this, [this] { setRowLimit(); });

    QObject::connect(import_button(), &QAbstractButton::clicked, this, [this] { saveSheet(import_button()); });
    QObject::connect(back_button(), &QAbstractButton::clicked, this, [this] { previousStep(back_button()); });
    QObject::connect(m_ui.cancelButton, &QAbstractButton::clicked, this, [this] { closeSheet(m_ui.cancelButton); });

    m_queryOptions->setDocument(document());
    m_queryOptions->awakeFromNib();
    DSStatDocumentViewDelegate::didLoadNib();
}

// The options delegate goes first, while the widgets still exist. The highlighter pointer is only
// dropped here, not deleted, and clearing m_ui makes the accessors return null, which refreshView
// and eventFilter test for.
void DSImportDatabaseStep2ViewDelegate::teardown()
{
    m_queryOptions->teardown();
    m_highlighter = nullptr;
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentViewDelegate::teardown();
}

// A click in the check-box column ticks without selecting; the keyboard
// still moves the selection.
bool DSImportDatabaseStep2ViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    QTreeWidget *outline = database_tables_table();
    const QEvent::Type type = event->type();
    if (outline && watched == outline->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        QTreeWidgetItem *item = outline->itemAt(at);
        // Press, release and double click are all swallowed in this column, so the view neither
        // selects the row nor toggles the box itself; the tick changes once, on release. Setting
        // the check state emits itemChanged, which carries it to the query.
        if (item && outline->columnAt(at.x()) == EnabledColumn) {
            // A column of an unticked table lacks the checkable flag, so a click on its box is
            // swallowed without effect.
            if (type == QEvent::MouseButtonRelease && (item->flags() & Qt::ItemIsUserCheckable))
                item->setCheckState(EnabledColumn, item->checkState(EnabledColumn) == Qt::Checked ? Qt::Unchecked
                                                                                                  : Qt::Checked);
            return true;
        }
    }
    return DSStatDocumentViewDelegate::eventFilter(watched, event);
}

// The position in the outline equals the index in the table list because rebuildOutline adds the
// items in list order. An index out of range gives null.
QTreeWidgetItem *DSImportDatabaseStep2ViewDelegate::itemForTable(int table) const
{
    return database_tables_table()->topLevelItem(table);
}

QTreeWidgetItem *DSImportDatabaseStep2ViewDelegate::itemForColumn(int table, int column) const
{
    QTreeWidgetItem *item = itemForTable(table);
    return item ? item->child(column) : nullptr;
}

// Goes up to the parent for a column's item, so a table and its columns all lead to the same
// query. The item stores an index and no pointer, which is checked against the present list.
DSDatabaseTableQueryPtr DSImportDatabaseStep2ViewDelegate::tableOfItem(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const QTreeWidgetItem *top = item->parent() ? item->parent() : item;
    const int index = top->data(NameColumn, k_indexRole).toInt();
    return index >= 0 && index < m_server_database_tables.size() ? m_server_database_tables[index] : nullptr;
}

// Null for a table's item, which has no parent; itemChanged relies on this to tell a column's tick
// from a table's.
DSDatabaseColumnInfoPtr DSImportDatabaseStep2ViewDelegate::columnOfItem(const QTreeWidgetItem *item) const
{
    const DSDatabaseTableQueryPtr table = tableOfItem(item);
    if (!table || !item->parent())
        return nullptr;
    const int index = item->data(NameColumn, k_indexRole).toInt();
    return index >= 0 && index < table->columns().size() ? table->columns()[index] : nullptr;
}

// Refreshing.

void DSImportDatabaseStep2ViewDelegate::refreshErrorMessages()
{
    // The message is held back while a listing runs or is being cancelled, and appears once the
    // state is Idle again.
    const bool shown = !m_loading_error_string.isEmpty() && m_state == Idle;
    loading_error_text_field()->setText(shown ? m_loading_error_string : QString());
    m_ui.loadingErrorView->setVisible(shown);
}

// Brings all widgets in line with the fields and the table queries. It is called after nearly
// every change and can run repeatedly, since it derives everything anew. Without an owner or
// before the widgets exist it does nothing.
void DSImportDatabaseStep2ViewDelegate::refreshView(QObject *)
{
    if (m_isRefreshing || !m_owner || !step2_view())
        return;
    // Setting widgets below can emit signals that lead back here or to itemChanged. The flag stops
    // both, and the rollback clears it on leaving the method.
    QScopedValueRollback<bool> guard(m_isRefreshing, true);
    step2_view()->setVisible(m_owner->state() == DSImportDatabaseSheetDelegate::Step2);
    refreshErrorMessages();

    const bool listed = !serverDatabases().isEmpty();
    m_ui.databaseNameListView->setVisible(listed);
    m_ui.databaseNameFieldView->setVisible(!listed);
    m_databaseMenu->menuNeedsUpdate(database_name_button());

    const QString &tls = m_owner->server_tls_version();
    encryption_text_field()->setText(
        tls.isEmpty() ? QStringLiteral("Not encrypted: the password and the data cross the network in clear")
                      : QStringLiteral("Encrypted (%1)").arg(tls));
    back_button()->setEnabled(m_state == Idle);
    // Another database chosen while one is listed would get its tables.
    database_name_button()->setEnabled(m_state == Idle);
    database_name_text_field()->setEnabled(m_state == Idle);
    import_button()->setEnabled(m_state == Idle && canBeginImportingDatabase());
    m_ui.loadingProgressIndicator->setVisible(m_state != Idle);
    refreshOutline();

    QWidget *box = m_ui.step2Box;
    // With no database chosen the whole box is off. The error view is switched on again afterwards
    // because a failed listing clears the name and its message must still be readable.
    if (m_server_database_name.isEmpty()) {
        disableViewAndSubviews(box);
        enableViewAndSubviews(m_ui.loadingErrorView);
        row_limit_text_field()->clear();
        row_limit_checkbox()->setChecked(false);
    } else {
        // The blanket call comes before the narrower rules for the table list and the limit field,
        // which it could otherwise undo.
        enableViewAndSubviews(box);
        database_tables_table()->setEnabled(!m_server_database_tables.isEmpty());
        row_limit_checkbox()->setChecked(m_apply_row_limit);
        row_limit_text_field()->setEnabled(m_apply_row_limit);
        // A text the field refused stays for the user to mend; Import and
        // the popover select it.
        QLineEdit *limit = row_limit_text_field();
        // The text is not rewritten while the user types in it. A limit of 0 shows as an empty
        // field, just as an empty field reads as 0, so the two directions agree.
        if (!limit->hasFocus() && rowLimitFromText(limit->text()))
            limit->setText(m_row_limit > 0 ? QString::number(m_row_limit) : QString());
    }

    // Read-only text shows uncoloured: the colours follow the view's state.
    if (custom_sql_text_view()->isReadOnly() != m_sqlReadOnly) {
        m_sqlReadOnly = custom_sql_text_view()->isReadOnly();
        m_highlighter->recolour();
    }

    QWidget *tablesView = m_ui.importTablesView;
    tablesView->setVisible(!m_show_custom_sql);
    m_ui.importCustomSqlView->setVisible(m_show_custom_sql);
    // Looks the entry up by its data, 1 for custom SQL and 0 for tables, the same tags
    // setImportWhat receives.
    import_what_button()->setCurrentIndex(import_what_button()->findData(m_show_custom_sql ? 1 : 0));
    const bool errorShown = !m_loading_error_string.isEmpty() && m_state == Idle;
    m_ui.checkTablesButtonsView->setVisible(!errorShown && !m_show_custom_sql);
    if (m_show_custom_sql)
        refreshRecentQueries();

    const DSDatabaseTableQueryPtr active = activeTableQuery();
    // An unticked table is not imported, so its options are out of reach until it is ticked.
    // Selecting one of its columns counts as selecting the table.
    configure_selection_button()->setEnabled(active && active->is_enabled());
    if (active && active->is_enabled())
        m_queryOptions->refreshView(nullptr);
}

void DSImportDatabaseStep2ViewDelegate::setServer_database_tables(const QList<DSDatabaseTableQueryPtr> &tables)
{
    m_server_database_tables = tables;
    rebuildOutline();
    refreshView(nullptr);
}

// Creates the items with their names and indices only; ticks, types, flags and colours come from
// refreshOutline. It must follow each change of the table list, because refreshOutline uses the
// column behind each child item without testing for null.
void DSImportDatabaseStep2ViewDelegate::rebuildOutline()
{
    QTreeWidget *outline = database_tables_table();
    // Without the blocker, clearing and filling the outline would emit selection and item changes
    // that refresh the view while it is half built.
    const QSignalBlocker blocker(outline);
    outline->clear();
    for (int t = 0; t < m_server_database_tables.size(); ++t) {
        auto *item = new QTreeWidgetItem(outline);
        item->setData(NameColumn, k_indexRole, t);
        item->setText(NameColumn, m_server_database_tables[t]->table_name());
        for (int c = 0; c < m_server_database_tables[t]->columns().size(); ++c) {
            auto *child = new QTreeWidgetItem(item);
            child->setData(NameColumn, k_indexRole, c);
            child->setText(NameColumn, m_server_database_tables[t]->columns()[c]->name());
        }
    }
}

// What the items show follows the queries: ticks, the tables' column
// counts, grey columns of unticked tables (whose check boxes are off
// limits) and red names of ticked tables that would import no column.
void DSImportDatabaseStep2ViewDelegate::refreshOutline()
{
    QTreeWidget *outline = database_tables_table();
    // Setting check states here would otherwise emit itemChanged for values that already come from
    // the queries.
    const QSignalBlocker blocker(outline);
    const QColor plain = ds_text_colour(outline, QPalette::Text), grey(Qt::lightGray), red(Qt::red);
    for (int t = 0; t < outline->topLevelItemCount(); ++t) {
        QTreeWidgetItem *item = outline->topLevelItem(t);
        const DSDatabaseTableQueryPtr table = tableOfItem(item);
        if (!table)
            continue;
        // Counts the ticked columns, not all of them: a table of 5 columns with 2 unticked shows
        // "3 columns". A ticked table with a count of 0 gets the red name.
        qint64 ticked = 0;
        for (int c = 0; c < item->childCount(); ++c) {
            QTreeWidgetItem *child = item->child(c);
            const DSDatabaseColumnInfoPtr column = columnOfItem(child);
            ticked += column->is_enabled() ? 1 : 0;
            child->setCheckState(EnabledColumn, column->is_enabled() ? Qt::Checked : Qt::Unchecked);
            child->setText(TypeColumn, typeName(column->type()));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (table->is_enabled())
                flags |= Qt::ItemIsUserCheckable;
            child->setFlags(flags);
            for (int k = NameColumn; k <= TypeColumn; ++k)
                child->setForeground(k, table->is_enabled() ? plain : grey);
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(EnabledColumn, table->is_enabled() ? Qt::Checked : Qt::Unchecked);
        item->setText(TypeColumn, QStringLiteral("%1 columns").arg(ticked));
        item->setForeground(NameColumn, table->is_enabled() && ticked == 0 ? red : plain);
        item->setForeground(TypeColumn, plain);
    }
}

// Writes a changed tick into the query behind the item. The full refresh that follows is needed
// because one tick affects other rows: a table's tick greys its columns, and a column's tick
// changes the table's count.
void DSImportDatabaseStep2ViewDelegate::itemChanged(QTreeWidgetItem *item, int column)
{
    if (m_isRefreshing || column != EnabledColumn)
        return;
    const bool on = item->checkState(EnabledColumn) == Qt::Checked;
    // The column is tried first, since tableOfItem also answers for a column's item and would tick
    // the whole table.
    if (const DSDatabaseColumnInfoPtr info = columnOfItem(item))
        info->setIs_enabled(on);
    else if (const DSDatabaseTableQueryPtr table = tableOfItem(item))
        table->setIs_enabled(on);
    refreshView(item->treeWidget());
}

void DSImportDatabaseStep2ViewDelegate::refreshRecentQueries()
{
    QComboBox *recents = recent_queries_button();
    const QSignalBlocker blocker(recents);
    recents->clear();
    // The blank first entry is what the closed pop-up shows, so picking any query counts as a
    // choice, even the same one twice. Choosing the blank entry loads nothing.
    recents->addItem(QString());
    const QStringList texts = recentQueries(m_server_database_name);
    if (!texts.isEmpty()) {
        recents->addItems(texts);
        recents->insertSeparator(recents->count());
        recents->addItem(k_clearMenu);
    }
    recents->setCurrentIndex(0);
}

// Choosing the database and listing its tables.

void DSImportDatabaseStep2ViewDelegate::setDatabaseName(const QString &name)
{
    m_server_database_name = name;
    if (name.isEmpty()) {
        m_server_database_tables.clear();
        rebuildOutline();
        refreshView(nullptr);
        return;
    }
    loadDatabaseTables();
}

void DSImportDatabaseStep2ViewDelegate::forgetServer()
{
    // Dropping the pointer disowns a running listing without waiting for it: its completion no
    // longer matches m_listing and returns at once. That is why the state can go back to Idle
    // here.
    m_listing.reset();
    m_state = Idle;
    m_loading_error_string.clear();
    m_server_database_name.clear();
    m_server_database_tables.clear();
    rebuildOutline();
    refreshView(nullptr);
}

// Starts a listing and returns; the result arrives in finishLoadingTables. While another listing
// runs, or without an owner, the call does nothing.
void DSImportDatabaseStep2ViewDelegate::loadDatabaseTables()
{
    if (m_state != Idle || !m_owner)
        return;
    m_state = Loading;
    m_loading_error_string.clear();
    // Disables the database choice, Back and Import and shows the progress indicator before the
    // thread starts.
    refreshView(nullptr);

    auto listing = std::make_shared<Listing>();
    const QUrl url = urlWithDatabase(m_owner->baseURL(), m_server_database_name);
    if (url.scheme() == QLatin1String("mysql"))
        listing->connector = std::make_shared<DSDatabaseConnectorMySQL>(url);
    else if (url.scheme() == QLatin1String("pgsql"))
        listing->connector = std::make_shared<DSDatabaseConnectorPostgreSQL>(url);
    // Kept in a member so that closeSheet can cancel the connector while the thread is using it.
    m_server_connector = listing->connector;
    // Must be set before the start, since finishLoadingTables accepts only the listing stored
    // here, also when it is called directly after a failed start.
    m_listing = listing;
    // The thread's function captures the listing alone and not this object, so it touches no
    // member or widget. The shared pointer in both functions keeps the listing alive until the
    // completion has run.
    const bool started = ds_run_detached(
        this,
        [listing] {
            DSError error;
            if (!listing->connector)
                listing->error = DSDatabaseConnector::stringForErrorCode(0);
            else if (auto tables = listing->connector->tableArray(&error))
                listing->tables = std::move(tables);
            else
                listing->error = error.localizedDescription;
        },
        [this, listing] { finishLoadingTables(listing); });
    // No thread means no completion, so it is called by hand; otherwise the state would stay
    // Loading and the controls disabled.
    if (!started) {
        listing->error = ds_not_enough_memory(QStringLiteral("list the server's tables"));
        finishLoadingTables(listing);
    }
}

void DSImportDatabaseStep2ViewDelegate::finishLoadingTables(const std::shared_ptr<Listing> &listing)
{
    // Ignores a listing that was let go. If listing A is dropped by forgetServer and B is started,
    // A's completion finds B in m_listing and returns, leaving B's Loading state alone.
    if (listing != m_listing)
        return;
    m_listing.reset();
    m_state = Idle;
    // The TLS version is passed on even when the listing failed, and before refreshView, which
    // shows the owner's value.
    if (listing->connector && listing->connector->tls_version() && m_owner)
        m_owner->setServer_tls_version(*listing->connector->tls_version());
    if (listing->tables) {
        m_server_database_tables = *listing->tables;
    } else {
        m_loading_error_string = listing->error;
        m_server_database_tables.clear();
        // Clearing the name makes refreshView disable the box, and canBeginImportingDatabase
        // refuses until a database is chosen again.
        m_server_database_name.clear();
    }
    QSet<QString> tableNames, columnNames;
    for (const DSDatabaseTableQueryPtr &table : m_server_database_tables) {
        // A fresh listing starts with each table ticked; the columns keep the ticks the connector
        // gave them.
        table->setIs_enabled(true);
        tableNames.insert(table->source_table_name());
        for (const DSDatabaseColumnInfoPtr &column : table->columns())
            columnNames.insert(column->name());
    }
    // The names come from the new list, or are empty after a failure, so words of the previous
    // database are no longer coloured as tables or columns. New names need a recolour because the
    // text itself has not changed.
    m_highlighter->setTableNames(tableNames);
    m_highlighter->setColumnNames(columnNames);
    m_highlighter->recolour();
    rebuildOutline();
    refreshView(nullptr);
    QTreeWidget *outline = database_tables_table();
    if (outline->topLevelItemCount() > 0) {
        outline->scrollToTop();
        // Signals are live again here, so this selection triggers another refresh, which enables
        // the configure button and fills the options for the first table.
        outline->setCurrentItem(outline->topLevelItem(0));
    }
}

// During a listing the first Cancel only asks the connector to stop and leaves the sheet open; the
// state returns to Idle when the completion runs. A further Cancel then closes the sheet.
void DSImportDatabaseStep2ViewDelegate::closeSheet(QObject *sender)
{
    if (m_state == Loading || m_state == Cancelling) {
        m_state = Cancelling;
        if (m_server_connector)
            m_server_connector->cancel(nullptr);
        refreshView(nullptr);
        return;
    }
    if (m_owner)
        m_owner->closeSheet(sender);
}

void DSImportDatabaseStep2ViewDelegate::previousStep(QObject *sender)
{
    if (m_owner)
        m_owner->previousStep(sender);
}

// Tables and columns.

void DSImportDatabaseStep2ViewDelegate::checkAllTables()
{
    for (const DSDatabaseTableQueryPtr &table : m_server_database_tables)
        table->setIs_enabled(true);
    refreshView(nullptr);
}

void DSImportDatabaseStep2ViewDelegate::uncheckAllTables()
{
    for (const DSDatabaseTableQueryPtr &table : m_server_database_tables)
        table->setIs_enabled(false);
    refreshView(nullptr);
}

// Only the first selected item counts.
DSDatabaseTableQueryPtr DSImportDatabaseStep2ViewDelegate::activeTableQuery() const
{
    if (m_show_custom_sql || !database_tables_table())
        return nullptr;
    const QList<QTreeWidgetItem *> selected = database_tables_table()->selectedItems();
    return selected.isEmpty() ? nullptr : tableOfItem(selected.first());
}

// Commits the limit before opening. If the text is refused the popover stays closed and the button
// is switched off again, as the click may have left it checked.
void DSImportDatabaseStep2ViewDelegate::showConfigureSelectionPopover()
{
    if (commitFieldIfInputValid(row_limit_text_field()))
        m_queryOptions->showPopover(configure_selection_button());
    else
        configure_selection_button()->setChecked(false);
}

void DSImportDatabaseStep2ViewDelegate::configureButtonDidClose()
{
    if (QAbstractButton *button = configure_selection_button())
        button->setChecked(false);
}

// What to import and how much.

void DSImportDatabaseStep2ViewDelegate::setImportWhat(int tag)
{
    m_show_custom_sql = tag == 1;
    refreshView(nullptr);
    if (m_show_custom_sql)
        custom_sql_text_view()->setFocus();
}

void DSImportDatabaseStep2ViewDelegate::setApplyRowLimit(bool on)
{
    // Switching the limit off keeps the number, so switching it on again brings it back. The
    // refresh enables the field, which has to happen before it can take the focus.
    m_apply_row_limit = on;
    refreshView(nullptr);
    if (on)
        row_limit_text_field()->setFocus();
}

void DSImportDatabaseStep2ViewDelegate::setRowLimit()
{
    // Refused text changes neither the stored limit nor the field, so the last accepted value
    // stays in force.
    if (const std::optional<qint64> limit = rowLimitFromText(row_limit_text_field()->text())) {
        m_row_limit = *limit;
        refreshView(nullptr);
    }
}

bool DSImportDatabaseStep2ViewDelegate::commitFieldIfInputValid(QLineEdit *field)
{
    // A disabled field passes whatever it holds, since its limit does not apply; setRowLimit then
    // stores the value only if it parses.
    if (field->isEnabled() && !rowLimitFromText(field->text())) {
        field->setFocus();
        field->selectAll();
        return false;
    }
    setRowLimit();
    if (field->hasFocus())
        field->clearFocus();
    return true;
}

void DSImportDatabaseStep2ViewDelegate::loadRecentQuery(int index)
{
    const QString title = recent_queries_button()->itemText(index);
    if (title.compare(k_clearMenu, Qt::CaseInsensitive) == 0) {
        DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
        QVariantMap all = defaults.objectForKey(k_recentQueries).toMap();
        // Removes the present database's list only; the lists of other databases are written back
        // unchanged.
        all.remove(m_server_database_name);
        defaults.setObject(all, k_recentQueries);
    } else if (!title.isEmpty()) {
        // The added space and the cursor at the end let the user type on straight after the query.
        custom_sql_text_view()->setPlainText(title + u' ');
        custom_sql_text_view()->moveCursor(QTextCursor::End);
        custom_sql_text_view()->setFocus();
    }
    refreshView(nullptr);
}

void DSImportDatabaseStep2ViewDelegate::sqlTextDidChange()
{
    // Colouring changes only formats, which the view also reports.
    const QString text = custom_sql_text_view()->toPlainText();
    if (text == m_sqlText)
        return;
    m_sqlText = text;
    m_loading_error_string.clear();
    // Refreshes the message alone. A full refreshView would also read the defaults and refill the
    // recent queries on every keystroke.
    refreshErrorMessages();
    if (m_show_custom_sql)
        m_ui.checkTablesButtonsView->hide();
}

// Importing.

bool DSImportDatabaseStep2ViewDelegate::canBeginImportingDatabase() const
{
    if (m_server_database_name.isEmpty())
        return false;
    if (m_show_custom_sql)
        return true;
    for (const DSDatabaseTableQueryPtr &table : m_server_database_tables)
        if (table->is_enabled())
            for (const DSDatabaseColumnInfoPtr &column : table->columns())
                if (column->is_enabled())
                    return true;
    return false;
}

// Builds the queries, validates them and only then records anything: a failure leaves the recents
// and the row limit in the defaults as they were.
void DSImportDatabaseStep2ViewDelegate::saveSheet(QObject *sender)
{
    if (!m_owner || m_state != Idle || !canBeginImportingDatabase())
        return;
    QList<DSDatabaseQueryPtr> queries;
    if (m_show_custom_sql) {
        queries << std::make_shared<DSDatabaseSQLQuery>(custom_sql_text_view()->toPlainText());
    } else {
        // Commits text still being edited, so the limit used below is the one on screen. Refused
        // text ends the import here with the field selected.
        if (m_apply_row_limit && !commitFieldIfInputValid(row_limit_text_field()))
            return;
        for (const DSDatabaseTableQueryPtr &table : m_server_database_tables) {
            if (!table->is_enabled())
                continue;
            // The limit is copied into each ticked table at import time, so a change made after
            // the last import takes effect.
            table->setApply_row_limit(m_apply_row_limit);
            table->setRow_limit(m_row_limit);
            // A ticked table without a ticked column is left out, the same one the outline shows
            // in red.
            if (std::any_of(table->columns().begin(), table->columns().end(),
                            [](const DSDatabaseColumnInfoPtr &column) { return column->is_enabled(); }))
                queries << table;
        }
    }
    if (queries.isEmpty()) {
        m_owner->saveSheet(sender);
        return;
    }
    const QUrl url = urlWithDatabase(m_owner->baseURL(), m_server_database_name);
    std::shared_ptr<DSDataImporterSQL> importer;
    if (m_owner->server_protocol() == 0)
        importer = std::make_shared<DSDataImporterMySQL>(url, queries);
    else
        importer = std::make_shared<DSDataImporterPostgreSQL>(url, queries);
    DSError error;
    // Runs on the calling thread, so the sheet waits for the answer. On failure the database and
    // the ticks stay, and the user can correct the query and import again.
    if (!importer->validateQueries(&error)) {
        m_loading_error_string = error.localizedDescription;
        refreshView(nullptr);
        return;
    }
    m_owner->addBaseURLToRecents();
    // Both calls read the step's own fields and widgets, so they come before the owner ends the
    // sheet.
    addQueryStringToRecents();
    saveRowLimit();
    // Fetched before the owner ends the sheet, so that nothing needs to be read from this object
    // afterwards. The local shared pointer keeps the importer alive until the document receives
    // it.
    DSDocumentContext *window = document();
    m_owner->saveSheet(sender);
    if (window)
        window->beginImport(importer, 0);
}

QStringList DSImportDatabaseStep2ViewDelegate::recentQueries(const QString &database)
{
    QStringList texts;
    const QVariantMap all = DSUserDefaults::standardUserDefaults().objectForKey(k_recentQueries).toMap();
    for (const QVariant &text : all.value(database).toList())
        texts << text.toString();
    return texts;
}

void DSImportDatabaseStep2ViewDelegate::addQueryStringToRecents()
{
    if (!m_show_custom_sql)
        return;
    const QString text = custom_sql_text_view()->toPlainText().trimmed();
    // The new text goes first and an equal stored one is skipped, so a repeated query moves to the
    // front instead of appearing twice. With 16 other texts stored, the new one and the first 15
    // remain and the oldest drops out.
    QVariantList recents{text};
    for (const QString &stored : recentQueries(m_server_database_name)) {
        if (recents.size() >= maxRecentQueries)
            break;
        if (stored != text)
            recents << stored;
    }
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    // The whole map is read, changed and written back, since the defaults hold the lists of all
    // databases under one key.
    QVariantMap all = defaults.objectForKey(k_recentQueries).toMap();
    all.insert(m_server_database_name, recents);
    defaults.setObject(all, k_recentQueries);
}

void DSImportDatabaseStep2ViewDelegate::saveRowLimit()
{
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    defaults.setBool(m_apply_row_limit, k_applyRowLimit);
    // With the limit off the stored number is left alone, so the last limit that was applied is
    // what the next load reads.
    if (m_apply_row_limit)
        defaults.setInteger(m_row_limit, k_rowLimit);
}
