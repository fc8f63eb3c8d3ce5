/*
 * Builds the summary pane's widgets in code and later finds them again by object name.
 * registerNib() files buildSummaryPane() under the pane's nib name; that function assembles the
 * column list, the graphics pane and the model-building bar from small helpers and returns the
 * root widget. bind() then takes the built objects and looks up each outlet by name and class. The
 * name strings are the link between the two halves, so a control renamed or given another class in
 * a builder needs the same change in bind().
 */
#include "ui/panes/DSSummaryNib.h"

#include "ui/DSNib.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_views.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/pictures/DSStatPictureView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A row of controls with the free space after them.
QWidget *row(const QString &name, std::initializer_list<QWidget *> controls)
{
    return group(name, controls, true);
}

QLabel *label(const QString &name, const QString &text = {})
{
    return named(new QLabel(text), name);
}

QSlider *slider(const QString &name, int minimum, int maximum)
{
    auto *control = named(new QSlider(Qt::Horizontal), name);
    // Setting the range also pulls the value into it. A new slider stands at 0, so the bin size
    // slider (-5 to 5) starts in the middle, while the confidence slider (50 to 99) starts at 50.
    control->setRange(minimum, maximum);
    // Wide enough to drag however narrow the pane.
    control->setMinimumWidth(60);
    control->setMaximumWidth(140);
    return control;
}

// The time units the resolution pop-up offers, by tag (a row of the unit
// scale), with the three group markers -5, -9 and -14 as separators.
QComboBox *timeResolutionButton()
{
    // Read the choice by tag, not by position: the separators take up places and the tags have
    // gaps. Hour is the seventh entry but has tag 5, and Year, Decade and Century have 14, 17 and
    // 20. A separator's tag is the negative of the unit after it, as -5 before Hour, while -1 is a
    // real choice, Automatic.
    return popUpButton(QStringLiteral("time_resolution_button"),
                 {{"Automatic", -1},        {"Minute", 1},      {"5 Minutes", 2},  {"15 Minutes", 3},
                  {"30 Minutes", 4},        {"———", -5},        {"Hour", 5},       {"2 Hours", 6},
                  {"4 Hours", 7},           {"12 Hours", 8},    {"———", -9},       {"Day", 9},
                  {"Week", 10},             {"Month", 11},      {"Quarter", 12},   {"6 Months", 13},
                  {"———", -14},             {"Year", 14},       {"Decade", 17},    {"Century", 20}});
}

// Views that share one place: the pane shows one of them at a time.
QWidget *onePlace(std::initializer_list<QWidget *> views)
{
    // Nothing is hidden here: the views are stacked in a column, and the place is shared only once
    // the others are hidden, because a box layout gives hidden widgets no room. Showing two at
    // once puts one below the other.
    auto *place = new QWidget;
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *view : views)
        layout->addWidget(view);
    return place;
}

// The five option views under the picture.
QWidget *optionViews()
{
    // Each row has a name of its own besides its controls, so bind() can hand out the row to show
    // or hide as a unit. The plain captions have no name and simply follow their row. In the
    // distribution pop-up Normal comes first but has tag 1, and Uniform has 0.
    return onePlace(
        {row(QStringLiteral("pie_chart_options_view"),
             {named(new QCheckBox(QStringLiteral("Show missing values")), QStringLiteral("show_missing_button"))}),
         row(QStringLiteral("continuous_options_view"),
             {new QLabel(QStringLiteral("Distribution:")),
              popUpButton(QStringLiteral("continuous_distribution_button"), {{"Normal", 1}, {"Uniform", 0}}),
              new QLabel(QStringLiteral("Bin size:")), slider(QStringLiteral("histogram_bin_size_slider"), -5, 5),
              label(QStringLiteral("histogram_bin_size_label"))}),
         row(QStringLiteral("time_options_view"), {new QLabel(QStringLiteral("Resolution:")), timeResolutionButton()}),
         row(QStringLiteral("survival_options_view"),
             {label(QStringLiteral("censoring_label")),
              named(new QPushButton(QStringLiteral("Configure…")), QStringLiteral("censoring_configure_button"))}),
         row(QStringLiteral("repeated_measures_options_view"),
             {named(new QCheckBox(QStringLiteral("Repeated measures")), QStringLiteral("repeated_measures_button"))})});
}

