/*
 * Builds the widgets of the estimation-command panel in code and finds them again by object name.
 * registerNib() hands the builder to DSNib, and bind() later picks the widgets out of the built
 * objects, so a name changed in one place must change in the other.
 */
#include "ui/windows/DSEstimationCommandNib.h"

#include "ui/ds_nib_views.h"
#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QObjectList buildEstimationCommand(QObject *)
{
    auto *window = named(new QWidget(nullptr, Qt::Tool), QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Estimation Command"));
    window->resize(420, 220);
    // The controller inserts the selector only if this is a box layout; with another kind it would
    // be left out of the window.
    auto *layout = new QVBoxLayout(window);

    auto *syntaxView = named(new QWidget, QStringLiteral("pro_syntax_view"));
    auto *syntaxLayout = new QHBoxLayout(syntaxView);
    syntaxLayout->setContentsMargins(0, 0, 0, 0);
    auto *matrix = named(new QWidget, QStringLiteral("pro_syntax_matrix"));
    // The controller adds its radio buttons through this layout, so the matrix needs one even
    // while empty.
    auto *matrixLayout = new QHBoxLayout(matrix);
    matrixLayout->setContentsMargins(0, 0, 0, 0);
    syntaxLayout->addWidget(matrix);
    syntaxLayout->addStretch(1);
    // Stays hidden while it has no buttons; the controller shows it after filling it.
    syntaxView->hide();

    auto *text = named(new QPlainTextEdit, QStringLiteral("text_field"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long command lines scroll sideways instead of being broken on screen.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(named(new QPushButton(QStringLiteral("Copy")), QStringLiteral("clipboard_copy_button")));
    layout->addLayout(buttons);
    // didLoadNib places the selector in the panel.
    return {window, syntaxView};
}

}  // namespace

void DSEstimationCommandNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("EstimationCommand"), buildEstimationCommand);
}

DSEstimationCommandNib::Outlets DSEstimationCommandNib::bind(const QObjectList &objects)
{
    return {
        .window = ds_bind_outlet<QWidget>(objects, "window"),
        .proSyntaxView = ds_bind_outlet<QWidget>(objects, "pro_syntax_view"),
        .proSyntaxMatrix = ds_bind_outlet<QWidget>(objects, "pro_syntax_matrix"),
        .textField = ds_bind_outlet<QPlainTextEdit>(objects, "text_field"),
        .clipboardCopyButton = ds_bind_outlet<QPushButton>(objects, "clipboard_copy_button"),
    };
}
