/*
 * Builds the controls that sheets have in common and later finds them again among a built
 * interface's objects. The two halves meet only through object names: a name set by a builder here
 * must match the string its binder looks up, so change both together.
 */
#include "ui/sheets/ds_sheet_controls.h"

#include "ui/DSPredicateEditor.h"
#include "ui/ds_nib_outlets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollArea>

QDialog *ds_new_sheet(const QString &title, QVBoxLayout **layout)
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setWindowTitle(title);
    *layout = new QVBoxLayout(sheet);
    // The sheet has no parent, so the caller must see to its deletion; widgets put in the layout
    // become its children.
    return sheet;
}

QDialogButtonBox *ds_add_save_and_cancel(QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // The buttons end the sheet through its controller, not the dialog.
    cancel->setAutoDefault(false);
    QPushButton *save = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save_button"));
    save->setDefault(true);
    layout->addWidget(buttons);
    return buttons;
}

QPushButton *ds_add_left_button(QBoxLayout *row, const QString &title, const QString &name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default: with focus, this one would otherwise take Enter
    // from OK.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

DSPredicateEditor *ds_add_predicate_editor(QBoxLayout *layout)
{
    auto *scroll = new QScrollArea;
    // Lets the editor grow with the scroll area instead of staying at its own size.
    scroll->setWidgetResizable(true);
    auto *editor = new DSPredicateEditor;
    editor->setObjectName(QStringLiteral("predicate_editor"));
    // The scroll area owns the editor from here on, so the returned pointer is only borrowed.
    scroll->setWidget(editor);
    layout->addWidget(scroll, 1);
    return editor;
}

DSSaveAndCancelOutlets ds_bind_save_and_cancel(const QObjectList &topLevelObjects)
{
    return {
        .saveButton = ds_bind_outlet<QPushButton>(topLevelObjects, "save_button"),
        .cancelButton = ds_bind_outlet<QPushButton>(topLevelObjects, "cancel_button"),
    };
}

DSPredicateEditor *ds_bind_predicate_editor(const QObjectList &topLevelObjects)
{
    return ds_bind_outlet<DSPredicateEditor>(topLevelObjects, "predicate_editor");
}
