/*
 * Runs the two-step sheet for importing from a database server: step 1 collects the connection,
 * step 2 chooses what to import. Both step views sit in one placeholder, and m_state decides which
 * step gets Cancel, the bold title and the window limits. The step delegates report back through
 * nextStep(), previousStep() and didConnect(), so what is known about the server is kept here for
 * both. didLoadNib() must run before the sheet can be shown, and teardown() undoes it.
 */
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"

#include "database/ds_database_url.h"
#include "model/DSUserDefaults.h"
#include "ui/database/DSHostnameTextField.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_text_colour.h"
#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"
#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace {

const QString k_recents = QStringLiteral("recent_database_urls");

void setTitleFont(QLabel *title, bool current, bool black)
{
    if (!title)
        return;
    QFont font = title->font();
    font.setPointSize(12);
    font.setBold(current);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, black ? ds_text_colour(title) : QColor(Qt::gray));
    title->setPalette(palette);
}

} // namespace

DSImportDatabaseSheetDelegate::DSImportDatabaseSheetDelegate() = default;

DSImportDatabaseSheetDelegate::~DSImportDatabaseSheetDelegate() = default;

QWidget *DSImportDatabaseSheetDelegate::step_view() const
{
    return m_ui.stepView;
}

void DSImportDatabaseSheetDelegate::didLoadNib()
{
    // The base goes first, then the widgets are bound, because the steps' awakeFromNib() may need
    // their owner and document in place.
    DSStatDocumentSheetDelegate::didLoadNib();
    m_ui = DSImportDatabaseSheetNib::bindSheet(top_level_objects());
    m_step1 = std::make_unique<DSImportDatabaseStep1ViewDelegate>();
    m_step2 = std::make_unique<DSImportDatabaseStep2ViewDelegate>();
    m_step1->setOwner(this);
    m_step2->setOwner(this);
    m_step1->setDocument(document());
    m_step2->setDocument(document());
    m_step1->awakeFromNib();
    m_step2->awakeFromNib();
    // Each step's view takes the placeholder's place, one above the other;
    // refreshView() shows the current one.
    if (QWidget *place = step_view(); place && place->layout()) {
        if (QWidget *view = m_step1->step1_view())
            place->layout()->addWidget(view);
        if (QWidget *view = m_step2->step2_view())
            place->layout()->addWidget(view);
    }
    if (QDialog *dialog = sheet())
        dialog->installEventFilter(this);
    // Forgets the measurements of an earlier dialog, so showSheet() measures the new one.
    m_orig_sheet_frame.reset();
    m_orig_min_size = m_orig_max_size = QSize();
}

bool DSImportDatabaseSheetDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Escape and the close box act as the current step's Cancel, so a
    // running connection is cancelled and the sheet stays.
    // The type is looked at first: a dialog being destroyed still sends
    // events, and it must not be reached as a dialog then.
    const bool escape = event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    // Only a shown sheet is intercepted; otherwise a close event takes the base's normal path.
    if ((escape || event->type() == QEvent::Close) && isShown() && watched == sheet()) {
        event->ignore();
        if (m_state == Step1)
            m_step1->closeSheet(sheet());
        else
            m_step2->closeSheet(sheet());
        return true;
    }
    return DSStatDocumentSheetDelegate::eventFilter(watched, event);
}

void DSImportDatabaseSheetDelegate::showSheet(QWidget *window)
{
    QDialog *dialog = sheet();
    if (!dialog || !m_step1)
        return;
    // Checked before anything is reset, so a second request cannot throw a sheet in use back to
    // step 1.
    if (isShown() || (document() && document()->attached_sheet())) {
        DSStatDocumentSheetDelegate::showSheet(window);  // beeps
        return;
    }
    m_state = Step1;
    setKeychainNote(QString());
    refreshView(nullptr);
    m_step1->showSheetForWindow(window, m_server_url);
    // Later openings start from the frame measured at the first one, whatever size step 2 left
    // behind.
    if (m_orig_sheet_frame)
        dialog->setGeometry(*m_orig_sheet_frame);
    DSStatDocumentSheetDelegate::showSheet(window);
    // Measured after the base has shown the dialog, and only the first time.
    if (!m_orig_sheet_frame) {
        dialog->adjustSize();
        m_orig_sheet_frame = dialog->geometry();
        m_orig_min_size = dialog->minimumSizeHint();
        m_orig_max_size = dialog->maximumSize();
        refreshWindowProperties();
    }
}

void DSImportDatabaseSheetDelegate::closeSheet(QObject *sender)
{
    DSStatDocumentSheetDelegate::closeSheet(sender);
}

