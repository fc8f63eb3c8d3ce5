/*
 * Builds the widgets of the database import sheet in code and hands out typed access to their
 * parts. registerNib() enters four builder functions in DSNib by nib name; each builder makes a
 * new tree of named objects and returns its top object as the only entry of a list. The matching
 * bind method takes that list and looks up the outlets by the same name strings, so those strings
 * are the link between the two halves. No signal is connected and no radio button is checked here:
 * the builders only set the starting picture.
 */
#include "ui/sheets/DSImportDatabaseSheetNib.h"

#include "ui/DSNib.h"
#include "ui/DSPredicateEditor.h"
#include "ui/database/DSHostnameTextField.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// QPushButton switches autoDefault on by itself inside a dialog, and a focused auto-default button
// answers Return. Turning it off leaves Return to the one button a builder marks with
// setDefault(true), even while Cancel or Back has the focus.
QPushButton *button(const QString &title, const char *name)
{
    auto *pushButton = named(new QPushButton(title), name);
    pushButton->setAutoDefault(false);
    return pushButton;
}

// The picture comes from the application's current style, so it matches the platform. QApplication
// must exist by then, as for the widgets themselves.
QLabel *icon(QStyle::StandardPixmap pixmap)
{
    auto *label = new QLabel;
    label->setPixmap(QApplication::style()->standardIcon(pixmap).pixmap(16, 16));
    return label;
}

// A view holding an icon or indicator and a text, with no margins.
QWidget *statusLine(const char *name, QWidget *lead, QLabel *text)
{
    // The layout makes lead and text children of the view, so they are shown, hidden and deleted
    // with it. The stretch of 1 sends the spare width to the text.
    auto *view = named(new QWidget, name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lead);
    layout->addWidget(text, 1);
    return view;
}

// A hidden view of an error icon and a red, wrapping text.
QWidget *errorLine(const char *name, const char *textName)
{
    auto *text = named(new QLabel, textName);
    text->setWordWrap(true);
    // palette() gives a palette to copy, so changing the colour has no effect on the label until
    // setPalette() puts the copy back. Only the text role changes.
    QPalette red = text->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    text->setPalette(red);
    auto *view = statusLine(name, icon(QStyle::SP_MessageBoxCritical), text);
    // An explicit hide() outlasts the showing of the parent: Qt then leaves this child out of
    // sight until it is shown itself. The other views hidden in the builders rely on the same
    // rule.
    view->hide();
    return view;
}

// Builds the frame around the steps: the two titles, a place for the step views and the keychain
// note. The dialog is made without a parent, so whoever receives the list has to see to its
// lifetime; everything else hangs from it through the layouts.
QObjectList sheet()
{
    auto *dialog = named(new QDialog, "sheet");
    dialog->setWindowTitle(QStringLiteral("Import From Server"));
    dialog->setMinimumWidth(440);
    auto *layout = new QVBoxLayout(dialog);
    auto *titles = new QHBoxLayout;
    titles->addWidget(named(new QLabel(QStringLiteral("1. Server and User")), "step1_text_field"));
    titles->addWidget(new QLabel(QStringLiteral("\u25B8")));
    titles->addWidget(named(new QLabel(QStringLiteral("2. Database and Tables")), "step2_text_field"));
    titles->addStretch(1);
    layout->addLayout(titles);
    // Stays empty here, with a layout ready to take a step's view. Zero margins keep that view in
    // line with the titles, and the stretch of 1 below gives this place the extra height when the
    // dialog grows.
    auto *place = named(new QWidget, "step_view");
    auto *placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(place, 1);
    auto *note = named(new QLabel, "keychain_note_text_field");
    // With wrapping, a long note makes the sheet taller instead of forcing it wider.
    note->setWordWrap(true);
    note->hide();
    layout->addWidget(note);
    return {dialog};
}

