#pragma once

#include <QObjectList>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The feedback window's interface file "Feedback": the window
// "feedback_window" with the instructions "instructions_text_field", the
// read-only address "email_address_text_field" and the buttons
// "open_mail_button", "open_web_mail_button" and "copy_email_button".
class DSFeedbackNib
{
public:
    // The widgets the feedback controller uses, each of the named type.
    struct Outlets {
        QWidget *window;
        QLabel *instructionsTextField;
        QLineEdit *emailAddressTextField;
        QPushButton *openMailButton;
        QPushButton *openWebMailButton;
        QPushButton *copyEmailButton;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
