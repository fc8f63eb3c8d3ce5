/*
 * Builds the tutorial's small floating window in code and binds its widgets by object name for
 * DSTutorialDelegate. The names given in buildTutorial must match those in bind.
 */
#include "ui/windows/DSTutorialNib.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QObjectList buildTutorial(QObject *)
{
    // A tool window that stays on top remains in view while the user works in the document window.
    auto *window = named(new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), QStringLiteral("tutorial_window"));
    auto *layout = new QVBoxLayout(window);
    auto *text = named(new QLabel, QStringLiteral("text_field"));
    text->setWordWrap(true);
    text->setMinimumHeight(72);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stretch factor gives the instruction all the extra height when the window grows.
    layout->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // All three buttons are built visible; the controller's refreshView shows or hides each one
    // for the current step.
    buttons->addWidget(named(new QPushButton(QStringLiteral("Import Data…")), QStringLiteral("import_button")));
    buttons->addWidget(named(new QPushButton(QStringLiteral("Keep Exploring")), QStringLiteral("explore_button")));
    auto *next = named(new QPushButton(QStringLiteral("Next")), QStringLiteral("next_button"));
    // The text "Next" is a placeholder too, replaced at every refresh.
    next->setDefault(true);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    window->resize(380, 150);
    return {window};
}

} // namespace

void DSTutorialNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("Tutorial"), buildTutorial);
}

DSTutorialNib::Outlets DSTutorialNib::bind(const QObjectList &objects)
{
    return {
        .window = ds_bind_outlet<QWidget>(objects, "tutorial_window"),
        .textField = ds_bind_outlet<QLabel>(objects, "text_field"),
        .nextButton = ds_bind_outlet<QPushButton>(objects, "next_button"),
        .exploreButton = ds_bind_outlet<QPushButton>(objects, "explore_button"),
        .importButton = ds_bind_outlet<QPushButton>(objects, "import_button"),
    };
}
