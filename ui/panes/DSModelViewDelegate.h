#pragma once

#include "charts/DSCoefficientPictureOwner.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSModelNib.h"
#include "ui/panes/DSModelOutlineHost.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

struct DSPaneInfo;
class DSCoefficientPictureView;
class DSCoxModelOptionsViewDelegate;
class DSModelOutlines;
class DSExplanatoryVariable;
class DSOutcomeVariable;
class DSPopUpButton;
class DSRegressionMenuDelegate;
class DSRegressionModel;
class DSRegressionPlotAgainstMenuDelegate;
class DSResidualPictureView;
class DSResultsTableDelegate;
class DSResultsTableView;
class DSSplitter;
class DSTable;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;

// The model pane: where a user builds a regression model of the active
// table and reads its results. The outcomes with their model and role
// options and the residual picture, beside the explanatory variables with
// the variance and fixed-effects options and the coefficient picture, over
// the predictions table.
//
// The pane holds no model state: every control writes one attribute of the
// active model, its active outcome or its active explanatory variable, then
// takes the rung of the document's invalidation ladder that the attribute
// needs (a new fit, new panels, new outcome vectors, or a plain refresh);
// every refresh reads the entities back into the controls. Fits run in the
// document's refresh, before the pane refreshes, on the main thread.
//
// The outcome and explanatory outlines sit in the two containers
// "outcome_outline_container" and "explanatory_outline_container" at the
// top of each side; the pane is the host they ask for refreshes, and their
// selections are the variables the model menus act on.
//
// Main thread only.
class DSModelViewDelegate : public DSStatDocumentViewDelegate,
                            public DSCoefficientPictureOwner,
                            public DSModelOutlineHost
{
public:
    DSModelViewDelegate();
    ~DSModelViewDelegate() override;
    // The pane's id and its description, registered by ds_register_panes().
    static const QString paneId;
    static DSPaneInfo paneInfo();

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentModel"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentModel" and the Cox
    // options' file.
    static void registerNib();

    // Tears the Cox options down first, then the base.
    void teardown() override;

    // Refreshes: the whole pane (explanatory side, outcome side, the
    // predictions and the estimation command), and the parts the outlines
    // and menus ask for after their own changes. Guarded by is_refreshing().
    void refreshView(QObject *sender) override;
    void refreshOutcomeView(QObject *sender) override;
    void refreshExplanatoryView(QObject *sender) override;
    void refreshCoefficientView(QObject *sender) override;
    // Redraws the strips of the residual picture 40 points wide around the
    // category positions of the estimate indexes.
    void refreshScatterplotForEstimateIndexes(const QList<qint64> &indexes) override;

    // The outcomes or explanatory variables a context menu acts on: the
    // selected rows of the outlines.
    QList<DSOutcomeVariable *> selectedOutcomeVariables() const;
    QList<DSExplanatoryVariable *> selectedExplanatoryVariables() const;
    // The coefficient picture's selection: the active explanatory variable,
    // or its active estimate.
    QList<DSExplanatoryOutlineItem> selectedExplanatoryItems() const override;

    // The predictions table (results pane) under the model view.
    void showHideResults(QObject *sender);
    void showResultsPane();
    void hideResultsPane();
    bool resultsPaneCollapsed() const;
    double lastResultsPaneHeight() const { return m_lastResultsPaneHeight; }
    void rebuildResultsTable() override;
    void refreshResults(QObject *sender);

    // Toggles the Cox options popover above the sender.
    void showCoxModelOptions(QWidget *anchor);
    void openROCCurveHelp(QObject *sender);
    void openRobustSEHelp(QObject *sender);

    // Actions of the pane's controls (each reads its sender's state or tag).
    void selectCardinalModel(DSPopUpButton *sender);
    void selectBinaryModel(int tag);
    void selectCategoryModel(int tag);
    void toggleApplyWeights(QAbstractButton *box);
    void toggleRobustStandardErrors(QAbstractButton *box);
    void toggleClusteredStandardErrors(QAbstractButton *box);
    void toggleFixedEffects(QAbstractButton *box);
    void selectScalarNullHypothesis(int tag);
    void selectVectorNullHypothesis(DSPopUpButton *sender);
    void setResidualGraphBinaryType(QAbstractButton *sender);
    void setResidualGraphLinearType(QObject *sender);

    DSTable *active_table() const;
    DSRegressionModel *active_model() const;
    DSOutcomeVariable *active_outcome() const;

    // The pane's widgets, all null until its file is built; valid while
    // model_view() lives.
    const DSModelNib::Outlets &outlets() const { return m_ui; }
    QWidget *model_view() const { return m_modelView; }
    DSSplitter *results_splitter() const;
    QWidget *results_pane() const;
    DSResultsTableView *results_table() const;
    DSResultsTableDelegate *results_table_delegate() const { return m_results.get(); }
    DSCoefficientPictureView *hypothesis_tester() const;
    DSResidualPictureView *residual_scatterplot() const override;
    // The outlines in their containers; null before the interface file
    // loaded.
    DSOutcomeOutlineView *outcome_table() const override;
    DSExplanatoryOutlineView *explanatory_table() const override;
    DSCoxModelOptionsViewDelegate *cox_model_delegate() const { return m_cox.get(); }
    // The menu delegate of a pop-up of the pane, by the pop-up's name.
    DSRegressionMenuDelegate *menuDelegate(const char *buttonName) const;

protected:
    void didLoadNib() override;
    void unregisterObservers() override;

private:
    void connectControls();
    // Whether the pane's widgets still live: the window that holds them may
    // go before the pane.
    bool hasViews() const;
    // Checks the group's cell of the tag, or none when no cell has it.
    static void selectCell(QButtonGroup *group, qint64 tag);
    // The enabling rule of the add-to-model button.
    bool addToModelEnabled(DSRegressionModel *model) const;
    void updateMenus(std::initializer_list<const char *> buttonNames) const;
    void moveResultsDivider(int paneHeight);
    // The model's flag takes the check box's state; a new fit follows.
    void setModelFlag(QAbstractButton *box, void (DSRegressionModel::*set)(bool));

    DSModelNib::Outlets m_ui{};
    QPointer<QWidget> m_modelView;
    std::unique_ptr<DSCoxModelOptionsViewDelegate> m_cox;
    std::unique_ptr<DSModelOutlines> m_outlines;
    std::unique_ptr<DSResultsTableDelegate> m_results;
    std::vector<std::pair<QString, DSRegressionMenuDelegate *>> m_menus;
    QMetaObject::Connection m_splitterObserver;
    double m_lastResultsPaneHeight = 100;
};
