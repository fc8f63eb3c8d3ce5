#include "ui/sheets/DSImportDatabaseSheetNib.h"

#include "database/DSHostnameTextField.h"
#include "ui/ds_nib_views.h"
#include "ui/DSNib.h"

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
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &title, const char *name)
{
    auto *pushButton = named(new QPushButton(title), name);
    pushButton->setAutoDefault(false);
    return pushButton;
}

QLabel *icon(QStyle::StandardPixmap pixmap)
{
    auto *label = new QLabel;
    label->setPixmap(QApplication::style()->standardIcon(pixmap).pixmap(16, 16));
    return label;
}

// A view holding an icon or indicator and a text, with no margins.
QWidget *statusLine(const char *name, QWidget *lead, QLabel *text)
{
    auto *view = named(new QWidget, name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lead);
    layout->addWidget(text, 1);
    return view;
}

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
    auto *place = named(new QWidget, "step_view");
    auto *placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(place, 1);
    auto *note = named(new QLabel, "keychain_note_text_field");
    note->setWordWrap(true);
    note->hide();
    layout->addWidget(note);
    return {dialog};
}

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
    auto *group = named(new QButtonGroup(protocols), "protocol_matrix");
    auto *mysql = named(new QRadioButton(QStringLiteral("MySQL")), "protocol_mysql");
    auto *postgresql = named(new QRadioButton(QStringLiteral("PostgreSQL")), "protocol_postgresql");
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
    status->setMinimumHeight(24);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    auto *indicator = named(new QProgressBar, "connection_progress_indicator");
    indicator->setRange(0, 0);
    indicator->setMaximumWidth(80);
    auto *progress = statusLine("connection_progress_view", indicator,
                                named(new QLabel(QStringLiteral("Connecting...")), "connection_progress_text_field"));
    progress->hide();
    statusLayout->addWidget(progress);
    auto *errorText = named(new QLabel, "connection_error_text_field");
    errorText->setWordWrap(true);
    QPalette red = errorText->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    errorText->setPalette(red);
    auto *error = statusLine("connection_error_view", icon(QStyle::SP_MessageBoxCritical), errorText);
    error->hide();
    statusLayout->addWidget(error);
    layout->addWidget(status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("Cancel"), "cancel_button"));
    QPushButton *next = button(QStringLiteral("Next"), "next_button");
    next->setDefault(true);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    return {view};
}

QObjectList step2()
{
    auto *view = named(new QWidget, "step2_view");
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    auto *names = new QWidget;
    auto *namesLayout = new QHBoxLayout(names);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    namesLayout->addWidget(named(new QComboBox, "database_name_button"), 1);
    auto *typed = named(new QLineEdit, "database_name_text_field");
    typed->setPlaceholderText(QStringLiteral("The server listed no database: type its name"));
    namesLayout->addWidget(typed, 1);
    form->addRow(QStringLiteral("Database:"), names);
    layout->addLayout(form);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Back"), "back_button"));
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("Cancel"), "cancel_button"));
    layout->addLayout(buttons);
    view->hide();
    return {view};
}

} // namespace

void DSImportDatabaseSheetNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("ImportDatabaseSheet"), [](QObject *) { return sheet(); });
    DSNib::registerNib(QStringLiteral("ImportDatabaseStep1"), [](QObject *) { return step1(); });
    DSNib::registerNib(QStringLiteral("ImportDatabaseStep2"), [](QObject *) { return step2(); });
}
