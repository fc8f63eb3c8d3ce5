#include "ui/panes/DSCovariateNib.h"

#include "ui/DSNib.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_views.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/pictures/DSCovariatePictureView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QCheckBox *titledCheckBox(const QString &name, const char *title)
{
    return named(new QCheckBox(QString::fromUtf8(title)), name);
}

// The pane's buttons are as wide as their titles (a push button is at least
// 80 points wide in some styles): beside the column list and the picture,
// the list's bar and the picture's widest panel fit a window 800 points wide.
QToolButton *titledButton(const QString &name, const char *title)
{
    auto *button = named(new QToolButton, name);
    button->setText(QString::fromUtf8(title));
    return button;
}

// Radio-like buttons of one group, each tagged with the value it stands for
// (the "tag" property), one of them on at a time.
QWidget *tagButtons(const QString &name, std::initializer_list<std::pair<const char *, int>> items)
{
    auto *view = named(new QWidget, name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *exclusive = new QButtonGroup(view);
    for (const auto &[title, tag] : items) {
        auto *item = new QToolButton;
        item->setText(QString::fromUtf8(title));
        item->setCheckable(true);
        item->setProperty("tag", tag);
        item->setObjectName(QStringLiteral("%1_%2").arg(name).arg(tag));
        exclusive->addButton(item);
        layout->addWidget(item);
    }
    return view;
}

// The option panels under the picture; the pane shows one at a time.
QWidget *optionPanels()
{
    auto *place = new QWidget;
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pop-ups stand without a label; their names say what they choose.
    const auto spoken = [](QComboBox *popUp, const char *name) {
        popUp->setAccessibleName(QString::fromLatin1(name));
        return popUp;
    };
    auto barChartTypes = [spoken](const QString &name) {
        return spoken(popUpButton(name, {{"Count", 0}, {"Proportion", 1}, {"Confidence Interval", 2}}),
                      "Bar chart shows");
    };
    auto timeTypes = [spoken](const QString &name) {
        return spoken(popUpButton(name, {{"Count", 0}, {"Arrivals with Bands", 2}}), "Bar chart shows");
    };
    // The partition button, when it moves in, stands under the graph
    // buttons: beside them it would hold the picture wider than the summary
    // leaves it in a window 800 points wide.
    auto *continuous = named(new QWidget, QStringLiteral("continuous_covariates_options_view"));
    auto *stacked = new QVBoxLayout(continuous);
    stacked->setContentsMargins(0, 0, 0, 0);
    stacked->addWidget(group({},
                             {tagButtons(QStringLiteral("continuous_covariates_buttons_view"),
                                         {{"Histograms", 0}, {"Dots", 1}, {"Means", 2}, {"Box Plots", 3}}),
                              tagButtons(QStringLiteral("paired_differences_buttons_view"),
                                         {{"Mean", 2}, {"Median", 3}, {"Normality", 8}})},
                             true));
    continuous->findChild<QWidget *>(QStringLiteral("paired_differences_buttons_view"))->hide();
    for (QWidget *panel : std::initializer_list<QWidget *>{
             group(QStringLiteral("continuous_distribution_options_view"),
                   {new QLabel(QStringLiteral("Distribution:")),
                    popUpButton(QStringLiteral("continuous_distribution_button"), {{"Normal", 1}, {"Uniform", 0}})},
                   true),
             group(QStringLiteral("proportion_bars_options_view"),
                   {spoken(popUpButton(QStringLiteral("proportion_bar_type_button"),
                                       {{"Proportions", 0}, {"Confidence Intervals", 1}}),
                           "Bars show"),
                    titledCheckBox(QStringLiteral("sort_by_lower_ci_button"), "Sort by lower bound")},
                   true),
             continuous,
             group(QStringLiteral("covariate_bar_chart_options_view"),
                   {barChartTypes(QStringLiteral("bar_chart_type_button")),
                    titledCheckBox(QStringLiteral("sort_by_prevalence_button"), "Sort by prevalence")},
                   true),
             group(QStringLiteral("time_column_bar_chart_options_view"),
                   {timeTypes(QStringLiteral("time_bar_chart_type_button")),
                    titledCheckBox(QStringLiteral("time_sort_by_prevalence_button"), "Sort by prevalence")},
                   true),
             group(QStringLiteral("time_column_covariate_options_view"),
                   {timeTypes(QStringLiteral("time_covariate_bar_chart_type_button"))}, true),
             group(QStringLiteral("survival_covariate_options_view"),
                   {timeTypes(QStringLiteral("survival_covariate_bar_chart_type_button"))}, true),
             group(QStringLiteral("survival_curve_options_view"),
                   {titledCheckBox(QStringLiteral("survival_show_constant_hazard_line_button"), "Constant hazard")}, true),
             group(QStringLiteral("survival_multiple_curve_options_view"),
                   {titledCheckBox(QStringLiteral("survival_show_confidence_band_button"), "Confidence bands"),
                    titledCheckBox(QStringLiteral("survival_show_medians_button"), "Medians")},
                   true)}) {
        // Hidden until the pane shows the one its columns take: all shown at
        // once they would hold the picture's side, and the window, as wide
        // as the widest of them together.
        panel->hide();
        layout->addWidget(panel);
    }
    // The partition button moves into the panel that offers it.
    auto *partition = group(QStringLiteral("covariate_partition_view"),
                            {titledButton(QStringLiteral("covariate_partition_button"), "Options…")});
    partition->hide();
    layout->addWidget(partition);
    return place;
}

QWidget *covariateList()
{
    auto *side = new DSCovariateTablePaneView;
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *search = named(new QLineEdit, QStringLiteral("covariate_filter_field"));
    search->setPlaceholderText(QStringLiteral("Search covariates"));
    search->setAccessibleName(search->placeholderText());
    search->setClearButtonEnabled(true);
    layout->addWidget(search);
    auto *outline = named(new QTreeView, QStringLiteral("covariates_table"));
    outline->setAccessibleName(QStringLiteral("Covariates"));
    outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    outline->setUniformRowHeights(true);
    outline->setContextMenuPolicy(Qt::CustomContextMenu);
    outline->header()->setStretchLastSection(false);
    layout->addWidget(outline, 1);
    // The select bar and the check bar share one place.
    layout->addWidget(group(QStringLiteral("covariate_select_buttons_view"),
                            {titledButton(QStringLiteral("covariate_deselect_button"), "Deselect"),
                             titledCheckBox(QStringLiteral("covariate_treat_as_categories_button"), "Treat as categories")},
                            true));
    layout->addWidget(group(QStringLiteral("covariate_check_buttons_view"),
                            {titledButton(QStringLiteral("covariate_check_button"), "Check All"),
                             titledButton(QStringLiteral("covariate_uncheck_button"), "Uncheck 0")},
                            true));
    return side;
}

// Keeps the picture's side at least as wide as the option panel it shows
// (whose buttons would be cut at the left) and a readable picture: the
// panels come and go with the columns chosen.
class PanelWidthKeeper : public QObject
{
public:
    static constexpr int k_narrowestPicture = 160;

    PanelWidthKeeper(QWidget *side, QWidget *panels) : QObject(side), m_side(side), m_panels(panels)
    {
        panels->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panels && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
            m_side->setMinimumWidth(std::max(k_narrowestPicture, m_panels->sizeHint().width()));
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_side;
    QWidget *m_panels;
};

// Refits the picture to its scroll area's room whenever that room changes
// size: the picture fills what it is given (scrolling only below its least
// size), and the room changes with the window, the splitter and the option
// panel shown below it, after the picture last measured it.
class PictureFitter : public QObject
{
public:
    PictureFitter(QScrollArea *scroll, DSCovariatePictureView *picture) : QObject(scroll), m_picture(picture)
    {
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_picture && m_picture->parent() == watched)
            m_picture->setFrame(m_picture->frame());
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<DSCovariatePictureView> m_picture;
};

QWidget *covariatePicture()
{
    auto *side = new DSStatBivariatePicturePaneView;
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = named(new QScrollArea, QStringLiteral("covariate_picture_scroll"));
    scroll->setAccessibleName(QStringLiteral("Covariate pictures"));
    auto *picture = named(new DSCovariatePictureView, QStringLiteral("covariate_picture"));
    scroll->setWidget(picture);
    new PictureFitter(scroll, picture);
    layout->addWidget(scroll, 1);
    QWidget *panels = optionPanels();
    layout->addWidget(panels);
    new PanelWidthKeeper(side, panels);
    return side;
}

QObjectList buildCovariatePane(QObject *)
{
    auto *pane = named(new DSCovariatePaneView, QStringLiteral("covariate_view"));
    // The pane gives up height rather than holding the summary's pictures
    // to the height of all its controls: low enough that the summary fits a
    // window of 800 × 500 points. Its least width is its controls', whole.
    pane->setMinimumHeight(110);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = named(new DSSplitter(Qt::Horizontal), QStringLiteral("covariate_splitter"));
    splitter->addWidget(covariateList());
    splitter->addWidget(covariatePicture());
    splitter->setStretchFactor(1, 1);
    // Neither side is dragged out of sight: the list keeps its names'
    // column, the picture room to read and its controls (PanelWidthKeeper).
    splitter->setChildrenCollapsible(false);
    splitter->widget(0)->setMinimumWidth(std::max(120, splitter->widget(0)->minimumSizeHint().width()));
    layout->addWidget(splitter);
    return {pane};
}

} // namespace

void DSCovariateNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentCovariate"), buildCovariatePane);
}

