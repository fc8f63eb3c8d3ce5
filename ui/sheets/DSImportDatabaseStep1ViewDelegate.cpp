#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"

#include "database/DSDatabaseConnectorMySQL.h"
#include "database/DSDatabaseConnectorPostgreSQL.h"
#include "database/ds_database_url.h"
#include "model/DSUserDefaults.h"
#include "model/util/ds_memory.h"
#include "platform/dispatch/ds_run_detached.h"
#include "ui/database/DSDatabaseServerListDelegate.h"
#include "ui/database/DSHostnameTextField.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/sheets/DSDatabaseServerListMenuDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <exception>
#include <initializer_list>

namespace {

const QString k_servers = QStringLiteral("database_servers");
const QString k_hostname = QStringLiteral("hostname");
constexpr int k_notReachable = 5;
constexpr int k_mysqlPort = 3306;
constexpr int k_postgresqlPort = 5432;

int standardPortForTag(qint64 tag)
{
    return tag == 0 ? k_mysqlPort : tag == 1 ? k_postgresqlPort : 0;
}

} // namespace

// One connection attempt, shared by the main thread and the attempt's
// thread. The thread writes databases and error, and the main thread reads
// them only in the completion the thread queues after its last write.
struct DSImportDatabaseStep1ViewDelegate::Attempt
{
    std::shared_ptr<DSDatabaseConnector> connector;
    std::optional<QStringList> databases;
    QString error;
};

DSImportDatabaseStep1ViewDelegate::DSImportDatabaseStep1ViewDelegate()
    : m_serverMenu(std::make_unique<DSDatabaseServerListMenuDelegate>(this))
{
}

DSImportDatabaseStep1ViewDelegate::~DSImportDatabaseStep1ViewDelegate() = default;

QWidget *DSImportDatabaseStep1ViewDelegate::step1_view() const
{
    return m_ui.step1View;
}

QComboBox *DSImportDatabaseStep1ViewDelegate::host_button() const
{
    return m_ui.hostButton;
}

DSHostnameTextField *DSImportDatabaseStep1ViewDelegate::host_text_field() const
{
    return m_ui.hostTextField;
}

QLineEdit *DSImportDatabaseStep1ViewDelegate::username_text_field() const
{
    return m_ui.usernameTextField;
}

QLineEdit *DSImportDatabaseStep1ViewDelegate::port_text_field() const
{
    return m_ui.portTextField;
}

QLineEdit *DSImportDatabaseStep1ViewDelegate::secure_password_text_field() const
{
    return m_ui.securePasswordTextField;
}

QLineEdit *DSImportDatabaseStep1ViewDelegate::insecure_password_text_field() const
{
    return m_ui.insecurePasswordTextField;
}

QAbstractButton *DSImportDatabaseStep1ViewDelegate::next_button() const
{
    return m_ui.nextButton;
}

QLabel *DSImportDatabaseStep1ViewDelegate::connection_progress_text_field() const
{
    return m_ui.connectionProgressTextField;
}

QLabel *DSImportDatabaseStep1ViewDelegate::connection_error_text_field() const
{
    return m_ui.connectionErrorTextField;
}

