#pragma once

#include <QObjectList>

class DSCoefficientPictureView;
class DSPopUpButton;
class DSResidualPictureView;
class DSResultsTableView;
class DSSplitter;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QToolButton;
class QWidget;

// The model pane's interface file, "DSStatDocumentModel": the outcomes
// (their outline's place, the model and role options, the residual picture
// with its options) beside the explanatory variables (their outline's
// place, the variance and fixed-effects options, the coefficient picture
// with the hypothesis controls), over the predictions table.
namespace DSModelNib {
// The widgets the model pane's controller uses, each of the named type.
struct Outlets {
    QWidget *modelView;
    DSSplitter *modelSplitter;
    // The outcome side: the outline's place, the model options (a radio
    // matrix is the group of its cells, each cell's id its tag) and the
    // roles of other columns.
    QWidget *outcomeOutlineContainer;
    QWidget *cardinalModelOptionsView;
    QWidget *cardinalNontimeModelOptionsView;
    DSPopUpButton *cardinalNontimeModelButton;
    QWidget *cardinalTimeModelOptionsView;
    DSPopUpButton *cardinalTimeModelButton;
    QWidget *binaryModelOptionsView;
    QButtonGroup *binaryModelMatrix;
    QWidget *categoryModelOptionsView;
    QButtonGroup *categoryModelMatrix;
    QWidget *weightOptionsView;
    QCheckBox *weightByCheckbox;
    DSPopUpButton *weightByButton;
    QWidget *exposureOptionsView;
    DSPopUpButton *exposureButton;
    QWidget *censoringOptionsView;
    QPushButton *coxModelConfigureButton;
    // The residual picture and its options.
    DSResidualPictureView *residualScatterplot;
    QWidget *residualGraphLinearOptionsView;
    QPushButton *residualGraphLinearScatterplotButton;
    QPushButton *residualGraphLinearDistributionButton;
    QWidget *residualGraphBinaryOptionsView;
    QPushButton *residualGraphBinaryResidualsButton;
    QPushButton *residualGraphBinaryRocCurveButton;
    QPushButton *residualGraphBinaryTestFitButton;
    QWidget *residualGraphResidualOptionsView;
    QWidget *residualScatterplotOptionsView;
    DSPopUpButton *plotAgainstColumnButton;
    QPushButton *addToModelButton;
    QWidget *residualGraphRocCurveOptionsView;
    // The explanatory side and the coefficient picture.
    QWidget *explanatoryOutlineContainer;
    QWidget *explanatoryOptionsView;
    QCheckBox *robustCheckbox;
    QCheckBox *clusteredCheckbox;
    QCheckBox *fixedEffectsCheckbox;
    DSPopUpButton *fixedEffectsButton;
    QWidget *oddsRatioOptionsView;
    DSPopUpButton *oddsRatioButton;
    DSCoefficientPictureView *hypothesisTester;
    QWidget *hypothesisTesterOptionsView;
    QWidget *scalarNullHypothesisView;
    QButtonGroup *scalarNullHypothesisMatrix;
    QWidget *vectorNullHypothesisView;
    DSPopUpButton *vectorNullHypothesisButton;
    // The predictions table under the model view.
    DSSplitter *resultsSplitter;
    QWidget *resultsPane;
    DSResultsTableView *resultsTable;
    QToolButton *predictionAddButton;
    QToolButton *predictionDeleteButton;
    QPushButton *resultsDrawerButton;
};

void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
}
