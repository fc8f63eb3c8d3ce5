/*
 * Builds the widget tree of the model pane in code and hands its controls out by name. The builder
 * registered under the nib's name puts the outcome side, the explanatory side and the results pane
 * together from small helper functions and returns the root view. bind then looks up each outlet
 * by object name and type in the objects it is given, so a name or class changed in a helper has
 * to be changed in bind as well. No signals are connected here, and choices that depend on the
 * document's columns are left empty.
 */
#include "ui/panes/DSModelNib.h"

#include "regression/DSModelKindRegistry.h"
#include "ui/DSNib.h"
#include "ui/DSPopUpButton.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_views.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSResidualPictureView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Titles in UTF-8 and the tags their controls carry.
using TaggedTitles = QList<std::pair<const char *, int>>;

// A pop-up whose items carry the tags.
DSPopUpButton *popUp(const QString &name, const TaggedTitles &items = {})
{
    // Called without items, it gives an empty pop-up: the weight, exposure, plot-against and
    // fixed-effects buttons start that way and need their items added later.
    auto *button = named(new DSPopUpButton, name);
    for (const auto &[title, tag] : items)
        button->addItemWithTag(QString::fromUtf8(title), tag);
    return button;
}

// The model kinds a list offers, tagged with their stored numbers.
TaggedTitles modelKinds(DSOutcomeKind list)
{
    TaggedTitles items;
    // The registry is read while the pane is built, so a kind registered afterwards is not offered
    // in it. Only the pointer to the title is kept, and the text has to live until the control has
    // copied it into a QString.
    for (const DSModelKindInfo *kind : DSModelKindRegistry::shared().kindsOfferedFor(list))
        items.append({kind->title, int(kind->code)});
    return items;
}

// A row of radio cells; each cell's id in the group is its tag. A cell
// titled with symbols gets the words a screen reader says for it.
QWidget *radioMatrix(const QString &name, const TaggedTitles &cells)
{
    // Compared with the whole title of a cell. Cells with other titles, such as the model kinds,
    // get no separate accessible name, and a new symbol title needs its own entry here.
    static const std::pair<const char *, const char *> spoken[] = {
        {"= 0", "Equal to zero"}, {"≥ 0", "At least zero"}, {"≤ 0", "At most zero"}};
    auto *matrix = named(new QWidget, name);
    auto *layout = new QHBoxLayout(matrix);
    layout->setContentsMargins(0, 0, 0, 0);
    // The group is not a widget, so it is made a child of the matrix to be destroyed with it. The
    // matrix already has the plain name; the suffix tells the two apart, and bind asks for the
    // suffixed one, such as "binary_model_matrix_group". A QButtonGroup is exclusive by default,
    // so checking one cell unchecks the others.
    auto *group = named(new QButtonGroup(matrix), name + QStringLiteral("_group"));
    for (const auto &[title, tag] : cells) {
        auto *cell = new QRadioButton(QString::fromUtf8(title));
        for (const auto &[symbols, words] : spoken)
            if (cell->text() == QString::fromUtf8(symbols))
                cell->setAccessibleName(QString::fromUtf8(words));
        // Gives each cell a name of its own within the pane: the "≥ 0" cell of the scalar
        // hypothesis becomes "scalar_null_hypothesis_matrix_1".
        cell->setObjectName(name + QStringLiteral("_") + QString::number(tag));
        group->addButton(cell, tag);
        layout->addWidget(cell);
    }
    // Takes up the spare width, so the cells stay together at the start of the row instead of
    // spreading out.
    layout->addStretch(1);
    return matrix;
}

QWidget *row(const QString &name, std::initializer_list<QWidget *> controls)
{
    return group(name, controls, true);
}

QCheckBox *checkBox(const QString &name, const QString &title)
{
    return named(new QCheckBox(title), name);
}

// A button that stays down when pressed. QPushButton has no tag of its own, so the number is kept
// as the dynamic property "tag". The return type is the base class, but the object is a
// QPushButton, which is what bind asks for.
QAbstractButton *toggleButton(const QString &name, const QString &title, int tag = 0)
{
    auto *button = named(new QPushButton(title), name);
    button->setCheckable(true);
    button->setProperty("tag", tag);
    return button;
}