void DSImportDatabaseStep1ViewDelegate::didLoadNib()
{
    m_ui = DSImportDatabaseSheetNib::bindStep1(top_level_objects());
    const auto clicked = [this](QAbstractButton *button, auto action) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    };
    clicked(m_ui.nextButton, &DSImportDatabaseStep1ViewDelegate::connectToDatabase);
    clicked(m_ui.cancelButton, &DSImportDatabaseStep1ViewDelegate::closeSheet);
    clicked(m_ui.saveServerButton, &DSImportDatabaseStep1ViewDelegate::saveNewServer);
    clicked(m_ui.cancelServerButton, &DSImportDatabaseStep1ViewDelegate::cancelNewServer);
    QObject::connect(m_ui.protocolMatrix, &QButtonGroup::idClicked, this, [this](int id) { setServerProtocol(id); });
    QObject::connect(m_ui.nonstandardPortCheckbox, &QCheckBox::clicked, this,
                     [this](bool on) { setHasNonstandardPort(on); });
    QObject::connect(m_ui.showPasswordCheckbox, &QCheckBox::clicked, this, [this](bool on) { setShowPassword(on); });
    QObject::connect(m_ui.savePasswordCheckbox, &QCheckBox::clicked, this, [this](bool on) { setSavePassword(on); });
    for (QLineEdit *field : {m_ui.securePasswordTextField, m_ui.insecurePasswordTextField})
        QObject::connect(field, &QLineEdit::textEdited, this, [this, field] { updatePassword(field); });
    for (QLineEdit *field : {m_ui.usernameTextField, m_ui.portTextField, m_ui.securePasswordTextField,
                             m_ui.insecurePasswordTextField, static_cast<QLineEdit *>(m_ui.hostTextField)})
        QObject::connect(field, &QLineEdit::textEdited, this, [this] { textShouldBeginEditing(); });
    // The password is read from the key chain again once the user and port
    // are known.
    for (QLineEdit *field : {m_ui.usernameTextField, m_ui.portTextField})
        QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { loadPassword(field); });
    m_ui.hostTextField->setReachability_delegate(this);
    QObject::connect(m_ui.hostButton, &QComboBox::activated, this,
                     [this](int index) { m_serverMenu->itemActivated(m_ui.hostButton, index); });
    DSStatDocumentViewDelegate::didLoadNib();
}

void DSImportDatabaseStep1ViewDelegate::teardown()
{
    if (DSHostnameTextField *field = host_text_field()) {
        field->stopCheckingReachability();
        field->setReachability_delegate(nullptr);
    }
    // An attempt still running finishes on its own thread; its answer finds
    // no controller.
    m_attempt.reset();
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentViewDelegate::teardown();
}

void DSImportDatabaseStep1ViewDelegate::showSheetForWindow(QWidget *, const QUrl &url)
{
    m_state = Idle;
    m_attempt.reset();
    m_adding_server = m_show_password = m_save_password = false;
    m_connection_error_string.clear();
    m_server_password.clear();
    loadURL(url);
    updateServerList(nullptr);
    refreshView(nullptr);
    if (url.isValid() && !url.isEmpty()) {
        loadPassword(nullptr);
        if (QLineEdit *field = secure_password_text_field())
            field->setFocus();
    }
}

void DSImportDatabaseStep1ViewDelegate::loadURL(const QUrl &url)
{
    if (url.isValid() && !url.isEmpty()) {
        const bool mysql = url.scheme() == QLatin1String("mysql");
        const int standard = mysql ? k_mysqlPort : k_postgresqlPort;
        m_owner->setServer_protocol(mysql ? 0 : 1);
        m_server_has_nonstandard_port = url.port(standard) != standard;
        username_text_field()->setText(url.userName());
        QVariantList servers = DSDatabaseServerListDelegate::serverArray();
        qsizetype index = -1;
        for (qsizetype i = 0; i < servers.size() && index < 0; ++i)
            if (servers[i].toMap().value(k_hostname).toString() == url.host())
                index = i;
        if (index < 0) {
            servers.append(QVariantMap{{k_hostname, url.host()}});
            DSDatabaseServerListDelegate::setServerArray(servers);
            index = servers.size() - 1;
        }
        m_server_index = index;
        if (m_server_has_nonstandard_port)
            port_text_field()->setText(QString::number(url.port(standard)));
    } else {
        username_text_field()->clear();
        m_server_has_nonstandard_port = false;
        m_server_index = 0;
        m_owner->setServer_protocol(1);
    }
    if (auto *group = m_ui.protocolMatrix)
        if (QAbstractButton *cell = group->button(int(m_owner->server_protocol())))
            cell->setChecked(true);
}

void DSImportDatabaseStep1ViewDelegate::updateServerList(QObject *)
{
    if (QComboBox *servers = host_button())
        m_serverMenu->menuNeedsUpdate(servers);
}

