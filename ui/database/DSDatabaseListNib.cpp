/*
 * Builds the saved-servers window and its add-server sheet in code, and finds their widgets again
 * for the controllers. registerNib() hands DSNib a builder that returns two parentless dialogs;
 * bind() then looks up widgets among the builder's objects by object name and type. The names set
 * in the builders and those in bind() link the two halves and must change together. No signals are
 * connected here: that is left to the controllers.
 */
#include "ui/database/DSDatabaseListNib.h"

#include "ui/database/DSHostnameTextField.h"
#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A QPushButton is auto-default inside a QDialog, so Enter could press one of these buttons, for
// example Delete; turning that off prevents it. The button has no parent until a layout takes it.
QPushButton *namedButton(const QString &title, const char *name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QWidget *serverWindow()
{
    auto *window = new QDialog;
    window->setObjectName(QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Database Servers"));
    window->resize(380, 300);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Servers offered when importing from a database:")));
    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("table"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, so one Delete or one drag can cover them all.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, a drop aims between rows and inserts there, which is the kind of drop
    // the model accepts.
    table->setDragDropOverwriteMode(false);
    table->setDropIndicatorShown(true);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Typing a letter does not start an edit; a double click or the platform's edit key does.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(namedButton(QStringLiteral("Add Server..."), "add_button"));
    buttons->addWidget(namedButton(QStringLiteral("Delete"), "delete_button"));
    buttons->addStretch(1);
    buttons->addWidget(namedButton(QStringLiteral("Close"), "close_button"));
    layout->addLayout(buttons);
    return window;
}

QWidget *addServerSheet()
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("add_server_sheet"));
    sheet->setWindowTitle(QStringLiteral("Add Server"));
    sheet->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(QStringLiteral("Host name or address of the new server:")));
    auto *field = new DSHostnameTextField;
    field->setObjectName(QStringLiteral("hostname_text_field"));
    field->setPlaceholderText(QStringLiteral("db.example.com"));
    layout->addWidget(field);
    // The checking line and the warning share one place.
    auto *place = new QWidget;
    // Reserves the line's height even with both views hidden, so the buttons below need not move
    // as the warning comes and goes.
    place->setMinimumHeight(22);
    auto *stack = new QHBoxLayout(place);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *checking = new QWidget;
    checking->setObjectName(QStringLiteral("checking_view"));
    auto *checkingLayout = new QHBoxLayout(checking);
    checkingLayout->setContentsMargins(0, 0, 0, 0);
    auto *indicator = new QProgressBar;
    indicator->setObjectName(QStringLiteral("checking_progress_indicator"));
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    indicator->setRange(0, 0);
    indicator->setMaximumWidth(60);
    checkingLayout->addWidget(indicator);
    checkingLayout->addWidget(new QLabel(QStringLiteral("Checking...")));
    stack->addWidget(checking);
    auto *didCheck = new QWidget;
    didCheck->setObjectName(QStringLiteral("did_check_view"));
    auto *didCheckLayout = new QHBoxLayout(didCheck);
    didCheckLayout->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("did_check_image_view"));
    image->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    didCheckLayout->addWidget(image);
    auto *text = new QLabel(QStringLiteral("Unreachable host"));
    text->setObjectName(QStringLiteral("did_check_text_field"));
    didCheckLayout->addWidget(text, 1);
    stack->addWidget(didCheck);
    layout->addWidget(place);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save_button"));
    // Enter in the host-name field presses Save, as the dialog's default button.
    save->setDefault(true);
    layout->addWidget(buttons);
    return sheet;
}

} // namespace

void DSDatabaseListNib::registerNib()
{
    // Each call of the builder makes a new set of widgets. The sheet is returned beside the
    // window, not as its child; its controller gives it a parent when it is shown.
    DSNib::registerNib(QStringLiteral("DatabaseList"),
                       [](QObject *) { return QObjectList{serverWindow(), addServerSheet()}; });
}

DSDatabaseListNib::Outlets DSDatabaseListNib::bind(const QObjectList &objects)
{
    // The sheet's widgets are looked up in the same object list as the window's, so a name used in
    // both dialogs would be ambiguous. The initializers follow the order of the struct's fields,
    // as C++ requires.
    return {
        .window = ds_bind_outlet<QDialog>(objects, "window"),
        .table = ds_bind_outlet<QTableView>(objects, "table"),
        .addButton = ds_bind_outlet<QPushButton>(objects, "add_button"),
        .deleteButton = ds_bind_outlet<QPushButton>(objects, "delete_button"),
        .closeButton = ds_bind_outlet<QPushButton>(objects, "close_button"),
        .addServerSheet =
            {
                .sheet = ds_bind_outlet<QDialog>(objects, "add_server_sheet"),
                .hostnameTextField = ds_bind_outlet<DSHostnameTextField>(objects, "hostname_text_field"),
                .checkingView = ds_bind_outlet<QWidget>(objects, "checking_view"),
                .didCheckView = ds_bind_outlet<QWidget>(objects, "did_check_view"),
                .didCheckTextField = ds_bind_outlet<QLabel>(objects, "did_check_text_field"),
                .saveButton = ds_bind_outlet<QPushButton>(objects, "save_button"),
                .cancelButton = ds_bind_outlet<QPushButton>(objects, "cancel_button"),
            },
    };
}
