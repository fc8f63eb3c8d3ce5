#pragma once

#include "charts/DSStatPictureOwner.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSSummaryNib.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <array>
#include <memory>

struct DSPaneInfo;
class DSBottomLineViewDelegate;
class DSCensoringOptionsViewDelegate;
class DSCovariateViewDelegate;
class DSColumn;
class DSShortNumberFormatter;
class DSSmallNumberFormatter;
class DSStatPictureView;
class DSStatisticalTest;
class DSStatsOutlineDelegate;
class DSTutorialDelegate;
class DSStyle;
class DSTable;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSplitter;

class QWidget;

// The summary pane: the active table's columns one by one. A searchable
// list of the columns beside the graphics pane, whose option views change
// how the selection is treated and drawn, the bottom line with the test
// conclusion, and the controls that start model building.
//
// The pane keeps no statistics: the selection lives in the table, options in
// table and column attributes, statistics in the columns' caches. Its own
// state is the filtered column list, the graphics pane's last width and two
// formatters. The pane owns the covariate pane (DSCovariateViewDelegate)
// under its picture, which builds models from the selection; the
// column-format inspector is not part of it yet: its calls do nothing.
//
// Main thread only.
class DSSummaryViewDelegate : public DSStatDocumentViewDelegate, public DSStatPictureOwner
{
public:
    DSSummaryViewDelegate();
    ~DSSummaryViewDelegate() override;
    // The pane's id and its description, registered by ds_register_panes().
    static const QString paneId;
    static DSPaneInfo paneInfo();

    QString nibName() const override;
    void teardown() override;

    // Full refresh: search text, outline reload, its selection, then the
    // controls. Guarded by is_refreshing().
    void refreshView(QObject *sender) override;
    // Everything but the outline's rows.
    void refreshSummaryViewNoTable(QObject *sender) override;
    // Selects in the outline what the table's column selection holds.
    void refreshSummaryTableSelection(QObject *sender) override;
    void refreshTheBottomLine(QObject *sender);
    void refreshBuildModelControls(QObject *sender);
    // The tutorial's gates (only on the tutorial's document): the option
    // controls rest at steps 21 and 22; step 18 moves on once a column is
    // active; an open build-model padlock up to step 28 jumps to 29.
    void refreshTutorial(QObject *sender);
    // The outline's selection changed: at step 30 choosing "length" moves
    // on; at step 31 choosing another column goes back to 29.
    void columnSelectionDidChange(QObject *sender);
    // The picture is dimmed at the tutorial's steps 21 and 22.
    bool isPictureDimmedByTutorial() const override;
    // The bottom line's test, which the picture shows for several columns.
    std::shared_ptr<const DSStatisticalTest> pictureTest() const override;
    void refreshTreatAsCategoriesButton(QObject *sender);
    void refreshTimeResolutionButton(QObject *sender);
    void refreshHistogramBinSizeLabel(QObject *sender);
    void refreshCensoringLabel(QObject *sender);
    void refreshConfidenceViews(QObject *sender);

    // The filtered column list: the index of each listed column in list
    // order. refreshFilteredColumns() rebuilds it from the table's search
    // text, drops hidden columns from the column selection and answers the
    // count.
    qint64 refreshFilteredColumns();
    qint64 numberOfFilteredColumns() const { return m_filteredColumns.size(); }
    // The listed column at the position, or null outside the list.
    DSColumn *columnAtFilteredIndex(qint64 position) const;
    // The index of that column, or -1 outside the list.
    qint64 columnIndexAtFilteredIndex(qint64 position) const;
    // The position of the column index in the list, or the largest qint64
    // when it is not listed.
    qint64 filteredIndexOfColumnIndex(qint64 index) const;

    // Selection services.
    QList<DSColumn *> selectedColumns() const override;
    QList<DSColumn *> clickedOrSelectedColumns() const override;
    // Selects the columns' rows in the outline and scrolls to the first.
    void revealColumns(const QList<DSColumn *> &columns) override;
    void expandColumn(DSColumn *column) override;
    void deselectAllColumns();
    // After the store deleted the column that had this index (-1: several):
    // selects the column that moved into its place, else the new last one.
    // An index that was not listed selects nothing.
    void didDeleteColumnAtIndex(qint64 index);
    void scrollSummaryTablesToSelectedRows(QObject *sender);
    DSStyle *previewStyle() { return style(); }

