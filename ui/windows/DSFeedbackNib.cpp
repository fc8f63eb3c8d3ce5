#include "ui/windows/DSFeedbackNib.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QObjectList buildFeedback(QObject *)
{
    auto *window = named(new QWidget(nullptr, Qt::Window), QStringLiteral("feedback_window"));
    window->setWindowTitle(QStringLiteral("Send Feedback"));
    auto *layout = new QVBoxLayout(window);
    auto *instructions = named(new QLabel, QStringLiteral("instructions_text_field"));
    instructions->setWordWrap(true);
    layout->addWidget(instructions);
    auto *address = named(new QLineEdit, QStringLiteral("email_address_text_field"));
    address->setReadOnly(true);
    address->setAccessibleName(QStringLiteral("Feedback address"));
    layout->addWidget(address);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(QStringLiteral("Open Mail Program")), QStringLiteral("open_mail_button")));
    buttons->addWidget(named(new QPushButton(QStringLiteral("Open Web Mail")), QStringLiteral("open_web_mail_button")));
    buttons->addWidget(named(new QPushButton(QStringLiteral("Copy Address")), QStringLiteral("copy_email_button")));
    layout->addLayout(buttons);
    window->resize(440, 150);
    return {window};
}

} // namespace

void DSFeedbackNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("Feedback"), buildFeedback);
}

DSFeedbackNib::Outlets DSFeedbackNib::bind(const QObjectList &objects)
{
    return {
        .window = ds_bind_outlet<QWidget>(objects, "feedback_window"),
        .instructionsTextField = ds_bind_outlet<QLabel>(objects, "instructions_text_field"),
        .emailAddressTextField = ds_bind_outlet<QLineEdit>(objects, "email_address_text_field"),
        .openMailButton = ds_bind_outlet<QPushButton>(objects, "open_mail_button"),
        .openWebMailButton = ds_bind_outlet<QPushButton>(objects, "open_web_mail_button"),
        .copyEmailButton = ds_bind_outlet<QPushButton>(objects, "copy_email_button"),
    };
}
