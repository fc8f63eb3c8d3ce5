#pragma once

#include <QObjectList>

class DSHostnameTextField;
class QDialog;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

// The saved-servers window's interface file "DatabaseList": the panel
// "window" with the one-column server "table" (rows dragged to reorder,
// host names edited in place), "add_button", "delete_button" and
// "close_button"; and its add-server sheet "add_server_sheet" with the
// host-name field "hostname_text_field", "save_button", "cancel_button",
// "checking_view" (its "checking_progress_indicator") and "did_check_view"
// (its "did_check_image_view" and "did_check_text_field").
class DSDatabaseListNib
{
public:
    // The add-server sheet's widgets its controller uses.
    struct AddServerSheetOutlets {
        QDialog *sheet;
        DSHostnameTextField *hostnameTextField;
        QWidget *checkingView;
        QWidget *didCheckView;
        QLabel *didCheckTextField;
        QPushButton *saveButton;
        QPushButton *cancelButton;
    };
    // The widgets the window's controller uses, each of the named type.
    struct Outlets {
        QDialog *window;
        QTableView *table;
        QPushButton *addButton;
        QPushButton *deleteButton;
        QPushButton *closeButton;
        AddServerSheetOutlets addServerSheet;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
