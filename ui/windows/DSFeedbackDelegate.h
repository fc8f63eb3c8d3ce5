#pragma once

#include "ui/DSNibController.h"
#include "ui/windows/DSFeedbackNib.h"

#include <QString>
#include <QUrl>

class QObject;
class QWidget;

// The feedback window: tells the user how to write to the makers and offers
// three ways to do it (the mail program, a web-mail compose page, the
// address on the clipboard). Nothing is sent by the application itself.
//
// Main thread only. One for the application.
class DSFeedbackDelegate : public DSNibController
{
public:
    DSFeedbackDelegate();
    ~DSFeedbackDelegate() override;

    QString nibName() const override { return QStringLiteral("Feedback"); }
    QWidget *window() const override;

    // The makers' address, and "Ostrel <version> Feedback".
    static QString feedbackAddress();
    static QString subjectLine();
    // The two links the window opens.
    static QUrl mailURL();
    static QUrl webMailURL();

    // Fills the instructions and the address and brings the window forward.
    virtual void showFeedbackWindow(QObject *sender);
    // Asks the desktop to open the mailto: link (the user's mail program).
    void openMailURL(QObject *sender);
    // Asks the desktop to open the web-mail compose page.
    void openGmailURL(QObject *sender);
    // Puts the address on the clipboard as plain text; a beep when the
    // clipboard does not take it.
    void copyEmailToClipboard(QObject *sender);

    // The window's widgets, all null until it is built.
    const DSFeedbackNib::Outlets &outlets() const { return m_ui; }

    // Forgets the widgets, then the base releases them.
    void teardown() override;

protected:
    void didLoadNib() override;

private:
    DSFeedbackNib::Outlets m_ui{};
};