// Views that share one place: the pane shows one of them at a time.
QWidget *onePlace(const QString &name, std::initializer_list<QWidget *> views)
{
    // No view is hidden here, so all of them show until some are switched off. A hidden widget
    // takes no room in a QVBoxLayout, so the place then closes up around the one left.
    auto *place = named(new QWidget, name);
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *view : views)
        layout->addWidget(view);
    return place;
}

// The place an outline of the pane goes; its controller puts the outline
// view in the container's layout.
QWidget *outlinePlace(const QString &name)
{
    auto *place = named(new QWidget, name);
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout is still empty and would ask for no height; the minimum keeps room for the
    // outline when the options below it need space.
    place->setMinimumHeight(60);
    return place;
}

// The model controls of the active outcome: one of the numeric (time or
// not), binary and categorical models, each offering the registered kinds.
QWidget *modelOptions()
{
    // One place inside another: the outer one chooses between numeric, binary and categorical
    // models, the inner one between outcomes that are a time and those that are not. A numeric
    // pop-up therefore shows only if both its own row and the cardinal view around it are visible.
    auto *cardinal = onePlace(
        QStringLiteral("cardinal_model_options_view"),
        {row(QStringLiteral("cardinal_nontime_model_options_view"),
             {new QLabel(QStringLiteral("Model:")),
              popUp(QStringLiteral("cardinal_nontime_model_button"), modelKinds(DSOutcomeKind::CardinalNonTime))}),
         row(QStringLiteral("cardinal_time_model_options_view"),
             {new QLabel(QStringLiteral("Model:")),
              popUp(QStringLiteral("cardinal_time_model_button"), modelKinds(DSOutcomeKind::CardinalTime))})});
    // Binary and categorical outcomes get radio cells instead of a pop-up, so their kinds are all
    // in sight at once. Their outlets are the button groups, not these matrix widgets.
    auto *binary = row(QStringLiteral("binary_model_options_view"),
                       {new QLabel(QStringLiteral("Model:")),
                        radioMatrix(QStringLiteral("binary_model_matrix"), modelKinds(DSOutcomeKind::Binary))});
    auto *category = row(QStringLiteral("category_model_options_view"),
                         {new QLabel(QStringLiteral("Model:")),
                          radioMatrix(QStringLiteral("category_model_matrix"), modelKinds(DSOutcomeKind::Category))});
    return onePlace(QStringLiteral("model_options_place"), {cardinal, binary, category});
}

// The roles of other columns for the active outcome: weights, exposure or
// the proportional-hazards options.
QWidget *roleOptions()
{
    // Whether weights are used and which column holds them are two controls: the check box can be
    // cleared without losing the choice in the pop-up.
    auto *weights = row(QStringLiteral("weight_options_view"),
                        {checkBox(QStringLiteral("weight_by_checkbox"), QStringLiteral("Weight by:")),
                         popUp(QStringLiteral("weight_by_button"))});
    auto *exposure = row(QStringLiteral("exposure_options_view"),
                         {new QLabel(QStringLiteral("Exposure:")), popUp(QStringLiteral("exposure_button"))});
    // Checkable like the other toggles, so the button itself can show whether the options it
    // stands for are open or in use.
    auto *censoring = row(QStringLiteral("censoring_options_view"),
                          {toggleButton(QStringLiteral("cox_model_configure_button"),
                                        QStringLiteral("Censoring, Strata and Causes…"))});
    return onePlace(QStringLiteral("role_options_place"), {weights, exposure, censoring});
}

