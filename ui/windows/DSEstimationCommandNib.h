#pragma once

#include <QObjectList>

class QPlainTextEdit;
class QPushButton;
class QWidget;

// The estimation-command window's interface file "EstimationCommand": a
// small tool panel "window" holding the package selector view
// "pro_syntax_view" (with its one-row radio matrix "pro_syntax_matrix"),
// the read-only command text "text_field" and the "clipboard_copy_button".
class DSEstimationCommandNib
{
public:
    // The widgets the estimation-command controller uses, each of the named type.
    struct Outlets {
        QWidget *window;
        QWidget *proSyntaxView;
        QWidget *proSyntaxMatrix;
        QPlainTextEdit *textField;
        QPushButton *clipboardCopyButton;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
