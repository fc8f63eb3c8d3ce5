#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QString>

class DSCovariateTableColumnMenuDelegate;
class DSExplanatoryTableColumnMenuDelegate;
class DSOutcomeTableColumnMenuDelegate;
class DSSummaryTableColumnMenuDelegate;

// The View menu of a document window: switches the data panes, shows and
// hides the filter pane, the column-format inspector, the summary charts
// and the estimation-command window, zooms the pictures to the
// filtered values, unlocks the build-model button, chooses the columns of
// the result tables (the column-visibility submenus) and puts the window
// into full screen. As it opens each item is enabled, marked and, for the
// show/hide pairs, titled from the active table's flags (a missing table
// reads as NO everywhere).
//
// Main thread only. The visibility controllers are children of this one.
class DSViewMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSViewMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // The menu with its items and the visibility submenus, named
    // "view_menu"; the caller owns it.
    QMenu *makeViewMenu(QWidget *parent);

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *item) const override;

    // The registered pane of that id (DSPaneInfo), when there is an active
    // table; the menu has an item for each, in registration order.
    void showPane(const QString &id, QObject *sender);
    // The model pane's predictions table shows or hides.
    void showHidePredictions(QObject *sender);
    void showHideDataFilters(QObject *sender);
    void showHideSummaryGraphics(QObject *sender);
    // Orders the column-format inspector out when the item reads "Hide
    // Formatting Options", to the front otherwise.
    void showHideFormattingOptions(QAction *sender);
    // Orders the estimation-command window out when the item reads "Hide
    // Estimation Command", else brings it to the front with the document's
    // command.
    void showHideEstimationCommand(QAction *sender);
    // The active table's build-model padlock flips.
    void toggleBuildModelLocked(QObject *sender);
    // The active table zooms its pictures to the filtered values when the
    // item was unmarked, and stops when it was marked.
    void toggleZoomGraphicsToFilteredValues(QAction *sender);
    // The window enters or leaves full screen (F11, as on the desktop's
    // other programs); Escape that nothing in the window took leaves it too.
    void toggleFullScreen(QObject *sender);

    DSSummaryTableColumnMenuDelegate *summary_table_menu_delegate() const { return m_summaryTable; }
    DSCovariateTableColumnMenuDelegate *covariate_table_menu_delegate() const { return m_covariateTable; }
    DSOutcomeTableColumnMenuDelegate *outcome_table_menu_delegate() const { return m_outcomeTable; }
    DSExplanatoryTableColumnMenuDelegate *explanatory_table_menu_delegate() const { return m_explanatoryTable; }

protected:
    MenuLayout menuLayout() override;
    // Escape, once no control of the window took it, leaves full screen.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DSSummaryTableColumnMenuDelegate *m_summaryTable;
    DSCovariateTableColumnMenuDelegate *m_covariateTable;
    DSOutcomeTableColumnMenuDelegate *m_outcomeTable;
    DSExplanatoryTableColumnMenuDelegate *m_explanatoryTable;
};
