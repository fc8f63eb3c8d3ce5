#pragma once

#include <QObjectList>

class DSCovariatePictureView;
class DSSplitter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QTreeView;
class QWidget;

// The covariate pane's interface file, "DSStatDocumentCovariate": the
// covariate search, outline and button bars beside the covariate picture
// (in a scroll area) with the option panels that share one place under it.
namespace DSCovariateNib {
// The widgets the covariate pane's controller uses, each of the named type.
struct Outlets {
    QWidget *covariateView;
    DSSplitter *covariateSplitter;
    QLineEdit *covariateFilterField;
    QTreeView *covariatesTable;
    QWidget *covariateSelectButtonsView;
    QToolButton *covariateDeselectButton;
    QCheckBox *covariateTreatAsCategoriesButton;
    QWidget *covariateCheckButtonsView;
    QToolButton *covariateCheckButton;
    QToolButton *covariateUncheckButton;
    QScrollArea *covariatePictureScroll;
    DSCovariatePictureView *covariatePicture;
    // The option panels that share one place under the picture, each with
    // its controls; the graph-type and paired-difference views hold buttons
    // tagged with the value each stands for (the "tag" property).
    QWidget *continuousDistributionOptionsView;
    QComboBox *continuousDistributionButton;
    QWidget *proportionBarsOptionsView;
    QComboBox *proportionBarTypeButton;
    QCheckBox *sortByLowerCiButton;
    QWidget *continuousCovariatesOptionsView;
    QWidget *continuousCovariatesButtonsView;
    QWidget *pairedDifferencesButtonsView;
    QWidget *covariateBarChartOptionsView;
    QComboBox *barChartTypeButton;
    QCheckBox *sortByPrevalenceButton;
    QWidget *timeColumnBarChartOptionsView;
    QComboBox *timeBarChartTypeButton;
    QCheckBox *timeSortByPrevalenceButton;
    QWidget *timeColumnCovariateOptionsView;
    QComboBox *timeCovariateBarChartTypeButton;
    QWidget *survivalCovariateOptionsView;
    QComboBox *survivalCovariateBarChartTypeButton;
    QWidget *survivalCurveOptionsView;
    QCheckBox *survivalShowConstantHazardLineButton;
    QWidget *survivalMultipleCurveOptionsView;
    QCheckBox *survivalShowConfidenceBandButton;
    QCheckBox *survivalShowMediansButton;
    // The partition button's view, which moves into the panel that offers
    // it.
    QWidget *covariatePartitionView;
    QToolButton *covariatePartitionButton;
};

void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
}