// Widgets that replace each other sit in the same layout with one of them hidden: the server list
// and the host field, the masked and the plain password. A layout gives no room to a hidden
// widget, so swapping them later takes only show and hide calls.
QObjectList step1()
{
    auto *view = named(new QWidget, "step1_view");
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = named(new QGroupBox, "step1_box");
    auto *form = new QFormLayout(box);

    // The saved servers or a new host name, in one place.
    auto *server = new QWidget;
    auto *serverLayout = new QVBoxLayout(server);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    auto *list = named(new QWidget, "server_list_view");
    auto *listLayout = new QHBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(named(new QComboBox, "host_button"), 1);
    serverLayout->addWidget(list);
    // The host field and its Save and Cancel buttons share one wrapper, so a single call swaps all
    // three with the server list. The list shows first, as the wrapper is hidden below.
    auto *field = named(new QWidget, "server_field_view");
    auto *fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    auto *host = named(new DSHostnameTextField, "host_text_field");
    host->setPlaceholderText(QStringLiteral("Host name or address"));
    fieldLayout->addWidget(host, 1);
    fieldLayout->addWidget(button(QStringLiteral("Save"), "save_server_button"));
    fieldLayout->addWidget(button(QStringLiteral("Cancel"), "cancel_server_button"));
    field->hide();
    serverLayout->addWidget(field);
    form->addRow(QStringLiteral("Server:"), server);
    auto *unreachable = statusLine("host_unreachable_view", icon(QStyle::SP_MessageBoxWarning),
                                   new QLabel(QStringLiteral("Unreachable host")));
    unreachable->hide();
    form->addRow(QString(), unreachable);

    auto *protocols = new QWidget;
    auto *protocolLayout = new QHBoxLayout(protocols);
    protocolLayout->setContentsMargins(0, 0, 0, 0);
    // A QButtonGroup is no widget, so no layout adopts it; the parent given here ties it to the
    // row's lifetime and object tree. This local variable also hides the group() helper that
    // step2() calls, which therefore can't be called by its plain name from here on.
    auto *group = named(new QButtonGroup(protocols), "protocol_matrix");
    auto *mysql = named(new QRadioButton(QStringLiteral("MySQL")), "protocol_mysql");
    auto *postgresql = named(new QRadioButton(QStringLiteral("PostgreSQL")), "protocol_postgresql");
    // The ids are the values of server_protocol() in the sheet's controller, 0 for MySQL and 1 for
    // PostgreSQL, so they must change together. Without explicit ids Qt would assign negative
    // ones, starting at -2.
    group->addButton(mysql, 0);
    group->addButton(postgresql, 1);
    protocolLayout->addWidget(mysql);
    protocolLayout->addWidget(postgresql);
    protocolLayout->addStretch(1);
    form->addRow(named(new QLabel(QStringLiteral("Protocol:")), "protocol_label"), protocols);

    auto *portRow = new QWidget;
    auto *portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->addWidget(named(new QCheckBox(QStringLiteral("Non-standard port:")), "nonstandard_port_checkbox"));
    auto *port = named(new QLineEdit, "port_text_field");
    port->setMaximumWidth(80);
    portLayout->addWidget(port);
    portLayout->addStretch(1);
    form->addRow(QString(), portRow);

    form->addRow(QStringLiteral("User name:"), named(new QLineEdit, "username_text_field"));
    auto *passwords = new QWidget;
    auto *passwordLayout = new QHBoxLayout(passwords);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    // The masked and the plain password are two editors in one cell, not one editor that changes
    // its echo mode. Nothing here links their texts, so code that swaps them has to carry the text
    // across itself.
    auto *secure = named(new QLineEdit, "secure_password_text_field");
    secure->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(secure);
    auto *insecure = named(new QLineEdit, "insecure_password_text_field");
    insecure->hide();
    passwordLayout->addWidget(insecure);
    form->addRow(QStringLiteral("Password:"), passwords);
    auto *checks = new QWidget;
    auto *checksLayout = new QHBoxLayout(checks);
    checksLayout->setContentsMargins(0, 0, 0, 0);
    checksLayout->addWidget(named(new QCheckBox(QStringLiteral("Show password")), "show_password_checkbox"));
    checksLayout->addWidget(named(new QCheckBox(QStringLiteral("Save password in keychain")),
                                  "save_password_checkbox"));
    checksLayout->addStretch(1);
    form->addRow(QString(), checks);
    layout->addWidget(box);

    // Progress and error share one place.
    auto *status = new QWidget;
    // Both lines inside start hidden, and without a minimum height this widget would shrink to
    // nothing. The 24 pixels keep the buttons below from jumping when a short line appears; a long
    // wrapped error can still need more.
    status->setMinimumHeight(24);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    auto *indicator = named(new QProgressBar, "connection_progress_indicator");
    // An equal minimum and maximum of 0 puts QProgressBar in its busy mode, which shows activity
    // without a percentage.
    indicator->setRange(0, 0);
    indicator->setMaximumWidth(80);
    auto *progress = statusLine("connection_progress_view", indicator,
                                named(new QLabel(QStringLiteral("Connecting...")), "connection_progress_text_field"));
    progress->hide();
    statusLayout->addWidget(progress);
    statusLayout->addWidget(errorLine("connection_error_view", "connection_error_text_field"));
    layout->addWidget(status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Step 2 has a button of the same name. The two stay apart because each bind method is given
    // the list of its own builder; a search by name from a dialog holding both steps could find
    // either one.
    buttons->addWidget(button(QStringLiteral("Cancel"), "cancel_button"));
    QPushButton *next = button(QStringLiteral("Next"), "next_button");
    next->setDefault(true);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    return {view};
}

// The starting picture is the table list, with the SQL editor, the loading indicator and the error
// hidden. Enabling and disabling step2_box, and choosing between the database list and the typed
// name, are left to the code that holds the outlets.
QObjectList step2()
{
    auto *view = named(new QWidget, "step2_view");
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    // The database: the listed ones, or a typed name; outside step2_box,
    // which stays disabled until one is chosen.
    auto *form = new QFormLayout;
    auto *names = new QWidget;
    auto *namesLayout = new QHBoxLayout(names);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    namesLayout->addWidget(group(QStringLiteral("database_name_list_view"),
                                 {named(new QComboBox, "database_name_button")}), 1);
    auto *typed = named(new QLineEdit, "database_name_text_field");
    typed->setPlaceholderText(QStringLiteral("The server listed no database: type its name and press Return"));
    namesLayout->addWidget(group(QStringLiteral("database_name_field_view"), {typed}), 1);
    auto *indicator = named(new QProgressBar, "loading_progress_indicator");
    indicator->setRange(0, 0);
    indicator->setMaximumWidth(80);
    indicator->hide();
    namesLayout->addWidget(indicator);
    form->addRow(QStringLiteral("Database:"), names);
    auto *encryption = named(new QLabel, "encryption_text_field");
    encryption->setWordWrap(true);
    form->addRow(QStringLiteral("Connection:"), encryption);
    layout->addLayout(form);

    auto *box = named(new QGroupBox, "step2_box");
    auto *boxLayout = new QVBoxLayout(box);
    auto *what = named(new QComboBox, "import_what_button");
    // The numbers are item data, so the choice can be read without comparing captions. The first
    // item added to an empty combo box becomes the current one, so the box starts on 0, which
    // agrees with the SQL view being hidden further down.
    what->addItem(QStringLiteral("Tables and Columns"), 0);
    what->addItem(QStringLiteral("Custom SQL Query"), 1);
    auto *whatRow = new QHBoxLayout;
    whatRow->addWidget(new QLabel(QStringLiteral("Import:")));
    whatRow->addWidget(what);
    whatRow->addStretch(1);
    boxLayout->addLayout(whatRow);

    // Tables or custom SQL, in one place.
    auto *tables = named(new QWidget, "import_tables_view");
    auto *tablesLayout = new QVBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    auto *outline = named(new QTreeWidget, "database_tables_table");
    outline->setColumnCount(3);
    outline->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Type")});
    // Each header cell also carries a key under Qt::UserRole, apart from its caption. A column can
    // thus be identified even though column 0 has no caption, and rewording a caption leaves the
    // key alone. Keys and captions must stay in the same column order.
    outline->headerItem()->setData(0, Qt::UserRole, QStringLiteral("enabled"));
    outline->headerItem()->setData(1, Qt::UserRole, QStringLiteral("name"));
    outline->headerItem()->setData(2, Qt::UserRole, QStringLiteral("type"));
    outline->setColumnWidth(0, 28);
    outline->setColumnWidth(1, 220);
    outline->setMinimumHeight(180);
    // Moves the indentation and the branch arrows to the name column. By default they would be in
    // column 0, which is only 28 pixels wide and has no room to indent a nested row.
    outline->setTreePosition(1);
    outline->setSelectionMode(QAbstractItemView::SingleSelection);
    tablesLayout->addWidget(outline, 1);
    boxLayout->addWidget(tables, 1);
    auto *custom = named(new QWidget, "import_custom_sql_view");
    auto *customLayout = new QVBoxLayout(custom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    auto *sql = named(new QPlainTextEdit, "custom_sql_text_view");
    sql->setMinimumHeight(180);
    customLayout->addWidget(sql, 1);
    auto *recentRow = new QHBoxLayout;
    recentRow->addWidget(new QLabel(QStringLiteral("Recent queries:")));
    auto *recents = named(new QComboBox, "recent_queries_button");
    // Sizes the box by a fixed length of 30 characters instead of by its longest item, so a long
    // query in the list can't stretch the sheet.
    recents->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    recents->setMinimumContentsLength(30);
    recentRow->addWidget(recents, 1);
    customLayout->addLayout(recentRow);
    // The SQL view and the table view have the same stretch in the box, and their main widgets the
    // same minimum height of 180, so whichever shows fills the same room.
    custom->hide();
    boxLayout->addWidget(custom, 1);

    // The checkbox, the field and the label read as one sentence: "Import at most", a number,
    // "rows of each table".
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(named(new QCheckBox(QStringLiteral("Import at most")), "row_limit_checkbox"));
    auto *limit = named(new QLineEdit, "row_limit_text_field");
    limit->setMaximumWidth(90);
    limitRow->addWidget(limit);
    limitRow->addWidget(new QLabel(QStringLiteral("rows of each table")));
    limitRow->addStretch(1);
    auto *configure = named(new QPushButton(QStringLiteral("Options...")), "configure_selection_button");
    // Checkable, so the button can stay pressed after a click. It is made without the button()
    // helper and so has to switch autoDefault off itself.
    configure->setCheckable(true);
    configure->setAutoDefault(false);
    configure->setToolTip(QStringLiteral("Conditions, sorting and which rows of the selected table"));
    limitRow->addWidget(configure);
    boxLayout->addLayout(limitRow);

    // The tick-all buttons and the error, in one place.
    auto *status = new QWidget;
    // Keeps the height while the two views inside take turns, as in step 1, so that the table list
    // above doesn't resize each time.
    status->setMinimumHeight(28);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(group(QStringLiteral("check_tables_buttons_view"),
                                  {button(QStringLiteral("Check All"), "check_all_button"),
                                   button(QStringLiteral("Uncheck All"), "uncheck_all_button")},
                                  true));
    statusLayout->addWidget(errorLine("loading_error_view", "loading_error_text_field"));
    boxLayout->addWidget(status);
    layout->addWidget(box, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Back"), "back_button"));
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("Cancel"), "cancel_button"));
    QPushButton *import = button(QStringLiteral("Import"), "import_button");
    import->setDefault(true);
    buttons->addWidget(import);
    layout->addLayout(buttons);
    // Step 1's view is not hidden by its builder but this one is, so with both in the same place
    // only step 1 is seen until the steps are switched.
    view->hide();
    return {view};
}

// One sort-direction group: the view "NAME_view" holding two radio
// buttons, id 1 ascending and 0 descending, with the words of its kind.
const char *const k_sortMatrixNames[] = {"sort_boolean_ascending_matrix", "sort_date_ascending_matrix",
                                         "sort_numeric_ascending_matrix", "sort_text_ascending_matrix",
                                         "sort_time_ascending_matrix",    "sort_unknown_ascending_matrix"};

// The radio buttons become children of the view, while the button group belongs to the given
// parent. Both names come from one string: "sort_date_ascending_matrix" names the group and
// "sort_date_ascending_matrix_view" the view. bindQueryOptions() appends the same suffix, so the
// two must change together.
QWidget *sortMatrix(QWidget *parent, const char *name, const QString &ascending, const QString &descending)
{
    auto *view = named(new QWidget, QString::fromLatin1(name) + QStringLiteral("_view"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *matrix = named(new QButtonGroup(parent), name);
    auto *up = new QRadioButton(ascending);
    auto *down = new QRadioButton(descending);
    // The ids can be read as "ascending" being true or false, but neither button is checked here,
    // and checkedId() is -1 while that lasts. Comparing with 1 is therefore not the same as
    // testing for nonzero.
    matrix->addButton(up, 1);
    matrix->addButton(down, 0);
    layout->addWidget(up);
    layout->addWidget(down);
    layout->addStretch(1);
    return view;
}

// Builds the options in a popover, from top to bottom: the row conditions, the sorting, and which
// end of the rows a limit keeps. The two kinds of button group get the popover as parent, since
// layouts don't adopt them.
QObjectList queryOptions()
{
    auto *popover = named(new DSPopover, "popover");
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(named(new QCheckBox(QStringLiteral("Import only rows that match:")), "conditions_checkbox"));
    auto *scroll = new QScrollArea;
    // Lets the editor follow the size of the visible area and scroll once it needs more. Without
    // this it would keep its own size inside the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(560, 150);
    scroll->setWidget(named(new DSPredicateEditor, "conditions_predicate_editor"));
    layout->addWidget(scroll, 1);

    auto *sortRow = new QHBoxLayout;
    sortRow->addWidget(named(new QCheckBox(QStringLiteral("Sort by")), "sort_by_checkbox"));
    auto *columns = named(new QComboBox, "sort_by_button");
    // Reserves room for 16 characters, so the box keeps a usable width while it has no columns
    // listed.
    columns->setMinimumContentsLength(16);
    sortRow->addWidget(columns);
    // The six direction groups share one place; one shows, by the sort
    // column's kind.
    auto *directions = new QWidget;
    // All six groups go into this one row and none is hidden here; the code that holds
    // sortMatrixViews has to leave just one visible.
    auto *directionsLayout = new QHBoxLayout(directions);
    directionsLayout->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        // These words go through QString::fromLatin1(), so they must stay within Latin-1; a
        // character outside it would come out garbled.
        const char *ascending;
        const char *descending;
    } words[] = {
        {"False first", "True first"},   {"Oldest first", "Newest first"}, {"Smallest first", "Largest first"},
        {"A to Z", "Z to A"},            {"Earliest first", "Latest first"}, {"Ascending", "Descending"},
    };
    // Joins two arrays by position: kind 1 takes "sort_date_ascending_matrix" with "Oldest first"
    // as id 1 and "Newest first" as id 0. Reordering one array alone would put the wrong words on
    // a group, and a seventh kind needs an entry in both as well as a higher bound.
    for (int kind = 0; kind < 6; ++kind)
        directionsLayout->addWidget(sortMatrix(popover, k_sortMatrixNames[kind], QString::fromLatin1(words[kind].ascending),
                                               QString::fromLatin1(words[kind].descending)));
    sortRow->addWidget(directions, 1);
    layout->addLayout(sortRow);

    auto *dispositionRow = new QHBoxLayout;
    dispositionRow->addWidget(new QLabel(QStringLiteral("With a row limit, import the")));
    // Here the left button has id 0 and the right one id 1, the reverse of the sort groups, where
    // the left button is 1.
    auto *disposition = named(new QButtonGroup(popover), "row_disposition_matrix");
    auto *first = new QRadioButton(QStringLiteral("first rows"));
    auto *last = new QRadioButton(QStringLiteral("last rows"));
    disposition->addButton(first, 0);
    disposition->addButton(last, 1);
    dispositionRow->addWidget(first);
    dispositionRow->addWidget(last);
    dispositionRow->addStretch(1);
    layout->addLayout(dispositionRow);
    return {popover};
}

} // namespace

// Has to run before one of these names is loaded. The lambdas capture nothing and build a new tree
// at each call, so two loads never share widgets. They ignore their QObject argument, which means
// the builders don't parent the result to it.
void DSImportDatabaseSheetNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("ImportDatabaseSheet"), [](QObject *) { return sheet(); });
    DSNib::registerNib(QStringLiteral("ImportDatabaseStep1"), [](QObject *) { return step1(); });
    DSNib::registerNib(QStringLiteral("ImportDatabaseStep2"), [](QObject *) { return step2(); });
    DSNib::registerNib(QStringLiteral("DatabaseTableQueryOptions"), [](QObject *) { return queryOptions(); });
}

