#pragma once

#include <QList>
#include <QObjectList>

class DSHostnameTextField;
class DSPopover;
class DSPredicateEditor;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class QWidget;

// The database import sheet's interface files:
// - "ImportDatabaseSheet": the dialog "sheet" with the step titles
//   "step1_text_field" and "step2_text_field", the placeholder
//   "step_view" the steps' views go into, and "keychain_note_text_field".
// - "ImportDatabaseStep1": "step1_view" holding "step1_box" (the server
//   pop-up "host_button" in "server_list_view", or the host-name field
//   "host_text_field" with "save_server_button" and "cancel_server_button"
//   in "server_field_view"; "host_unreachable_view"; "protocol_label" and
//   the button group "protocol_matrix" (id 0 MySQL, 1 PostgreSQL);
//   "nonstandard_port_checkbox", "port_text_field", "username_text_field",
//   "secure_password_text_field", "insecure_password_text_field",
//   "show_password_checkbox", "save_password_checkbox"), then
//   "connection_progress_view" ("connection_progress_indicator",
//   "connection_progress_text_field") and "connection_error_view"
//   ("connection_error_text_field") in one place, "cancel_button" and
//   "next_button".
// - "ImportDatabaseStep2": "step2_view" with "database_name_button" in
//   "database_name_list_view" or "database_name_text_field" in
//   "database_name_field_view", "loading_progress_indicator",
//   "encryption_text_field" (whether the connection is encrypted), then
//   "step2_box": "import_what_button" (data 0 tables, 1 custom SQL), the
//   outline "database_tables_table" (columns "enabled", "name", "type") in
//   "import_tables_view" or "custom_sql_text_view" with
//   "recent_queries_button" in "import_custom_sql_view",
//   "row_limit_checkbox", "row_limit_text_field",
//   "configure_selection_button", then "check_tables_buttons_view"
//   ("check_all_button", "uncheck_all_button") or "loading_error_view"
//   ("loading_error_text_field"); "back_button", "cancel_button" and
//   "import_button".
// - "DatabaseTableQueryOptions": the popover "popover" with
//   "conditions_checkbox", "conditions_predicate_editor",
//   "sort_by_checkbox", "sort_by_button", six button groups
//   "sort_KIND_ascending_matrix" (KIND boolean, date, numeric, text, time,
//   unknown; ids 1 ascending, 0 descending) each in "..._view", and
//   "row_disposition_matrix" (ids 0 first rows, 1 last rows).
class DSImportDatabaseSheetNib
{
public:
    // Registers the four builders with DSNib; idempotent.
    static void registerNib();

    // The widgets of "ImportDatabaseSheet" its controller uses.
    struct SheetOutlets
    {
        QLabel *step1TextField;
        QLabel *step2TextField;
        QWidget *stepView;
        QLabel *keychainNoteTextField;
    };
    // The widgets of "ImportDatabaseStep1".
    struct Step1Outlets
    {
        QWidget *step1View;
        QWidget *step1Box;
        QWidget *serverListView;
        QComboBox *hostButton;
        QWidget *serverFieldView;
        DSHostnameTextField *hostTextField;
        QAbstractButton *saveServerButton;
        QAbstractButton *cancelServerButton;
        QWidget *hostUnreachableView;
        QButtonGroup *protocolMatrix;
        QCheckBox *nonstandardPortCheckbox;
        QLineEdit *portTextField;
        QLineEdit *usernameTextField;
        QLineEdit *securePasswordTextField;
        QLineEdit *insecurePasswordTextField;
        QCheckBox *showPasswordCheckbox;
        QCheckBox *savePasswordCheckbox;
        QWidget *connectionProgressView;
        QLabel *connectionProgressTextField;
        QWidget *connectionErrorView;
        QLabel *connectionErrorTextField;
        QAbstractButton *cancelButton;
        QAbstractButton *nextButton;
    };
    // The widgets of "ImportDatabaseStep2".
    struct Step2Outlets
    {
        QWidget *step2View;
        QWidget *databaseNameListView;
        QComboBox *databaseNameButton;
        QWidget *databaseNameFieldView;
        QLineEdit *databaseNameTextField;
        QProgressBar *loadingProgressIndicator;
        QLabel *encryptionTextField;
        QWidget *step2Box;
        QComboBox *importWhatButton;
        QWidget *importTablesView;
        QTreeWidget *databaseTablesTable;
        QWidget *importCustomSqlView;
        QPlainTextEdit *customSqlTextView;
        QComboBox *recentQueriesButton;
        QCheckBox *rowLimitCheckbox;
        QLineEdit *rowLimitTextField;
        QAbstractButton *configureSelectionButton;
        QWidget *checkTablesButtonsView;
        QAbstractButton *checkAllButton;
        QAbstractButton *uncheckAllButton;
        QWidget *loadingErrorView;
        QLabel *loadingErrorTextField;
        QAbstractButton *backButton;
        QAbstractButton *cancelButton;
        QAbstractButton *importButton;
    };
    // The widgets of "DatabaseTableQueryOptions"; the six sort groups and
    // their views in the order boolean, date, numeric, text, time, unknown.
    struct QueryOptionsOutlets
    {
        DSPopover *popover;
        QCheckBox *conditionsCheckbox;
        DSPredicateEditor *conditionsPredicateEditor;
        QCheckBox *sortByCheckbox;
        QComboBox *sortByButton;
        QList<QButtonGroup *> sortMatrices;
        QList<QWidget *> sortMatrixViews;
        QButtonGroup *rowDispositionMatrix;
    };

    // Each file's widgets among the objects it built; a widget missing is
    // fatal.
    static SheetOutlets bindSheet(const QObjectList &topLevelObjects);
    static Step1Outlets bindStep1(const QObjectList &topLevelObjects);
    static Step2Outlets bindStep2(const QObjectList &topLevelObjects);
    static QueryOptionsOutlets bindQueryOptions(const QObjectList &topLevelObjects);
};
