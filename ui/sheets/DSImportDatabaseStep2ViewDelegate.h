#pragma once

#include "database/DSDatabaseTableQuery.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetNib.h"

#include <QString>
#include <QStringList>

#include <memory>

class DSDatabaseConnector;
class DSDatabaseNameListMenuDelegate;
class DSDatabaseTableQueryOptionsViewDelegate;
class DSImportDatabaseSheetDelegate;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class SQLSyntaxHighlighter;

// Step 2 of the database import sheet: one database of the server (chosen
// among those step 1 listed, or typed when it listed none) is listed on a
// background thread; then either ticked tables and columns, each narrowed
// in the options popover and cut to a row limit, or the result of custom
// SQL (highlighted, with the database's recent queries) is imported.
// Import validates the queries with the server at once: a failure shows
// in the step and the sheet stays; success records the connection and the
// query, ends the sheet and hands the importer to the document.
//
// States: Idle -> Loading (a database chosen) -> Cancelling (Cancel) ->
// Idle when the listing's completion runs, which also after a cancel shows
// what came back. What the step holds (database, tables with their ticks
// and options, custom SQL, row limit) stays from one showing to the next.
//
// User defaults: "database_row_limit" and "database_apply_row_limit" (read
// when the interface loads, written at each import), "database_recent_queries"
// (database name -> newest-first texts, at most 16).
//
// Main thread only, except the listing's own thread.
class DSImportDatabaseStep2ViewDelegate : public DSStatDocumentViewDelegate
{
public:
    enum State
    {
        Idle = 0,
        Loading = 1,
        Cancelling = 2,
    };
    // The outline's columns.
    enum OutlineColumn
    {
        EnabledColumn = 0,
        NameColumn = 1,
        TypeColumn = 2,
    };
    // How many recent queries a database keeps.
    static constexpr int maxRecentQueries = 16;

    DSImportDatabaseStep2ViewDelegate();
    ~DSImportDatabaseStep2ViewDelegate() override;

    QString nibName() const override { return QStringLiteral("ImportDatabaseStep2"); }
    DSImportDatabaseSheetDelegate *owner() const { return m_owner; }
    void setOwner(DSImportDatabaseSheetDelegate *owner) { m_owner = owner; }

    State state() const { return m_state; }
    bool show_custom_sql() const { return m_show_custom_sql; }
    bool apply_row_limit() const { return m_apply_row_limit; }
    qint64 row_limit() const { return m_row_limit; }
    const QString &loading_error_string() const { return m_loading_error_string; }
    const QList<DSDatabaseTableQueryPtr> &server_database_tables() const { return m_server_database_tables; }
    const QString &server_database_name() const { return m_server_database_name; }
    // The database and its tables as a listing leaves them (the outline
    // rebuilt, nothing ticked anew); for a step whose tables are known.
    void setServer_database_name(const QString &name) { m_server_database_name = name; }
    void setServer_database_tables(const QList<DSDatabaseTableQueryPtr> &tables);
    DSDatabaseTableQueryOptionsViewDelegate *query_options_delegate() const { return m_queryOptions.get(); }
    SQLSyntaxHighlighter *sql_syntax_highlighter() const { return m_highlighter; }

    // The step's widgets; all null before its file is built and after
    // teardown.
    const DSImportDatabaseSheetNib::Step2Outlets &outlets() const { return m_ui; }
    QWidget *step2_view() const;
    QComboBox *database_name_button() const;
    QLineEdit *database_name_text_field() const;
    QTreeWidget *database_tables_table() const;
    QComboBox *import_what_button() const;
    QPlainTextEdit *custom_sql_text_view() const;
    QComboBox *recent_queries_button() const;
    QCheckBox *row_limit_checkbox() const;
    QLineEdit *row_limit_text_field() const;
    QAbstractButton *configure_selection_button() const;
    QAbstractButton *import_button() const;
    QAbstractButton *back_button() const;
    QLabel *loading_error_text_field() const;
    // Whether the connection is encrypted, in words.
    QLabel *encryption_text_field() const;

    // The databases step 1 listed.
    QStringList serverDatabases() const;
    // The outline's item of a table query, or of its column.
    QTreeWidgetItem *itemForTable(int table) const;
    QTreeWidgetItem *itemForColumn(int table, int column) const;

    void refreshView(QObject *sender) override;
    void refreshErrorMessages();

    // Choosing the database: an empty name clears the tables, another one
    // lists its tables.
    void setDatabaseName(const QString &name);
    void loadDatabaseTables();
    // Step 1 connected to another server: its database, tables and message
    // belong to the last one and go (a listing still running is let go).
    void forgetServer();
    // Cancel: a running listing is asked to stop; otherwise the sheet ends.
    void closeSheet(QObject *sender);
    void previousStep(QObject *sender);

    // The tables and columns.
    void checkAllTables();
    void uncheckAllTables();
    // None with custom SQL; else the selected table, or the selected
    // column's table.
    DSDatabaseTableQueryPtr activeTableQuery() const;
    // Opens the options popover at the configure button (closes it when it
    // shows) once the row-limit field holds an acceptable value.
    void showConfigureSelectionPopover();
    // The popover closed: the configure button goes off.
    void configureButtonDidClose();

    // What to import and how much.
    void setImportWhat(int tag);
    void setApplyRowLimit(bool on);
    void setRowLimit();
    // Ends editing of the field; false, with its text selected, when the
    // field does not accept what is typed.
    bool commitFieldIfInputValid(QLineEdit *field);
    // A recent query of the pop-up, or "Clear Menu".
    void loadRecentQuery(int index);
    // The SQL text changed: the error message goes.
    void sqlTextDidChange();

    bool canBeginImportingDatabase() const;
    // Import: builds and validates the queries, then hands the importer to
    // the document.
    void saveSheet(QObject *sender);
    void addQueryStringToRecents();
    void saveRowLimit();
    // The database's recent queries, newest first.
    static QStringList recentQueries(const QString &database);

    void teardown() override;

protected:
    void didLoadNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Listing;
    void finishLoadingTables(const std::shared_ptr<Listing> &listing);
    void rebuildOutline();
    void refreshOutline();
    void refreshRecentQueries();
    void itemChanged(QTreeWidgetItem *item, int column);
    // The column of the outline item, or null for a table's item.
    DSDatabaseColumnInfoPtr columnOfItem(const QTreeWidgetItem *item) const;
    DSDatabaseTableQueryPtr tableOfItem(const QTreeWidgetItem *item) const;

    DSImportDatabaseSheetNib::Step2Outlets m_ui{};
    DSImportDatabaseSheetDelegate *m_owner = nullptr;
    bool m_show_custom_sql = false;
    State m_state = Idle;
    bool m_apply_row_limit = true;
    qint64 m_row_limit = 10000;
    QString m_loading_error_string;
    QList<DSDatabaseTableQueryPtr> m_server_database_tables;
    QString m_server_database_name;
    std::shared_ptr<DSDatabaseConnector> m_server_connector;
    std::shared_ptr<Listing> m_listing;
    std::unique_ptr<DSDatabaseTableQueryOptionsViewDelegate> m_queryOptions;
    std::unique_ptr<DSDatabaseNameListMenuDelegate> m_databaseMenu;
    SQLSyntaxHighlighter *m_highlighter = nullptr;
    // The SQL text as last seen, so that colouring is not taken for an edit.
    QString m_sqlText;
    // Whether the SQL text was read-only when it was last coloured.
    bool m_sqlReadOnly = false;
};
