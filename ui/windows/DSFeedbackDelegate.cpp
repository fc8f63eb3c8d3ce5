/*
 * Runs a window that tells the user how to send feedback, with buttons that open a mail program,
 * open a web mail page or copy the address. The address and subject each come from one function,
 * so the links, the window's text and the clipboard agree. The widgets are bound in didLoadNib()
 * and dropped in teardown(); between those two calls window() gives the panel.
 */
#include "ui/windows/DSFeedbackDelegate.h"

#include "ui/windows/DSFeedbackNib.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrlQuery>

namespace {

// Blanks in a query value as %20: mail programs show a + literally.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

DSFeedbackDelegate::DSFeedbackDelegate()
{
    DSFeedbackNib::registerNib();
}

DSFeedbackDelegate::~DSFeedbackDelegate() = default;

QWidget *DSFeedbackDelegate::window() const
{
    return m_ui.window;
}

QString DSFeedbackDelegate::feedbackAddress()
{
    return QStringLiteral("feedback@quillmoth.org");
}

QString DSFeedbackDelegate::subjectLine()
{
    return QStringLiteral("Ostrel %1 Feedback").arg(QStringLiteral(OSTREL_VERSION_TEXT));
}

QUrl DSFeedbackDelegate::mailURL()
{
    // Both values go in with one arg() call, so the %20 in the encoded subject is not read as a
    // place marker.
    return QUrl(QStringLiteral("mailto:%1?subject=%2").arg(feedbackAddress(), encoded(subjectLine())),
                QUrl::StrictMode);
}

QUrl DSFeedbackDelegate::webMailURL()
{
    // Here the address is a query value and is encoded too, its @ becoming %40; in the mailto link
    // it is the path and stands plain.
    return QUrl(QStringLiteral("https://mail.google.com/mail/?view=cm&fs=1&to=%1&su=%2")
                    .arg(encoded(feedbackAddress()), encoded(subjectLine())),
                QUrl::StrictMode);
}

void DSFeedbackDelegate::didLoadNib()
{
    m_ui = DSFeedbackNib::bind(top_level_objects());
    // Connects a button to a member action and passes the button itself as the sender.
    const auto button = [this](QPushButton *control, void (DSFeedbackDelegate::*action)(QObject *)) {
        connect(control, &QPushButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    button(m_ui.openMailButton, &DSFeedbackDelegate::openMailURL);
    button(m_ui.openWebMailButton, &DSFeedbackDelegate::openGmailURL);
    button(m_ui.copyEmailButton, &DSFeedbackDelegate::copyEmailToClipboard);
    DSNibController::didLoadNib();
}

// Clearing the outlets also makes window() null, so showFeedbackWindow() does nothing until the
// widgets are bound again.
void DSFeedbackDelegate::teardown()
{
    // The old widgets must not be reached once they are gone.
    m_ui = {};
    DSNibController::teardown();
}

void DSFeedbackDelegate::showFeedbackWindow(QObject *)
{
    QWidget *window = this->window();
    if (!window)
        return;
    m_ui.instructionsTextField->setText(QStringLiteral("Please put “%1” into the subject of your e-mail, so that "
                                                      "it reaches the right people.")
                                           .arg(subjectLine()));
    m_ui.emailAddressTextField->setText(feedbackAddress());
    window->show();
    window->raise();
    window->activateWindow();
}

void DSFeedbackDelegate::openMailURL(QObject *)
{
    QDesktopServices::openUrl(mailURL());
}

void DSFeedbackDelegate::openGmailURL(QObject *)
{
    QDesktopServices::openUrl(webMailURL());
}

void DSFeedbackDelegate::copyEmailToClipboard(QObject *)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(feedbackAddress());
    // Reads the clipboard back, since setText() returns no result, and beeps if the address did
    // not arrive.
    if (clipboard->text() != feedbackAddress())
        QApplication::beep();
}