void DSImportDatabaseStep1ViewDelegate::refreshView(QObject *)
{
    if (!m_owner || !step1_view())
        return;
    const bool busy = m_state == Connecting || m_state == Cancelling;
    step1_view()->setVisible(m_owner->state() == DSImportDatabaseSheetDelegate::Step1);
    m_ui.hostUnreachableView->setVisible(m_adding_server && m_reachability_state == k_notReachable);
    next_button()->setEnabled(m_state == Idle);
    if (auto *group = m_ui.protocolMatrix)
        if (QAbstractButton *cell = group->button(int(m_owner->server_protocol())))
            cell->setChecked(true);
    if (QComboBox *servers = host_button())
        if (m_server_index < servers->count())
            servers->setCurrentIndex(int(m_server_index));
    m_ui.nonstandardPortCheckbox->setChecked(m_server_has_nonstandard_port);
    port_text_field()->setEnabled(m_server_has_nonstandard_port && !busy);
    // Read-only is not enough while a connection runs: a field that takes
    // the focus and shows a cursor looks as if typing would change the
    // attempt.
    const std::initializer_list<QLineEdit *> inputs = {host_text_field(), username_text_field(),
                                                       secure_password_text_field(), insecure_password_text_field()};
    for (QLineEdit *field : inputs)
        field->setEnabled(!busy);
    m_ui.connectionProgressView->setVisible(busy);
    connection_progress_text_field()->setText(m_state == Cancelling ? QStringLiteral("Cancelling...")
                                                                    : QStringLiteral("Connecting..."));
    m_ui.serverListView->setVisible(!m_adding_server);
    m_ui.serverFieldView->setVisible(m_adding_server);
    for (QLineEdit *field : {secure_password_text_field(), insecure_password_text_field()})
        if (field->text() != m_server_password)
            field->setText(m_server_password);
    secure_password_text_field()->setVisible(!m_show_password);
    insecure_password_text_field()->setVisible(m_show_password);
    m_ui.showPasswordCheckbox->setChecked(m_show_password);
    m_ui.savePasswordCheckbox->setChecked(m_save_password);
    refreshErrorMessages();
}

void DSImportDatabaseStep1ViewDelegate::refreshErrorMessages()
{
    auto *view = m_ui.connectionErrorView;
    if (!view)
        return;
    if (!m_connection_error_string.isEmpty() && m_state == Idle) {
        connection_error_text_field()->setText(m_connection_error_string);
        view->show();
    } else if (m_state != Cancelling) {
        view->hide();
    }
}

QString DSImportDatabaseStep1ViewDelegate::hostname() const
{
    if (m_adding_server)
        return host_text_field()->text();
    QComboBox *servers = host_button();
    return servers && servers->currentIndex() >= 0 ? servers->currentData().toString() : QString();
}

QString DSImportDatabaseStep1ViewDelegate::username() const
{
    return username_text_field()->text();
}

QString DSImportDatabaseStep1ViewDelegate::password() const
{
    return m_server_password;
}

qint64 DSImportDatabaseStep1ViewDelegate::selectedProtocolTag() const
{
    auto *group = m_ui.protocolMatrix;
    return group ? group->checkedId() : -1;
}

qint64 DSImportDatabaseStep1ViewDelegate::port() const
{
    bool isNumber = false;
    const qint64 typed = port_text_field()->text().trimmed().toLongLong(&isNumber);
    if (m_server_has_nonstandard_port && isNumber && typed > 0)
        return typed;
    return standardPortForTag(selectedProtocolTag());
}

QString DSImportDatabaseStep1ViewDelegate::protocolForTag(qint64 tag)
{
    return tag == 0 ? QStringLiteral("mysql") : tag == 1 ? QStringLiteral("pgsql") : QString();
}

quint32 DSImportDatabaseStep1ViewDelegate::secProtocolForTag(qint64 tag)
{
    return tag == 0 ? 0x6D797371u : tag == 1 ? 0x70677371u : 0u;
}

DSKeychainItem DSImportDatabaseStep1ViewDelegate::secItemAttributes() const
{
    return {secProtocolForTag(selectedProtocolTag()), hostname(), int(port()), username()};
}