// The three treat-as controls.
QWidget *treatAsViews()
{
    // The first two rows offer a single yes-or-no choice, the third a choice of four. Here tags
    // and positions agree, from Categories at 0 to Survival times at 3, so a new entry put in the
    // middle would break that match.
    return onePlace(
        {row(QStringLiteral("treat_as_categories_view"),
             {named(new QCheckBox(QStringLiteral("Treat as categories")), QStringLiteral("treat_as_categories_button"))}),
         row(QStringLiteral("treat_as_survival_times_view"),
             {named(new QCheckBox(QStringLiteral("Treat as survival times")),
                    QStringLiteral("treat_as_survival_times_button"))}),
         row(QStringLiteral("treat_as_button_view"),
             {new QLabel(QStringLiteral("Treat as:")),
              popUpButton(QStringLiteral("treat_as_popup_button"),
                    {{"Categories", 0}, {"Values", 1}, {"Row counts", 2}, {"Survival times", 3}})})});
}

QWidget *graphicsPane()
{
    auto *pane = named(new DSStatPicturePaneView, QStringLiteral("summary_graphics_pane"));
    auto *layout = new QVBoxLayout(pane);
    auto *picture = named(new DSStatPictureView, QStringLiteral("stat_picture"));
    // Small enough that the summary fits a window of 800 × 500 points.
    picture->setMinimumSize(240, 110);
    // Stretch 2 here against 1 for the covariate pane below: of 300 points of height to share, the
    // picture gets about 200 and the covariates 100, as far as minimum sizes allow. The two
    // control rows between them have no stretch and keep their own height.
    layout->addWidget(picture, 2);
    // The picture's controls stand in two rows, the column's treat-as beside
    // the confidence: in one row they alone would keep the window wider than
    // 800 points with the sidebar and the column list beside them.
    auto *options = new QHBoxLayout;
    // The stretch gives the option views the spare width, so the Format button stays at the right
    // edge whichever of them is shown.
    options->addWidget(optionViews(), 1);
    auto *formatting = named(new QToolButton, QStringLiteral("formatting_options_button"));
    formatting->setText(QStringLiteral("Format…"));
    options->addWidget(formatting);
    layout->addLayout(options);
    auto *confidence = new QHBoxLayout;
    confidence->addWidget(row(QStringLiteral("confidence_view"),
                              {new QLabel(QStringLiteral("Confidence:")),
                               slider(QStringLiteral("confidence_slider"), 50, 99),
                               label(QStringLiteral("confidence_label"))}),
                          1);
    confidence->addWidget(treatAsViews());
    layout->addLayout(confidence);
    // Built with just an empty layout, ready for widgets to be added. While visible it takes its
    // share of the height even when empty.
    auto *covariates = named(new QWidget, QStringLiteral("covariate_pane"));
    covariates->setLayout(new QVBoxLayout);
    covariates->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(covariates, 1);
    return pane;
}

QWidget *columnList()
{
    // This side has no object name, so it cannot be looked up as an outlet; it is reached as the
    // first widget of the splitter.
    auto *side = new DSStatPreviewPaneView;
    auto *layout = new QVBoxLayout(side);
    auto *search = named(new QLineEdit, QStringLiteral("column_filter_field"));
    search->setPlaceholderText(QStringLiteral("Search columns"));
    // Reads back the placeholder, so it has to follow the call that sets it.
    search->setAccessibleName(search->placeholderText());
    search->setClearButtonEnabled(true);
    layout->addWidget(search);
    // The outline is made without a model, so until one is set its outlineDelegate() is null and
    // its Delete command does nothing.
    auto *outline = named(new DSStatsOutlineView, QStringLiteral("stats_table"));
    outline->setAccessibleName(QStringLiteral("Columns"));
    layout->addWidget(outline, 1);
    layout->addWidget(label(QStringLiteral("number_of_columns_label")));
    return side;
}