// The residual picture's options: plot against a column (and add it to
// the model), or the kind of picture of a binary outcome.
QWidget *residualOptions()
{
    // Both buttons keep the default tag 0, so they can be told apart only by name or pointer,
    // unlike the binary ones below, which carry 1, 12 and 13.
    auto *linear = row(QStringLiteral("residual_graph_linear_options_view"),
                       {toggleButton(QStringLiteral("residual_graph_linear_scatterplot_button"), QStringLiteral("Scatterplot")),
                        toggleButton(QStringLiteral("residual_graph_linear_distribution_button"),
                                     QStringLiteral("Distribution"))});
    auto *binary = row(QStringLiteral("residual_graph_binary_options_view"),
                       {toggleButton(QStringLiteral("residual_graph_binary_residuals_button"), QStringLiteral("Residuals"), 1),
                        toggleButton(QStringLiteral("residual_graph_binary_roc_curve_button"), QStringLiteral("ROC Curve"), 12),
                        toggleButton(QStringLiteral("residual_graph_binary_test_fit_button"), QStringLiteral("Fit Test"), 13)});
    // A row within a row: the inner one holds all the controls, and both have outlets, so the
    // scatterplot controls can be hidden while the outer view stays.
    auto *residual = row(QStringLiteral("residual_graph_residual_options_view"),
                         {row(QStringLiteral("residual_scatterplot_options_view"),
                              {new QLabel(QStringLiteral("Plot against:")), popUp(QStringLiteral("plot_against_column_button")),
                               named(new QPushButton(QStringLiteral("Add to Model")),
                                     QStringLiteral("add_to_model_button"))})});
    // Holds no control, only a caption for the axes of the curve, shown in the same place as the
    // scatterplot options.
    auto *roc = row(QStringLiteral("residual_graph_roc_curve_options_view"),
                    {named(new QLabel(QStringLiteral("Sensitivity against 1 − specificity")),
                           QStringLiteral("roc_curve_label"))});
    // Two places, one above the other: the upper has the buttons that choose the picture, for
    // linear or binary outcomes, and the lower has what belongs to the chosen picture. They change
    // independently, as a binary outcome can go with either view of the lower place.
    auto *kinds = onePlace(QStringLiteral("residual_kind_place"), {linear, binary});
    auto *options = onePlace(QStringLiteral("residual_options_place"), {residual, roc});
    // Left without a name, as it only stacks the two places; what shows is decided on the named
    // views inside it.
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(kinds);
    layout->addWidget(options);
    return view;
}

// Stacks the outcome outline with its model and role options over the residual picture with its
// own options, with a divider between them. The result still needs the DSOutcomePaneView that
// buildModelPane puts around it.
QWidget *outcomeSide()
{
    auto *table = new DSOutcomeTablePaneView;
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(4, 4, 4, 0);
    // The outline alone has a stretch factor, so extra height goes to it and the option rows below
    // keep the height they need. The picture further down is given its factor for the same reason.
    tableLayout->addWidget(outlinePlace(QStringLiteral("outcome_outline_container")), 1);
    tableLayout->addWidget(modelOptions());
    tableLayout->addWidget(roleOptions());
    auto *scatter = new DSOutcomeScatterplotPaneView;
    auto *scatterLayout = new QVBoxLayout(scatter);
    scatterLayout->setContentsMargins(4, 0, 4, 4);
    auto *picture = named(new DSResidualPictureView, QStringLiteral("residual_scatterplot"));
    // Keeps the picture legible when the divider is dragged; the layout passes the minimum on to
    // the pane around it.
    picture->setMinimumSize(200, 140);
    scatterLayout->addWidget(picture, 1);
    scatterLayout->addWidget(residualOptions());
    auto *split = named(new DSSplitter(Qt::Vertical), QStringLiteral("outcome_splitter"));
    split->addWidget(table);
    split->addWidget(scatter);
    // Weights rather than fixed heights: QSplitter shares out the height it really has in this
    // ratio, so about 1040 would start as 440 and 600.
    split->setSizes({220, 300});
    return split;
}

