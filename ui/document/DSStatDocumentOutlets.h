#pragma once

#include <array>

class DSStatDocumentPaneView;
class DSTableOutlineView;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSplitter;
class QToolBar;
class QWidget;

// The fixed parts of the document window's interface file "DSStatDocument"
// (DSStatDocumentNib), each of the named type. The pane
// placeholders are not among them: an installed pane replaces its
// placeholder under the same name, so they are found by name.
struct DSStatDocumentOutlets {
    QMainWindow *window;                  // "document_window"
    // In their fixed order: a toolbar's number is its place + 1.
    std::array<QToolBar *, 3> toolbars;   // "summary_toolbar", "summary_toolbar_no_model", "model_toolbar"
    DSTableOutlineView *sidebar;          // "tables_table"
    // The filter pane over the stat pane.
    QSplitter *filtersSplitter;           // "filters_splitter"
    DSStatDocumentPaneView *filtersPane;  // "filters_pane"
    QWidget *filtersContent;              // "filters_content": all the pane shows; hidden while it is shut
    QWidget *filtersView;                 // "filters_view": the slots sit in it
    QAbstractButton *filterSetButton;     // "filter_set_button"
    QAbstractButton *filterAddButton;     // "filter_add_button"
    QAbstractButton *filterZoomButton;    // "filter_zoom_button"
    QWidget *statView;                    // "stat_view": the filter pane and the stat pane
    DSStatDocumentPaneView *statPane;     // "stat_pane"
    QWidget *modelPane;                   // "model_pane"
    QLabel *importDataMessage;            // "import_data_message"
    // The File menu's open panels' accessories, hidden until a panel
    // borrows one.
    QWidget *generalImportAccessory;      // "general_import_accessory"
    QLabel *generalImportInstructions;    // "general_import_accessory_instructions"
    std::array<QLabel *, 4> generalImportFeatures; // "general_import_accessory_feature1" ... 4
    QWidget *csvImportAccessory;          // "csv_import_accessory"
    QWidget *spreadsheetImportAccessory;  // "spreadsheet_import_accessory"
    QWidget *delimitedTextImportAccessory; // "delimited_text_import_accessory"
    // The delimiter choices: radio buttons whose "tag" is the
    // delimiter's character code, -1 for the typed one.
    QWidget *delimitedTextImportMatrix;   // "delimited_text_import_matrix"
    QLineEdit *delimitedTextImportField;  // "delimited_text_import_field"
};
