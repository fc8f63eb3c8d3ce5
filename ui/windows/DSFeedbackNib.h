#pragma once

// The feedback window's interface file "Feedback": the window
// "feedback_window" with the instructions "instructions_text_field", the
// read-only address "email_address_text_field" and the buttons
// "open_mail_button", "open_web_mail_button" and "copy_email_button".
class DSFeedbackNib
{
public:
    // Registers the builder with DSNib; idempotent.
    static void registerNib();
};