// Mirrors the outcome side, with the explanatory outline and its options over the coefficient
// picture and the null hypothesis controls. Unlike outcomeSide, it returns its splitter already
// wrapped in the side's own pane view.
QWidget *explanatorySide()
{
    auto *table = new DSExplanatoryTablePaneView;
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(4, 4, 4, 0);
    tableLayout->addWidget(outlinePlace(QStringLiteral("explanatory_outline_container")), 1);
    // Made ahead of the rows because it is placed deep inside them, in a view of its own that can
    // be hidden without touching the fixed effects beside it. Tag 0 stands for coefficients, 1 for
    // odds ratios.
    auto *oddsRatio = popUp(QStringLiteral("odds_ratio_button"), {{"Coefficients", 0}, {"Odds Ratios", 1}});
    // Two rows, so the side stays narrow enough for a small screen.
    auto *options = named(new QWidget, QStringLiteral("explanatory_options_view"));
    auto *optionRows = new QVBoxLayout(options);
    optionRows->setContentsMargins(0, 0, 0, 0);
    optionRows->setSpacing(2);
    // The errors row and the effects row are stacked in one named view, so hiding that view hides
    // both.
    optionRows->addWidget(row(QStringLiteral("explanatory_errors_options_view"),
                              {checkBox(QStringLiteral("robust_checkbox"), QStringLiteral("Robust standard errors")),
                               checkBox(QStringLiteral("clustered_checkbox"), QStringLiteral("Clustered"))}));
    optionRows->addWidget(
        row(QStringLiteral("explanatory_effects_options_view"),
            {checkBox(QStringLiteral("fixed_effects_checkbox"), QStringLiteral("Fixed effects:")),
             popUp(QStringLiteral("fixed_effects_button")),
             row(QStringLiteral("odds_ratio_options_view"), {new QLabel(QStringLiteral("Show:")), oddsRatio})}));
    tableLayout->addWidget(options);
    auto *hypothesis = new DSExplanatoryHypothesisPaneView;
    auto *hypothesisLayout = new QVBoxLayout(hypothesis);
    hypothesisLayout->setContentsMargins(4, 0, 4, 4);
    auto *picture = named(new DSCoefficientPictureView, QStringLiteral("hypothesis_tester"));
    picture->setMinimumSize(200, 140);
    hypothesisLayout->addWidget(picture, 1);
    // One place for two kinds of test: the radio cells are for a single coefficient, the pop-up
    // for several tested together. The pop-up's tags begin at 2, so none of them is also a tag of
    // a radio cell.
    hypothesisLayout->addWidget(onePlace(
        QStringLiteral("hypothesis_tester_options_view"),
        {row(QStringLiteral("scalar_null_hypothesis_view"),
             {new QLabel(QStringLiteral("Null hypothesis:")),
              radioMatrix(QStringLiteral("scalar_null_hypothesis_matrix"), {{"= 0", 0}, {"≥ 0", 1}, {"≤ 0", -1}})}),
         row(QStringLiteral("vector_null_hypothesis_view"),
             {new QLabel(QStringLiteral("Joint null hypothesis:")),
              popUp(QStringLiteral("vector_null_hypothesis_button"),
                    {{"All are zero", 2}, {"All are equal", 3}, {"Sum is zero", 4}, {"Sum is one", 5}})})}));
    // Has a name but no outlet in bind, like the outcome side's splitter; code that needs it has
    // to look it up by name.
    auto *split = named(new DSSplitter(Qt::Vertical), QStringLiteral("explanatory_splitter"));
    split->addWidget(table);
    split->addWidget(hypothesis);
    split->setSizes({260, 260});
    auto *side = new DSExplanatoryPaneView;
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    return side;
}

// Stacks the predictions table over the buttons that add and delete predictions. The table has the
// stretch factor, so the button row keeps its height as the pane grows.
QWidget *resultsPane()
{
    auto *pane = named(new DSResultPaneView, QStringLiteral("results_pane"));
    // The pane opens to any height its divider gives it, however low.
    pane->setMinimumHeight(1);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *table = named(new DSResultsTableView, QStringLiteral("results_table"));
    table->setAccessibleName(QStringLiteral("Predictions"));
    // The last column takes up whatever width the others leave, so no empty strip shows at the
    // right of the table.
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    auto *deleteButton = named(new QToolButton, QStringLiteral("prediction_delete_button"));
    // This is the minus sign, not a hyphen. A lone symbol tells a screen reader user little, so
    // both buttons get spoken names.
    deleteButton->setText(QStringLiteral("−"));
    deleteButton->setAccessibleName(QStringLiteral("Delete Prediction"));
    auto *addButton = named(new QToolButton, QStringLiteral("prediction_add_button"));
    addButton->setText(QStringLiteral("+"));
    addButton->setAccessibleName(QStringLiteral("Add Prediction"));
    // The order in this list decides the order on screen: add comes first although delete was made
    // first.
    layout->addWidget(row(QStringLiteral("results_buttons"), {addButton, deleteButton}));
    return pane;
}

