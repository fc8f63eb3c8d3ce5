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
    return outlet<QWidget>(QStringLiteral("feedback_window"));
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
    return QUrl(QStringLiteral("mailto:%1?subject=%2").arg(feedbackAddress(), encoded(subjectLine())),
                QUrl::StrictMode);
}

QUrl DSFeedbackDelegate::webMailURL()
{
    return QUrl(QStringLiteral("https://mail.google.com/mail/?view=cm&fs=1&to=%1&su=%2")
                    .arg(encoded(feedbackAddress()), encoded(subjectLine())),
                QUrl::StrictMode);
}

void DSFeedbackDelegate::didLoadNib()
{
    const auto button = [this](const char *name, void (DSFeedbackDelegate::*action)(QObject *)) {
        if (auto *control = outlet<QPushButton>(QString::fromLatin1(name)))
            connect(control, &QPushButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    button("open_mail_button", &DSFeedbackDelegate::openMailURL);
    button("open_web_mail_button", &DSFeedbackDelegate::openGmailURL);
    button("copy_email_button", &DSFeedbackDelegate::copyEmailToClipboard);
    DSNibController::didLoadNib();
}

void DSFeedbackDelegate::showFeedbackWindow(QObject *)
{
    QWidget *window = this->window();
    if (!window)
        return;
    if (QLabel *instructions = instructions_text_field())
        instructions->setText(QStringLiteral("Please put “%1” into the subject of your e-mail, so that it reaches "
                                             "the right people.")
                                  .arg(subjectLine()));
    if (QLineEdit *address = email_address_text_field())
        address->setText(feedbackAddress());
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
    if (clipboard->text() != feedbackAddress())
        QApplication::beep();
}

QLabel *DSFeedbackDelegate::instructions_text_field() const
{
    return outlet<QLabel>(QStringLiteral("instructions_text_field"));
}

QLineEdit *DSFeedbackDelegate::email_address_text_field() const
{
    return outlet<QLineEdit>(QStringLiteral("email_address_text_field"));
}