QString DSImportDatabaseStep1ViewDelegate::baseURLStringIncludingPassword(bool includePassword) const
{
    return ds_database_url_string(protocolForTag(selectedProtocolTag()), username(),
                                  includePassword ? password() : QString(), hostname(), port());
}

QUrl DSImportDatabaseStep1ViewDelegate::baseURL() const
{
    QUrl url;
    url.setScheme(protocolForTag(selectedProtocolTag()));
    url.setUserName(username());
    url.setPassword(password());
    url.setHost(hostname());
    url.setPort(int(port()));
    url.setPath(QStringLiteral("/"));
    return url;
}

std::shared_ptr<DSDatabaseConnector> DSImportDatabaseStep1ViewDelegate::defaultConnectorForURL(const QUrl &url)
{
    if (url.scheme() == QLatin1String("mysql"))
        return std::make_shared<DSDatabaseConnectorMySQL>(url);
    if (url.scheme() == QLatin1String("pgsql")) {
        QUrl postgres = url;
        postgres.setPath(QStringLiteral("/postgres"));
        return std::make_shared<DSDatabaseConnectorPostgreSQL>(postgres);
    }
    return nullptr;
}

void DSImportDatabaseStep1ViewDelegate::connectToDatabase(QObject *)
{
    if (m_state != Idle)
        return;
    updatePassword(nullptr);
    m_state = Connecting;
    disableViewAndSubviews(m_ui.step1Box);
    m_connection_error_string.clear();
    m_owner->setKeychainNote(QString());
    refreshView(nullptr);

    auto attempt = std::make_shared<Attempt>();
    attempt->connector = defaultConnectorForURL(m_owner->baseURL());
    m_server_connector = attempt->connector;
    m_attempt = attempt;
    // A server that accepted and never answers holds the attempt's thread
    // until the connect timeout; nothing waits for it.
    const bool started = ds_run_detached(
        this,
        [attempt] {
            DSError error;
            if (!attempt->connector) {
                attempt->error = DSDatabaseConnector::stringForErrorCode(0);
            } else if (std::optional<QStringList> names = attempt->connector->databaseArray(&error)) {
                attempt->databases = std::move(names);
            } else {
                attempt->error = error.localizedDescription;
            }
        },
        [this, attempt] { finishLoadingDatabases(attempt); });
    if (!started) {
        attempt->error = ds_not_enough_memory(QStringLiteral("connect to the server"));
        finishLoadingDatabases(attempt);
    }
}

void DSImportDatabaseStep1ViewDelegate::finishLoadingDatabases(const std::shared_ptr<Attempt> &attempt)
{
    // A let-go attempt (cancelled, or the sheet shown afresh) is discarded.
    if (attempt != m_attempt)
        return;
    if (m_state == Cancelling) {
        m_connection_error_string.clear();
    } else if (attempt->error.isEmpty()) {
        m_owner->didConnect(attempt->connector->url(), attempt->databases.value_or(QStringList()),
                            attempt->connector->tls_version().value_or(QString()));
        if (m_save_password)
            addPasswordToKeychain();
        m_owner->nextStep(nullptr);
    } else {
        m_connection_error_string = attempt->error;
    }
    endAttempt();
}