// Expects the list that sheet() returned. The compiler checks that the initializers follow the
// member order of the struct, but not the name strings: renaming a widget in the builder without
// changing it here shows only at run time.
DSImportDatabaseSheetNib::SheetOutlets DSImportDatabaseSheetNib::bindSheet(const QObjectList &objects)
{
    return {
        .step1TextField = ds_bind_outlet<QLabel>(objects, "step1_text_field"),
        .step2TextField = ds_bind_outlet<QLabel>(objects, "step2_text_field"),
        .stepView = ds_bind_outlet<QWidget>(objects, "step_view"),
        .keychainNoteTextField = ds_bind_outlet<QLabel>(objects, "keychain_note_text_field"),
    };
}

// Many outlets ask for a base type, such as QWidget for the QGroupBox "step1_box" and
// QAbstractButton for the QPushButton "next_button", so a builder can change the concrete class
// without touching their users. The two protocol buttons have no outlet of their own; they are
// reached by id through protocolMatrix.
DSImportDatabaseSheetNib::Step1Outlets DSImportDatabaseSheetNib::bindStep1(const QObjectList &objects)
{
    return {
        .step1View = ds_bind_outlet<QWidget>(objects, "step1_view"),
        .step1Box = ds_bind_outlet<QWidget>(objects, "step1_box"),
        .serverListView = ds_bind_outlet<QWidget>(objects, "server_list_view"),
        .hostButton = ds_bind_outlet<QComboBox>(objects, "host_button"),
        .serverFieldView = ds_bind_outlet<QWidget>(objects, "server_field_view"),
        .hostTextField = ds_bind_outlet<DSHostnameTextField>(objects, "host_text_field"),
        .saveServerButton = ds_bind_outlet<QAbstractButton>(objects, "save_server_button"),
        .cancelServerButton = ds_bind_outlet<QAbstractButton>(objects, "cancel_server_button"),
        .hostUnreachableView = ds_bind_outlet<QWidget>(objects, "host_unreachable_view"),
        .protocolMatrix = ds_bind_outlet<QButtonGroup>(objects, "protocol_matrix"),
        .nonstandardPortCheckbox = ds_bind_outlet<QCheckBox>(objects, "nonstandard_port_checkbox"),
        .portTextField = ds_bind_outlet<QLineEdit>(objects, "port_text_field"),
        .usernameTextField = ds_bind_outlet<QLineEdit>(objects, "username_text_field"),
        .securePasswordTextField = ds_bind_outlet<QLineEdit>(objects, "secure_password_text_field"),
        .insecurePasswordTextField = ds_bind_outlet<QLineEdit>(objects, "insecure_password_text_field"),
        .showPasswordCheckbox = ds_bind_outlet<QCheckBox>(objects, "show_password_checkbox"),
        .savePasswordCheckbox = ds_bind_outlet<QCheckBox>(objects, "save_password_checkbox"),
        .connectionProgressView = ds_bind_outlet<QWidget>(objects, "connection_progress_view"),
        .connectionProgressTextField = ds_bind_outlet<QLabel>(objects, "connection_progress_text_field"),
        .connectionErrorView = ds_bind_outlet<QWidget>(objects, "connection_error_view"),
        .connectionErrorTextField = ds_bind_outlet<QLabel>(objects, "connection_error_text_field"),
        .cancelButton = ds_bind_outlet<QAbstractButton>(objects, "cancel_button"),
        .nextButton = ds_bind_outlet<QAbstractButton>(objects, "next_button"),
    };
}

