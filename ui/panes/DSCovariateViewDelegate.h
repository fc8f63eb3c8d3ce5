#pragma once

#include "charts/DSCovariatePictureOwner.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSCovariateNib.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>

#include <array>
#include <memory>

class DSColumn;
class DSColumnSelection;
class DSCovariateMenuDelegate;
class DSCovariateOutlineDelegate;
class DSCovariatePictureView;
class DSPairedDifferencesOptionsViewDelegate;
class DSPredicateValue;
class DSRegressionModel;
class DSScatterplotOptionsViewDelegate;
class DSSummaryViewDelegate;
class DSTable;
class QAbstractButton;
class QComboBox;
class QScrollArea;
class QTreeView;
class QWidget;

// The covariate pane of the summary: the table's columns that pass the
// covariate search in an outline (DSCovariateOutlineDelegate) with how
// each relates to the summary's active column, the covariate picture of
// the column selection against the covariate selection, the option panel
// that fits the selection, and, while the model-building padlock is open,
// the check boxes and the buttons that build a regression model.
//
// Every choice is stored on the active table (selections, search text,
// graph types, the covariate set), so switching tables restores each
// table's pane at the next refresh. The pane's own state is its filtered
// column list and the outline row a context menu was opened on.
//
// Main thread only. The summary pane owns it and gives it the document.
class DSCovariateViewDelegate : public DSStatDocumentViewDelegate, public DSCovariatePictureOwner
{
public:
    DSCovariateViewDelegate();
    ~DSCovariateViewDelegate() override;

    QString nibName() const override;
    void teardown() override;

    DSSummaryViewDelegate *summary_delegate() const { return m_summary; }
    void setSummary_delegate(DSSummaryViewDelegate *summary) { m_summary = summary; }
    DSTable *active_table() const;

    // Full refresh: options of the active column, search text, visible
    // cell columns, the outline's rows and selection, then panels and
    // buttons and the summary's build-model controls. Guarded by
    // is_refreshing().
    void refreshView(QObject *sender) override;
    // Selects in the outline what the covariate selection holds (opening
    // the columns whose categories are selected).
    void refreshCovariateTableSelection(QObject *sender);
    // The button bars, the picture's size and drawing and the one option
    // panel that fits the selection, with its controls' states.
    void refreshCovariateScatterplotAndButtons(QObject *sender);
    // The confidence level changed: the picture resizes or redraws when its
    // painter depends on the level; the outline redraws.
    void refreshViewsWithConfidence(QObject *sender);

    // The filtered column list: the index of each column that passes the
    // covariate search, in column order. Rebuilding it drops the columns
    // that no longer pass from the covariate selection.
    qint64 refreshFilteredColumns();
    qint64 numberOfFilteredColumns() const { return m_filteredColumns.size(); }
    // The listed column at the position (null outside the list), and the
    // position of a column index in the list (-1 when not listed).
    DSColumn *filteredColumnAtIndex(qint64 position) const;
    qint64 filteredIndexOfColumnIndex(qint64 index) const;

    // Actions of the controls (sender = the control, or any sender).
    void updateFilter(const QString &text);
    void selectAllVisible(QObject *sender);
    void deselectAllVisible(QObject *sender);
    void deselectCovariates(QObject *sender);
    void toggleTreatAsCategories(QObject *sender);
    void selectBarChartType(QComboBox *sender);
    void toggleSortByPrevalence(QAbstractButton *sender);
    void setSortByLowerConfidenceBound(QAbstractButton *sender);
    void selectProportionBarType(QComboBox *sender);
    void setCovariateGraphType(QAbstractButton *sender);
    void setPairedDifferencesGraphType(QAbstractButton *sender);
    void selectContinuousDistribution(QComboBox *sender);
    void setShowConstantHazardLine(QAbstractButton *sender);
    void setShowSurvivalMedians(QAbstractButton *sender);
    void setShowConfidenceBands(QAbstractButton *sender);
    void showPartitionPopover(QWidget *anchor);
    // Builds a regression model of the table from the summary's selected
    // columns (the outcomes) and the covariate set (the explanatory
    // variables), with a prediction at 90 % confidence, and shows it.
    // Answers the model; null, and nothing made, without a table or without
    // a selected column that can be an outcome (the summary's Build Model
    // button is off then, and says why).
    DSRegressionModel *runRegression(QObject *sender);
    // Whether the column can enter a model: any but a text column whose
    // texts are not treated as categories.
    static bool canBeModelled(const DSColumn *column);