void DSImportDatabaseSheetDelegate::didEndSheet(QDialog *dialog, int returnCode)
{
    // Reachability checks for the host field stop however the sheet ended.
    if (m_step1)
        if (DSHostnameTextField *field = m_step1->host_text_field())
            field->stopCheckingReachability();
    if (dialog && dialog->focusWidget())
        dialog->focusWidget()->clearFocus();
    DSStatDocumentSheetDelegate::didEndSheet(dialog, returnCode);
}

void DSImportDatabaseSheetDelegate::teardown()
{
    // The steps let go first, while their widgets still exist. The delegates themselves are
    // released only after the base's teardown, because eventFilter() uses them without a null
    // check.
    if (m_step1)
        m_step1->teardown();
    if (m_step2)
        m_step2->teardown();
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentSheetDelegate::teardown();
    m_step1.reset();
    m_step2.reset();
}

void DSImportDatabaseSheetDelegate::refreshWindowProperties()
{
    QDialog *dialog = sheet();
    const QSize limit = m_state == Step1 ? m_orig_min_size : m_orig_max_size;
    if (!dialog || limit.height() == 0)
        return;
    // Step 1 takes the larger value in each dimension: a limit of 400 by 300 and a hint of 420 by
    // 280 give 420 by 300. In step 2 the empty size leaves the limit unchanged.
    dialog->setMaximumSize(limit.expandedTo(m_state == Step1 ? dialog->minimumSizeHint() : QSize()));
}

void DSImportDatabaseSheetDelegate::refreshView(QObject *sender)
{
    // Step 1's title stays in the text colour throughout, while step 2's is grey until that step
    // is reached.
    setTitleFont(m_ui.step1TextField, m_state == Step1, true);
    setTitleFont(m_ui.step2TextField, m_state == Step2, m_state == Step2);
    refreshWindowProperties();
    if (m_step1)
        m_step1->refreshView(sender);
    if (m_step2)
        m_step2->refreshView(sender);
}

void DSImportDatabaseSheetDelegate::nextStep(QObject *)
{
    m_state = Step2;
    refreshView(nullptr);
    if (m_step2) {
        // With no databases listed the name has to be typed, so the text field gets the focus
        // instead of the list.
        QWidget *first = m_server_databases.isEmpty() ? static_cast<QWidget *>(m_step2->database_name_text_field())
                                                      : m_step2->database_name_button();
        if (first)
            first->setFocus();
    }
}

void DSImportDatabaseSheetDelegate::previousStep(QObject *)
{
    // Set before refreshView(), which reads it for the titles and the window limits.
    m_state = Step1;
    if (QDialog *dialog = sheet(); dialog && m_orig_sheet_frame)
        dialog->setGeometry(*m_orig_sheet_frame);
    refreshView(nullptr);
}

void DSImportDatabaseSheetDelegate::didConnect(const QUrl &url, const QStringList &databases,
                                               const QString &tlsVersion)
{
    // The server, not the database a connector chose for its listing.
    QUrl server = url;
    // Without password and path, two connections that differ only in those count as the same
    // server, and step 2 keeps what it knows.
    server.setPassword(QString());
    server.setPath(QStringLiteral("/"));
    // Compares with the previous server, so it must come before the assignment below. The first
    // connection has nothing to forget.
    if (m_step2 && !m_connected_server.isEmpty() && server != m_connected_server)
        m_step2->forgetServer();
    m_connected_server = server;
    m_server_databases = databases;
    m_server_tls_version = tlsVersion;
}

QUrl DSImportDatabaseSheetDelegate::baseURL() const
{
    return m_step1 ? m_step1->baseURL() : QUrl();
}

void DSImportDatabaseSheetDelegate::addBaseURLToRecents()
{
    if (!m_step1)
        return;
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    QStringList stored;
    for (const QVariant &entry : defaults.arrayForKey(k_recents).value_or(QVariantList()))
        stored.append(entry.toString());
    // The URL is taken without its password, so none is written to the user defaults.
    const QStringList recents =
        ds_recent_database_urls_adding(stored, m_step1->baseURLStringIncludingPassword(false));
    defaults.setObject(QVariantList(recents.begin(), recents.end()), k_recents);
}

void DSImportDatabaseSheetDelegate::setKeychainNote(const QString &note)
{
    if (QLabel *label = m_ui.keychainNoteTextField) {
        label->setText(note);
        label->setVisible(!note.isEmpty());
    }
}

QString DSImportDatabaseSheetDelegate::keychainNote() const
{
    const QLabel *label = m_ui.keychainNoteTextField;
    // Asks whether the label is hidden within its parent, so the note is also reported while the
    // dialog itself is not on screen.
    return label && label->isVisibleTo(label->parentWidget()) ? label->text() : QString();
}