// Puts the parts together from the inside out: the two sides in a horizontal splitter, that
// splitter and the Predict place in one view, that view over the results pane in a vertical
// splitter, and the bottom bar beneath it all. Widgets are made without a parent; adding each to a
// layout or splitter gives it to its container, so deleting the root view deletes the tree. The
// QObject argument is not used.
QObjectList buildModelPane(QObject *)
{
    auto *view = named(new DSModelPaneView, QStringLiteral("model_view"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *sides = named(new DSSplitter(Qt::Horizontal), QStringLiteral("model_splitter"));
    QWidget *outcomes = new DSOutcomePaneView;
    auto *outcomesLayout = new QVBoxLayout(outcomes);
    outcomesLayout->setContentsMargins(0, 0, 0, 0);
    outcomesLayout->addWidget(outcomeSide());
    sides->addWidget(outcomes);
    sides->addWidget(explanatorySide());
    // Starting widths in the ratio 440 to 560: the explanatory side, with its longer option rows,
    // opens with 56 percent of the width.
    sides->setSizes({440, 560});
    auto *model = new DSModelAndPredictPaneView;
    auto *modelLayout = new QVBoxLayout(model);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->addWidget(sides);
    // The Predict view takes this place (its pane is installed after this one).
    auto *predict = named(new QWidget, QStringLiteral("predictor_view"));
    // Hidden from the start, so that the two sides have the whole view. It sits in the same
    // layout, so showing it without hiding the sides would put one under the other.
    predict->hide();
    modelLayout->addWidget(predict);
    auto *results = named(new DSSplitter(Qt::Vertical), QStringLiteral("results_splitter"));
    results->addWidget(model);
    results->addWidget(resultsPane());
    // The stretch factor gives all spare height to the splitter and keeps the bottom bar at its
    // own height.
    layout->addWidget(results, 1);
    auto *drawer = named(new QPushButton(QStringLiteral("Predictions")), QStringLiteral("results_drawer_button"));
    // Checkable, so the button can show whether the results are open. Its state is not tied to the
    // results pane here, and both start as Qt leaves them.
    drawer->setCheckable(true);
    layout->addWidget(row(QStringLiteral("model_bottom_bar"), {drawer}));
    // Only the root is returned; the other widgets are reached through it as its descendants.
    return {view};
}

} // namespace

// Links the builder to the nib name, so the pane is loaded by exactly this string. Registering
// builds no widget itself: the builder is passed as a function, not called.
void DSModelNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentModel"), buildModelPane);
}