void DSImportDatabaseStep1ViewDelegate::endAttempt()
{
    m_attempt.reset();
    m_state = Idle;
    enableViewAndSubviews(m_ui.step1Box);
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::addPasswordToKeychain()
{
    const QPointer<DSImportDatabaseSheetDelegate> owner = m_owner;
    DSKeychain::standardKeychain().addInternetPassword(
        secItemAttributes(), password(), this, [owner](DSKeychainAddResult result) {
            if (owner && result == DSKeychainAddResult::SessionOnly)
                owner->setKeychainNote(QStringLiteral("The password was not saved: no keychain is available. "
                                                      "It is kept until Ostrel quits."));
        });
}

void DSImportDatabaseStep1ViewDelegate::closeSheet(QObject *sender)
{
    if (m_state == Connecting || m_state == Cancelling) {
        const bool firstRequest = m_state == Connecting;
        m_state = Cancelling;
        if (m_server_connector)
            m_server_connector->cancel(nullptr);
        refreshView(nullptr);
        if (firstRequest)
            QTimer::singleShot(cancelGraceMs, this, [this, attempt = std::weak_ptr<Attempt>(m_attempt)] {
                if (m_state == Cancelling && attempt.lock() == m_attempt && m_attempt)
                    endAttempt();
            });
        return;
    }
    m_owner->closeSheet(sender);
}

void DSImportDatabaseStep1ViewDelegate::setServerProtocol(qint64 tag)
{
    m_owner->setServer_protocol(tag);
    refreshView(nullptr);
    loadPassword(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::setHasNonstandardPort(bool on)
{
    m_server_has_nonstandard_port = on;
    m_connection_error_string.clear();
    refreshView(nullptr);
    if (on)
        port_text_field()->setFocus();
}

void DSImportDatabaseStep1ViewDelegate::setDatabaseServerIndex(qint64 tag)
{
    m_server_index = tag;
    m_connection_error_string.clear();
    refreshView(nullptr);
    loadPassword(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::setShowPassword(bool on)
{
    updatePassword(nullptr);
    QLineEdit *before = m_show_password ? insecure_password_text_field() : secure_password_text_field();
    const bool wasTyping = before->hasFocus();
    m_show_password = on;
    refreshView(nullptr);
    if (wasTyping)
        (m_show_password ? insecure_password_text_field() : secure_password_text_field())->setFocus();
}

void DSImportDatabaseStep1ViewDelegate::setSavePassword(bool on)
{
    updatePassword(nullptr);
    m_save_password = on;
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::updatePassword(QObject *)
{
    QLineEdit *visible = m_show_password ? insecure_password_text_field() : secure_password_text_field();
    QLineEdit *hidden = m_show_password ? secure_password_text_field() : insecure_password_text_field();
    m_server_password = visible->text();
    hidden->setText(m_server_password);
}

void DSImportDatabaseStep1ViewDelegate::loadPassword(QObject *)
{
    if (!m_server_password.isEmpty() || username().isEmpty())
        return;
    const DSKeychainItem item = secItemAttributes();
    DSKeychain::standardKeychain().findInternetPassword(item, this, [this, item](std::optional<QString> found) {
        // The fields may have moved on, or the user typed a password meanwhile.
        if (!found || !m_server_password.isEmpty() || !(item == secItemAttributes()))
            return;
        m_server_password = *found;
        refreshView(nullptr);
    });
}

void DSImportDatabaseStep1ViewDelegate::addNewServer(QObject *)
{
    m_adding_server = true;
    m_connection_error_string.clear();
    refreshView(nullptr);
    DSHostnameTextField *field = host_text_field();
    field->clear();
    field->startCheckingReachability();
    field->setFocus();
}

void DSImportDatabaseStep1ViewDelegate::saveNewServer(QObject *)
{
    DSHostnameTextField *field = host_text_field();
    if (!field->text().isEmpty()) {
        QVariantList servers = DSDatabaseServerListDelegate::serverArray();
        servers.append(QVariantMap{{k_hostname, field->text()}});
        DSDatabaseServerListDelegate::setServerArray(servers);
        updateServerList(nullptr);
        m_server_index = servers.size() - 1;
    }
    field->stopCheckingReachability();
    m_adding_server = false;
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::cancelNewServer(QObject *)
{
    DSHostnameTextField *field = host_text_field();
    field->clear();
    field->stopCheckingReachability();
    m_adding_server = false;
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::manageServers(QObject *)
{
    DSDocumentWindowHost *host = document() ? document()->host() : nullptr;
    if (DSDatabaseServerListDelegate *servers = host ? host->server_delegate() : nullptr) {
        servers->showWindow();
        servers->refreshView(nullptr);
        servers->selectRow(int(m_server_index));
    }
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::setHostnameState(int state)
{
    m_reachability_state = state;
    refreshView(nullptr);
}

void DSImportDatabaseStep1ViewDelegate::textShouldBeginEditing()
{
    if (m_connection_error_string.isEmpty())
        return;
    m_connection_error_string.clear();
    refreshErrorMessages();
}