// The model-building area: the instructions (with the bottom line in their
// place while the padlock is shut), the padlock and the build button; the
// graphics button takes its place while the graphics pane is hidden.
QWidget *buildModelView()
{
    auto *view = named(new QWidget, QStringLiteral("build_model_view"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(6, 0, 6, 6);
    auto *instructions = row(QStringLiteral("build_model_instructions"),
                             {new QLabel(QStringLiteral("1. Choose the outcome.  2. Tick the explanatory columns."))});
    // Takes the spare width, which keeps the padlock and the build button together at the right.
    layout->addWidget(instructions, 1);
    auto *padlock = named(new QToolButton, QStringLiteral("build_model_lock_button"));
    padlock->setCheckable(true);
    padlock->setText(QStringLiteral("🔒"));
    padlock->setAccessibleName(QStringLiteral("Build Model lock"));
    layout->addWidget(padlock);
    // The third step is the button itself: its number stands beside it.
    layout->addWidget(label(QStringLiteral("build_model_number_3_label"), QStringLiteral("3.")));
    // The number and the button are separate outlets: hiding the button leaves its "3." standing
    // unless that label is hidden too.
    layout->addWidget(named(new QPushButton(QStringLiteral("Build Model")), QStringLiteral("build_model_button")));
    auto *help = named(new QToolButton, QStringLiteral("build_model_help_button"));
    help->setText(QStringLiteral("?"));
    help->setAccessibleName(QStringLiteral("Help on building a model"));
    // No help book ships with the application, so there is no topic for
    // the button to open: it stays hidden rather than do nothing.
    help->setVisible(false);
    // A widget hidden explicitly stays hidden when its parent is shown. The button is still part
    // of the tree, so bind() can look it up like the others.
    layout->addWidget(help);
    return view;
}

// The argument is not used, and the pane is returned without a parent, so the receiver has to give
// it one or delete it. Only the root is in the list; the other widgets are its descendants.
QObjectList buildSummaryPane(QObject *)
{
    auto *pane = named(new QWidget, QStringLiteral("summary_view"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pane's split-view rules decide which side absorbs a resize and
    // which collapses.
    auto *splitter = named(new DSSplitter(Qt::Horizontal), QStringLiteral("summary_splitter"));
    // The order matters: the first widget is the left side, and the sizes set below are given in
    // the same order, 300 for the list and 600 for the graphics.
    splitter->addWidget(columnList());
    splitter->addWidget(graphicsPane());
    // The list starts wide enough for its names and small pictures, the
    // pictures wide enough to take what the window gives beyond that.
    splitter->setSizes({300, 600});
    layout->addWidget(splitter, 1);
    layout->addWidget(buildModelView());
    // This row and the model-building bar are both in the layout from the start; whichever is
    // hidden leaves no gap, which is how one can stand in for the other.
    layout->addWidget(row(QStringLiteral("summary_graphics_button_view"),
                          {named(new QPushButton(QStringLiteral("Show Graphics")),
                                 QStringLiteral("summary_graphics_button"))}));
    return {pane};
}

} // namespace

void DSSummaryNib::registerNib()
{
    // Hands over the function, not a finished pane. It has to run before the pane is asked for
    // under this name.
    DSNib::registerNib(QStringLiteral("DSStatDocumentSummary"), buildSummaryPane);
}

DSSummaryNib::Outlets DSSummaryNib::bind(const QObjectList &objects)
{
    // Designated initialisers must follow the order in which Outlets declares its members, so a
    // new outlet goes at the same place in both. The compiler checks the member names and types
    // but not the strings: a misspelt object name still builds. Rows made by row() are bound as
    // plain QWidget, controls as the class their builder created.
    return {
        .summaryView = ds_bind_outlet<QWidget>(objects, "summary_view"),
        .summarySplitter = ds_bind_outlet<DSSplitter>(objects, "summary_splitter"),
        .columnFilterField = ds_bind_outlet<QLineEdit>(objects, "column_filter_field"),
        .statsTable = ds_bind_outlet<DSStatsOutlineView>(objects, "stats_table"),
        .numberOfColumnsLabel = ds_bind_outlet<QLabel>(objects, "number_of_columns_label"),
        .statPicture = ds_bind_outlet<DSStatPictureView>(objects, "stat_picture"),
        .pieChartOptionsView = ds_bind_outlet<QWidget>(objects, "pie_chart_options_view"),
        .showMissingButton = ds_bind_outlet<QCheckBox>(objects, "show_missing_button"),
        .continuousOptionsView = ds_bind_outlet<QWidget>(objects, "continuous_options_view"),
        .continuousDistributionButton = ds_bind_outlet<QComboBox>(objects, "continuous_distribution_button"),
        .histogramBinSizeSlider = ds_bind_outlet<QSlider>(objects, "histogram_bin_size_slider"),
        .histogramBinSizeLabel = ds_bind_outlet<QLabel>(objects, "histogram_bin_size_label"),
        .timeOptionsView = ds_bind_outlet<QWidget>(objects, "time_options_view"),
        .timeResolutionButton = ds_bind_outlet<QComboBox>(objects, "time_resolution_button"),
        .survivalOptionsView = ds_bind_outlet<QWidget>(objects, "survival_options_view"),
        .censoringLabel = ds_bind_outlet<QLabel>(objects, "censoring_label"),
        .censoringConfigureButton = ds_bind_outlet<QPushButton>(objects, "censoring_configure_button"),
        .repeatedMeasuresOptionsView = ds_bind_outlet<QWidget>(objects, "repeated_measures_options_view"),
        .repeatedMeasuresButton = ds_bind_outlet<QCheckBox>(objects, "repeated_measures_button"),
        .formattingOptionsButton = ds_bind_outlet<QToolButton>(objects, "formatting_options_button"),
        .confidenceSlider = ds_bind_outlet<QSlider>(objects, "confidence_slider"),
        .confidenceLabel = ds_bind_outlet<QLabel>(objects, "confidence_label"),
        .treatAsCategoriesView = ds_bind_outlet<QWidget>(objects, "treat_as_categories_view"),
        .treatAsCategoriesButton = ds_bind_outlet<QCheckBox>(objects, "treat_as_categories_button"),
        .treatAsSurvivalTimesView = ds_bind_outlet<QWidget>(objects, "treat_as_survival_times_view"),
        .treatAsSurvivalTimesButton = ds_bind_outlet<QCheckBox>(objects, "treat_as_survival_times_button"),
        .treatAsButtonView = ds_bind_outlet<QWidget>(objects, "treat_as_button_view"),
        .treatAsPopupButton = ds_bind_outlet<QComboBox>(objects, "treat_as_popup_button"),
        .covariatePane = ds_bind_outlet<QWidget>(objects, "covariate_pane"),
        .buildModelView = ds_bind_outlet<QWidget>(objects, "build_model_view"),
        .buildModelInstructions = ds_bind_outlet<QWidget>(objects, "build_model_instructions"),
        .buildModelLockButton = ds_bind_outlet<QToolButton>(objects, "build_model_lock_button"),
        .buildModelNumber3Label = ds_bind_outlet<QLabel>(objects, "build_model_number_3_label"),
        .buildModelButton = ds_bind_outlet<QPushButton>(objects, "build_model_button"),
        .buildModelHelpButton = ds_bind_outlet<QToolButton>(objects, "build_model_help_button"),
        .summaryGraphicsButtonView = ds_bind_outlet<QWidget>(objects, "summary_graphics_button_view"),
        .summaryGraphicsButton = ds_bind_outlet<QPushButton>(objects, "summary_graphics_button"),
    };
}