    static bool enablePartitionForColumns(const DSColumnSelection *columns, const DSColumnSelection *covariates);
    static bool enableScatterplotForColumn(const DSTable *table, DSColumn *column, DSColumn *covariate);

    // What the context menu acts on: the row it was opened on when that
    // row is outside the selection, else the selection.
    QList<DSColumn *> clickedOrSelectedCovariates() const;
    QList<DSPredicateValue> valuesOfClickedOrSelectedCategories() const;
    // The row of the outline the context menu was opened on (invalid for
    // none); set while the menu shows.
    void setClickedItem(const QModelIndex &item) { m_clickedItem = item; }
    QModelIndex clickedItem() const { return m_clickedItem; }

    // Hands the bottom line's Q-Q points to the picture and redraws it.
    void setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count);

    void scrollCovariateTableToSelectedRows(QObject *sender);
    void scrollCovariatePictureToTop();
    // Shows the view in the container, moved to its right edge when it
    // comes from another view.
    static void addSubview(QWidget *view, QWidget *container);

    // What the picture asks of its pane.
    void refreshSummaryPane(QObject *sender) override;
    void showHideFormattingOptions(QObject *sender) override;
    void scrollCovariateToVisible(DSColumn *covariate) override;
    // The option panel that reads the active column's summary follows it.
    void covariatePictureDidRender() override;

    QWidget *covariate_view() const;
    QTreeView *covariates_table() const;
    DSCovariatePictureView *covariate_picture() const;
    DSCovariateOutlineDelegate *outline_delegate() const { return m_outline.get(); }
    DSCovariateMenuDelegate *menu_delegate() const { return m_menu.get(); }
    DSScatterplotOptionsViewDelegate *scatterplot_options_delegate() const { return m_scatterplot.get(); }
    DSPairedDifferencesOptionsViewDelegate *paired_differences_options_delegate() const { return m_paired.get(); }
    // The pane's widgets, all null until its file is built; valid while
    // covariate_view() lives.
    const DSCovariateNib::Outlets &outlets() const { return m_ui; }
    // The option panel shown, or null for none.
    QWidget *shownOptionPanel() const { return m_shownPanel; }

protected:
    void didLoadNib() override;

private:
    void connectControls();
    // The outline's width with every one of its columns shown, frame and
    // scroll bar included: the room the outline side starts with.
    int outlineWidth() const;
    // Whether the pane's widgets still live: the window that holds them may
    // go before the pane.
    bool hasViews() const;
    // The option panels, which share one place under the picture.
    std::array<QWidget *, 9> optionPanels() const;
    // The panel the selection calls for (null for none); also says whether
    // the paired-difference buttons replace the graph-type buttons.
    QWidget *optionPanelForSelection(bool *pairedButtons) const;
    void showOptionPanel(QWidget *shown, bool pairedButtons);
    void refreshControlStates();
    void placePartitionView(bool pairedOrCovariateButtons);
    void showContextMenu(const QPoint &position);
    // Stores the value under the key of the active table, then refreshes as
    // the action says.
    void storeAndRefresh(const char *key, const QVariant &value, void (DSCovariateViewDelegate::*refresh)(QObject *),
                         QObject *sender);

    DSCovariateNib::Outlets m_ui{};
    QPointer<QWidget> m_covariateView;
    DSSummaryViewDelegate *m_summary = nullptr;
    std::unique_ptr<DSCovariateOutlineDelegate> m_outline;
    std::unique_ptr<DSCovariateMenuDelegate> m_menu;
    std::unique_ptr<DSScatterplotOptionsViewDelegate> m_scatterplot;
    std::unique_ptr<DSPairedDifferencesOptionsViewDelegate> m_paired;
    QList<qint64> m_filteredColumns;
    QPersistentModelIndex m_clickedItem;
    QWidget *m_shownPanel = nullptr;
};
