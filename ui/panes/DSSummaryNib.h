#pragma once

#include <QObjectList>

class DSSplitter;
class DSStatPictureView;
class DSStatsOutlineView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;

// The summary pane's interface file, "DSStatDocumentSummary": the column
// search and list beside the graphics pane (picture, option views, treat-as
// controls, confidence, covariate pane), and the model-building area under
// them.
namespace DSSummaryNib {
// The widgets the summary pane's controller uses, each of the named type.
struct Outlets {
    QWidget *summaryView;
    DSSplitter *summarySplitter;
    QLineEdit *columnFilterField;
    DSStatsOutlineView *statsTable;
    QLabel *numberOfColumnsLabel;
    DSStatPictureView *statPicture;
    // The option views under the picture (one shows at a time) with their
    // controls.
    QWidget *pieChartOptionsView;
    QCheckBox *showMissingButton;
    QWidget *continuousOptionsView;
    QComboBox *continuousDistributionButton;
    QSlider *histogramBinSizeSlider;
    QLabel *histogramBinSizeLabel;
    QWidget *timeOptionsView;
    QComboBox *timeResolutionButton;
    QWidget *survivalOptionsView;
    QLabel *censoringLabel;
    QPushButton *censoringConfigureButton;
    QWidget *repeatedMeasuresOptionsView;
    QCheckBox *repeatedMeasuresButton;
    // Beside and under the options.
    QToolButton *formattingOptionsButton;
    QSlider *confidenceSlider;
    QLabel *confidenceLabel;
    QWidget *treatAsCategoriesView;
    QCheckBox *treatAsCategoriesButton;
    QWidget *treatAsSurvivalTimesView;
    QCheckBox *treatAsSurvivalTimesButton;
    QWidget *treatAsButtonView;
    QComboBox *treatAsPopupButton;
    QWidget *covariatePane;
    // The model-building area, and the button that stands in its place
    // while the pictures are hidden.
    QWidget *buildModelView;
    QWidget *buildModelInstructions;
    QToolButton *buildModelLockButton;
    QLabel *buildModelNumber3Label;
    QPushButton *buildModelButton;
    QToolButton *buildModelHelpButton;
    QWidget *summaryGraphicsButtonView;
    QPushButton *summaryGraphicsButton;
};

void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
}