DSCovariateNib::Outlets DSCovariateNib::bind(const QObjectList &objects)
{
    return {
        .covariateView = ds_bind_outlet<QWidget>(objects, "covariate_view"),
        .covariateSplitter = ds_bind_outlet<DSSplitter>(objects, "covariate_splitter"),
        .covariateFilterField = ds_bind_outlet<QLineEdit>(objects, "covariate_filter_field"),
        .covariatesTable = ds_bind_outlet<QTreeView>(objects, "covariates_table"),
        .covariateSelectButtonsView = ds_bind_outlet<QWidget>(objects, "covariate_select_buttons_view"),
        .covariateDeselectButton = ds_bind_outlet<QToolButton>(objects, "covariate_deselect_button"),
        .covariateTreatAsCategoriesButton = ds_bind_outlet<QCheckBox>(objects, "covariate_treat_as_categories_button"),
        .covariateCheckButtonsView = ds_bind_outlet<QWidget>(objects, "covariate_check_buttons_view"),
        .covariateCheckButton = ds_bind_outlet<QToolButton>(objects, "covariate_check_button"),
        .covariateUncheckButton = ds_bind_outlet<QToolButton>(objects, "covariate_uncheck_button"),
        .covariatePictureScroll = ds_bind_outlet<QScrollArea>(objects, "covariate_picture_scroll"),
        .covariatePicture = ds_bind_outlet<DSCovariatePictureView>(objects, "covariate_picture"),
        .continuousDistributionOptionsView = ds_bind_outlet<QWidget>(objects, "continuous_distribution_options_view"),
        .continuousDistributionButton = ds_bind_outlet<QComboBox>(objects, "continuous_distribution_button"),
        .proportionBarsOptionsView = ds_bind_outlet<QWidget>(objects, "proportion_bars_options_view"),
        .proportionBarTypeButton = ds_bind_outlet<QComboBox>(objects, "proportion_bar_type_button"),
        .sortByLowerCiButton = ds_bind_outlet<QCheckBox>(objects, "sort_by_lower_ci_button"),
        .continuousCovariatesOptionsView = ds_bind_outlet<QWidget>(objects, "continuous_covariates_options_view"),
        .continuousCovariatesButtonsView = ds_bind_outlet<QWidget>(objects, "continuous_covariates_buttons_view"),
        .pairedDifferencesButtonsView = ds_bind_outlet<QWidget>(objects, "paired_differences_buttons_view"),
        .covariateBarChartOptionsView = ds_bind_outlet<QWidget>(objects, "covariate_bar_chart_options_view"),
        .barChartTypeButton = ds_bind_outlet<QComboBox>(objects, "bar_chart_type_button"),
        .sortByPrevalenceButton = ds_bind_outlet<QCheckBox>(objects, "sort_by_prevalence_button"),
        .timeColumnBarChartOptionsView = ds_bind_outlet<QWidget>(objects, "time_column_bar_chart_options_view"),
        .timeBarChartTypeButton = ds_bind_outlet<QComboBox>(objects, "time_bar_chart_type_button"),
        .timeSortByPrevalenceButton = ds_bind_outlet<QCheckBox>(objects, "time_sort_by_prevalence_button"),
        .timeColumnCovariateOptionsView = ds_bind_outlet<QWidget>(objects, "time_column_covariate_options_view"),
        .timeCovariateBarChartTypeButton = ds_bind_outlet<QComboBox>(objects, "time_covariate_bar_chart_type_button"),
        .survivalCovariateOptionsView = ds_bind_outlet<QWidget>(objects, "survival_covariate_options_view"),
        .survivalCovariateBarChartTypeButton = ds_bind_outlet<QComboBox>(objects, "survival_covariate_bar_chart_type_button"),
        .survivalCurveOptionsView = ds_bind_outlet<QWidget>(objects, "survival_curve_options_view"),
        .survivalShowConstantHazardLineButton = ds_bind_outlet<QCheckBox>(objects, "survival_show_constant_hazard_line_button"),
        .survivalMultipleCurveOptionsView = ds_bind_outlet<QWidget>(objects, "survival_multiple_curve_options_view"),
        .survivalShowConfidenceBandButton = ds_bind_outlet<QCheckBox>(objects, "survival_show_confidence_band_button"),
        .survivalShowMediansButton = ds_bind_outlet<QCheckBox>(objects, "survival_show_medians_button"),
        .covariatePartitionView = ds_bind_outlet<QWidget>(objects, "covariate_partition_view"),
        .covariatePartitionButton = ds_bind_outlet<QToolButton>(objects, "covariate_partition_button"),
    };
}