    // The graphics pane beside the list.
    void showHideSummaryGraphics(QObject *sender);
    void showSummaryGraphics();
    void hideSummaryGraphics();
    bool graphicsPaneCollapsed() const;

    // Actions of the pane's controls.
    void selectHistogramResolutionLevel(QSlider *sender);
    void selectContinuousDistribution(QComboBox *sender);
    void selectTimeResolution(QComboBox *sender);
    void toggleTreatAsCategoriesForSelectedColumns(QObject *sender);
    void toggleTreatAsSurvivalTimesForSelectedColumns(QObject *sender);
    void setDataType(QComboBox *sender);
    void toggleShowMissing(QAbstractButton *sender);
    void toggleRepeatedMeasures(QAbstractButton *sender);
    void setConfidenceLevel(QSlider *sender);
    void toggleBuildModelUnlocked(QAbstractButton *sender);
    // Shows the censoring popover above the calling button (closes it when
    // shown).
    void showCensoringPopover(QWidget *button);
    DSCensoringOptionsViewDelegate *censoring_delegate() const { return m_censoring.get(); }
    void openBuildModelHelp(QObject *sender);
    void showHideFormattingOptions(QObject *sender) override;

    // The censoring label's text for a fraction f of censored rows, and
    // whether it reads grey (no censored row).
    static QString censoringText(double f, bool *grey);

    DSTable *active_table() const;
    QTreeView *stats_table() const { return m_statsTable; }
    DSStatsOutlineDelegate *stats_outline_delegate() const { return m_outline.get(); }
    DSBottomLineViewDelegate *the_bottom_line_delegate() const { return m_bottomLine.get(); }
    DSCovariateViewDelegate *covariate_delegate() const { return m_covariate.get(); }
    QWidget *summary_view() const { return m_summaryView; }
    // The summary picture above the option views.
    DSStatPictureView *stat_picture() const;
    double lastGraphicsPaneWidth() const { return m_lastGraphicsPaneWidth; }
    // The pane's widgets, all null until its file is built; valid while
    // summary_view() lives.
    const DSSummaryNib::Outlets &outlets() const { return m_ui; }

protected:
    void didLoadNib() override;
    void unregisterObservers() override;

private:
    // The tutorial running on the document, or null.
    DSTutorialDelegate *tutorial() const;
    // Whether the pane's widgets still live: the window that holds them may
    // go before the pane.
    bool hasViews() const;
    // The option views under the picture, which share one place.
    std::array<QWidget *, 5> optionViews() const;
    // Shows exactly that option view (none for null).
    void showOptionView(const QWidget *shown);
    void connectControls();
    void moveGraphicsDivider(int position);

    // The formatter of large bin sizes, made at the first one: its
    // patterns are read from the application's resource once a process,
    // which a window opened on another pane does not wait for.
    const DSShortNumberFormatter &bigFormatter();

    std::unique_ptr<DSShortNumberFormatter> m_bigFormatter;  // see bigFormatter()
    std::unique_ptr<DSSmallNumberFormatter> m_lilFormatter;
    std::unique_ptr<DSStatsOutlineDelegate> m_outline;
    std::unique_ptr<DSBottomLineViewDelegate> m_bottomLine;
    std::unique_ptr<DSCovariateViewDelegate> m_covariate;
    // Made at the first showing of the censoring popover.
    std::unique_ptr<DSCensoringOptionsViewDelegate> m_censoring;
    QList<qint64> m_filteredColumns;
    double m_lastGraphicsPaneWidth = 0;
    DSSummaryNib::Outlets m_ui{};
    QPointer<QWidget> m_summaryView;
    QPointer<QTreeView> m_statsTable;
    QPointer<QSplitter> m_splitter;
    QMetaObject::Connection m_splitterObserver;
};