// Collects the pane's controls into one struct of pointers. The widgets stay owned by their
// parents, so the pointers are good only as long as the pane exists.
DSModelNib::Outlets DSModelNib::bind(const QObjectList &objects)
{
    // Designated initialisers have to follow the order in which Outlets declares its fields, and a
    // field left out here gets its default value without an error. Each line repeats the name
    // given in a builder function as a plain string, which the compiler cannot check against it.
    // Toggle buttons are asked for as QPushButton and the radio matrices as QButtonGroup, the
    // classes they were created with.
    return {
        .modelView = ds_bind_outlet<QWidget>(objects, "model_view"),
        .modelSplitter = ds_bind_outlet<DSSplitter>(objects, "model_splitter"),
        .outcomeOutlineContainer = ds_bind_outlet<QWidget>(objects, "outcome_outline_container"),
        .cardinalModelOptionsView = ds_bind_outlet<QWidget>(objects, "cardinal_model_options_view"),
        .cardinalNontimeModelOptionsView = ds_bind_outlet<QWidget>(objects, "cardinal_nontime_model_options_view"),
        .cardinalNontimeModelButton = ds_bind_outlet<DSPopUpButton>(objects, "cardinal_nontime_model_button"),
        .cardinalTimeModelOptionsView = ds_bind_outlet<QWidget>(objects, "cardinal_time_model_options_view"),
        .cardinalTimeModelButton = ds_bind_outlet<DSPopUpButton>(objects, "cardinal_time_model_button"),
        .binaryModelOptionsView = ds_bind_outlet<QWidget>(objects, "binary_model_options_view"),
        .binaryModelMatrix = ds_bind_outlet<QButtonGroup>(objects, "binary_model_matrix_group"),
        .categoryModelOptionsView = ds_bind_outlet<QWidget>(objects, "category_model_options_view"),
        .categoryModelMatrix = ds_bind_outlet<QButtonGroup>(objects, "category_model_matrix_group"),
        .weightOptionsView = ds_bind_outlet<QWidget>(objects, "weight_options_view"),
        .weightByCheckbox = ds_bind_outlet<QCheckBox>(objects, "weight_by_checkbox"),
        .weightByButton = ds_bind_outlet<DSPopUpButton>(objects, "weight_by_button"),
        .exposureOptionsView = ds_bind_outlet<QWidget>(objects, "exposure_options_view"),
        .exposureButton = ds_bind_outlet<DSPopUpButton>(objects, "exposure_button"),
        .censoringOptionsView = ds_bind_outlet<QWidget>(objects, "censoring_options_view"),
        .coxModelConfigureButton = ds_bind_outlet<QPushButton>(objects, "cox_model_configure_button"),
        .residualScatterplot = ds_bind_outlet<DSResidualPictureView>(objects, "residual_scatterplot"),
        .residualGraphLinearOptionsView = ds_bind_outlet<QWidget>(objects, "residual_graph_linear_options_view"),
        .residualGraphLinearScatterplotButton = ds_bind_outlet<QPushButton>(objects, "residual_graph_linear_scatterplot_button"),
        .residualGraphLinearDistributionButton = ds_bind_outlet<QPushButton>(objects, "residual_graph_linear_distribution_button"),
        .residualGraphBinaryOptionsView = ds_bind_outlet<QWidget>(objects, "residual_graph_binary_options_view"),
        .residualGraphBinaryResidualsButton = ds_bind_outlet<QPushButton>(objects, "residual_graph_binary_residuals_button"),
        .residualGraphBinaryRocCurveButton = ds_bind_outlet<QPushButton>(objects, "residual_graph_binary_roc_curve_button"),
        .residualGraphBinaryTestFitButton = ds_bind_outlet<QPushButton>(objects, "residual_graph_binary_test_fit_button"),
        .residualGraphResidualOptionsView = ds_bind_outlet<QWidget>(objects, "residual_graph_residual_options_view"),
        .residualScatterplotOptionsView = ds_bind_outlet<QWidget>(objects, "residual_scatterplot_options_view"),
        .plotAgainstColumnButton = ds_bind_outlet<DSPopUpButton>(objects, "plot_against_column_button"),
        .addToModelButton = ds_bind_outlet<QPushButton>(objects, "add_to_model_button"),
        .residualGraphRocCurveOptionsView = ds_bind_outlet<QWidget>(objects, "residual_graph_roc_curve_options_view"),
        .explanatoryOutlineContainer = ds_bind_outlet<QWidget>(objects, "explanatory_outline_container"),
        .explanatoryOptionsView = ds_bind_outlet<QWidget>(objects, "explanatory_options_view"),
        .robustCheckbox = ds_bind_outlet<QCheckBox>(objects, "robust_checkbox"),
        .clusteredCheckbox = ds_bind_outlet<QCheckBox>(objects, "clustered_checkbox"),
        .fixedEffectsCheckbox = ds_bind_outlet<QCheckBox>(objects, "fixed_effects_checkbox"),
        .fixedEffectsButton = ds_bind_outlet<DSPopUpButton>(objects, "fixed_effects_button"),
        .oddsRatioOptionsView = ds_bind_outlet<QWidget>(objects, "odds_ratio_options_view"),
        .oddsRatioButton = ds_bind_outlet<DSPopUpButton>(objects, "odds_ratio_button"),
        .hypothesisTester = ds_bind_outlet<DSCoefficientPictureView>(objects, "hypothesis_tester"),
        .hypothesisTesterOptionsView = ds_bind_outlet<QWidget>(objects, "hypothesis_tester_options_view"),
        .scalarNullHypothesisView = ds_bind_outlet<QWidget>(objects, "scalar_null_hypothesis_view"),
        .scalarNullHypothesisMatrix = ds_bind_outlet<QButtonGroup>(objects, "scalar_null_hypothesis_matrix_group"),
        .vectorNullHypothesisView = ds_bind_outlet<QWidget>(objects, "vector_null_hypothesis_view"),
        .vectorNullHypothesisButton = ds_bind_outlet<DSPopUpButton>(objects, "vector_null_hypothesis_button"),
        .resultsSplitter = ds_bind_outlet<DSSplitter>(objects, "results_splitter"),
        .resultsPane = ds_bind_outlet<QWidget>(objects, "results_pane"),
        .resultsTable = ds_bind_outlet<DSResultsTableView>(objects, "results_table"),
        .predictionAddButton = ds_bind_outlet<QToolButton>(objects, "prediction_add_button"),
        .predictionDeleteButton = ds_bind_outlet<QToolButton>(objects, "prediction_delete_button"),
        .resultsDrawerButton = ds_bind_outlet<QPushButton>(objects, "results_drawer_button"),
    };
}
