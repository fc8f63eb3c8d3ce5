#pragma once

#include <QObjectList>

#include <array>

class DSPivotButtonTableView;
class DSPivotFunctionPopUpButton;
class DSSplitter;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// The pivot pane's interface file "DSStatDocumentPivot": the column search
// list with the function pop-ups beside the list of aggregations, and the
// input selectors over the grid with the collapsible list of pivots below.
namespace DSPivotNib {

// Registers the file with DSNib; once per process.
void registerNib();

// The widgets of the file its controller uses. The function pop-ups and
// the views holding them come in the order numeric, category, time, text.
struct Outlets
{
    QWidget *pivotView;
    DSSplitter *pivotSplitter;
    DSSplitter *aggregationSplitter;
    QLineEdit *columnSearchTextField;
    QTableView *columnSearchTable;
    std::array<QWidget *, 4> functionOptionsViews;
    std::array<DSPivotFunctionPopUpButton *, 4> functionButtons;
    QAbstractButton *pivotFunctionAddButton;
    DSPivotButtonTableView *pivotFunctionListTable;
    QAbstractButton *checkAllButton;
    QAbstractButton *uncheckAllButton;
    QAbstractButton *pivotFunctionDeleteButton;
    QAbstractButton *pivotFunctionFormatButton;
    QComboBox *pivotInputCountButton;
    QCheckBox *sortWithinCheckbox;
    QAbstractButton *pivotsRevealButton;
    QWidget *pivotInputSelectView;
    QLabel *pivotInstructionArrow;
    QLabel *pivotInstructionText;
    DSSplitter *pivotsSplitter;
    QTableView *pivotTable;
    QLabel *pivotRowCountLabel;
    QAbstractButton *exportButton;
    QWidget *pivotsPane;
    DSPivotButtonTableView *pivotListTable;
    QAbstractButton *newPivotButton;
    QAbstractButton *pivotDeleteButton;
};

// The file's widgets among the objects it built; a widget missing is fatal.
Outlets bind(const QObjectList &topLevelObjects);


} // namespace DSPivotNib
