#pragma once

#include <QObjectList>

class DSRecordsTableView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The records pane's interface file, "DSStatDocumentRecords": the grid, its
// count label, the browsing controls (column search, category labels) and
// the editing controls (add and drop rows, add a column) in one place, and
// the padlock.
namespace DSRecordsNib {
// The widgets the records pane's controller uses, each of the named type.
struct Outlets {
    QWidget *recordsView;
    QWidget *searchColumnsView;
    QLineEdit *recordColumnFilterField;
    QWidget *addDropRowsView;
    QPushButton *addRowsButton;
    QPushButton *dropRowsButton;
    QWidget *showCategoryLabelsView;
    QCheckBox *showCategoryLabelsButton;
    QWidget *addColumnView;
    QPushButton *addColumnButton;
    QPushButton *editTableButton;
    QLabel *addRowsInstructionText;
    QLabel *addColumnsInstructionText;
    DSRecordsTableView *recordsTable;
    QLabel *numberOfRecordsLabel;
};

// The widgets of "CreateDataColumnSheet", the Add Column sheet, that its
// controller uses.
struct CreateColumnSheetOutlets {
    QLineEdit *nameField;
    QComboBox *typeButton;
    QWidget *numericOptions;
    QComboBox *numericFormatButton;
    QWidget *durationOptions;
    QComboBox *durationStyleButton;
    QPushButton *saveButton;
    QPushButton *cancelButton;
};

// Registers both files.
void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
CreateColumnSheetOutlets bindCreateColumnSheet(const QObjectList &topLevelObjects);
}