// Where views take turns, both the wrapper and the widget inside are bound: databaseNameListView
// is there to show or hide, databaseNameButton to read the choice from. Hiding only the inner
// widget would leave the empty wrapper holding its place in the row.
DSImportDatabaseSheetNib::Step2Outlets DSImportDatabaseSheetNib::bindStep2(const QObjectList &objects)
{
    return {
        .step2View = ds_bind_outlet<QWidget>(objects, "step2_view"),
        .databaseNameListView = ds_bind_outlet<QWidget>(objects, "database_name_list_view"),
        .databaseNameButton = ds_bind_outlet<QComboBox>(objects, "database_name_button"),
        .databaseNameFieldView = ds_bind_outlet<QWidget>(objects, "database_name_field_view"),
        .databaseNameTextField = ds_bind_outlet<QLineEdit>(objects, "database_name_text_field"),
        .loadingProgressIndicator = ds_bind_outlet<QProgressBar>(objects, "loading_progress_indicator"),
        .encryptionTextField = ds_bind_outlet<QLabel>(objects, "encryption_text_field"),
        .step2Box = ds_bind_outlet<QWidget>(objects, "step2_box"),
        .importWhatButton = ds_bind_outlet<QComboBox>(objects, "import_what_button"),
        .importTablesView = ds_bind_outlet<QWidget>(objects, "import_tables_view"),
        .databaseTablesTable = ds_bind_outlet<QTreeWidget>(objects, "database_tables_table"),
        .importCustomSqlView = ds_bind_outlet<QWidget>(objects, "import_custom_sql_view"),
        .customSqlTextView = ds_bind_outlet<QPlainTextEdit>(objects, "custom_sql_text_view"),
        .recentQueriesButton = ds_bind_outlet<QComboBox>(objects, "recent_queries_button"),
        .rowLimitCheckbox = ds_bind_outlet<QCheckBox>(objects, "row_limit_checkbox"),
        .rowLimitTextField = ds_bind_outlet<QLineEdit>(objects, "row_limit_text_field"),
        .configureSelectionButton = ds_bind_outlet<QAbstractButton>(objects, "configure_selection_button"),
        .checkTablesButtonsView = ds_bind_outlet<QWidget>(objects, "check_tables_buttons_view"),
        .checkAllButton = ds_bind_outlet<QAbstractButton>(objects, "check_all_button"),
        .uncheckAllButton = ds_bind_outlet<QAbstractButton>(objects, "uncheck_all_button"),
        .loadingErrorView = ds_bind_outlet<QWidget>(objects, "loading_error_view"),
        .loadingErrorTextField = ds_bind_outlet<QLabel>(objects, "loading_error_text_field"),
        .backButton = ds_bind_outlet<QAbstractButton>(objects, "back_button"),
        .cancelButton = ds_bind_outlet<QAbstractButton>(objects, "cancel_button"),
        .importButton = ds_bind_outlet<QAbstractButton>(objects, "import_button"),
    };
}

// The single outlets are set by name first; the two sort lists start empty and are filled in the
// loop, because their names come from the array the builder uses as well.
DSImportDatabaseSheetNib::QueryOptionsOutlets DSImportDatabaseSheetNib::bindQueryOptions(const QObjectList &objects)
{
    QueryOptionsOutlets outlets{
        .popover = ds_bind_outlet<DSPopover>(objects, "popover"),
        .conditionsCheckbox = ds_bind_outlet<QCheckBox>(objects, "conditions_checkbox"),
        .conditionsPredicateEditor = ds_bind_outlet<DSPredicateEditor>(objects, "conditions_predicate_editor"),
        .sortByCheckbox = ds_bind_outlet<QCheckBox>(objects, "sort_by_checkbox"),
        .sortByButton = ds_bind_outlet<QComboBox>(objects, "sort_by_button"),
        .sortMatrices = {},
        .sortMatrixViews = {},
        .rowDispositionMatrix = ds_bind_outlet<QButtonGroup>(objects, "row_disposition_matrix"),
    };
    // Both lists grow in the order of the array, so one index means one kind in each: index 3 is
    // "sort_text_ascending_matrix" in the first and its view in the second. Code that picks a
    // group by kind depends on this order.
    for (const char *name : k_sortMatrixNames) {
        outlets.sortMatrices << ds_bind_outlet<QButtonGroup>(objects, name);
        // The QByteArray is a temporary that lives until the end of this statement, so the pointer
        // from constData() is valid during the lookup but must not be kept beyond it.
        outlets.sortMatrixViews << ds_bind_outlet<QWidget>(objects, QByteArray(name).append("_view").constData());
    }
    return outlets;
}
