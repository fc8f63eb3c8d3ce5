#pragma once

#include "ui/panes/DSModelOutlineDelegate.h"

#include <QList>

#include <memory>

class DSColumnCategory;
class DSModelOutlineHost;
class DSOutcomeVariable;
class DSRegressionModel;
class DSDocumentContext;

// The data source of the model pane's outcome outline: one row per outcome
// of the active model in index order, under an outcome treated as
// categories (or a Cox outcome with causes) one row per category, with the
// fit's statistics. The selected row is the model's active outcome and the
// outcome's active category; expansion lives in each outcome's
// is_expanded. Outcome rows and category rows drag out and drop back to
// reorder; an explanatory variable dropped here becomes an outcome.
//
// Items: an outcome row has internal id 0, a category row the outcome's
// row plus 1. The rows are the outcomes and categories as last announced;
// reloadData() announces those that came, went and moved since, and resets
// only for another model's outcomes.
//
// Main thread only. The owner (the model pane) outlives the data source.
class DSOutcomeOutlineDelegate : public DSModelOutlineDelegate
{
public:
    static constexpr char k_outcomesType[] = "org.quillmoth.ostrel.outcome-variables-index";
    static constexpr char k_categoriesType[] = "org.quillmoth.ostrel.outcome-categories-index";
    static constexpr char k_explanatoryType[] = "org.quillmoth.ostrel.explanatory-variables-index";

    explicit DSOutcomeOutlineDelegate(DSStatDocumentViewDelegate *owner);

    // Resets the rows, hides the columns the model's mask leaves out, opens
    // the outcomes whose is_expanded is set and selects the active outcome
    // (its active category's row when it has one) without acting on it.
    void reloadData();

    // Rows.
    DSOutcomeVariable *outcomeOfItem(const QModelIndex &item) const;
    // The category of a category row; null for an outcome row.
    std::shared_ptr<DSColumnCategory> categoryOfItem(const QModelIndex &item) const;
    QModelIndex itemOfOutcome(const DSOutcomeVariable *outcome) const;
    static bool isOutcomeExpandable(DSOutcomeVariable *outcome);
    // The outcomes of the selected outcome rows, in row order.
    QList<DSOutcomeVariable *> selectedOutcomeVariables() const;
    // The document's selected outcomes: its model pane's outline's.
    static QList<DSOutcomeVariable *> selectedOutcomeVariables(DSDocumentContext *document);

    // "4 μs", "2.50 ms", "0.03 s" for a running time in milliseconds; none
    // for NaN.
    static QString stringForRunningTime(double milliseconds);

    // Cells.
    QVariant valueForOutcome(DSOutcomeVariable *outcome, const QString &identifier) const;
    QVariant valueForCategory(DSOutcomeVariable *outcome, qint64 index, const QString &identifier) const;

    // Hooks of the base.
    QVariant valueForItem(const QModelIndex &item, const QString &identifier) const override;
    QVariant placeholderValueForItem(const QModelIndex &item, const QString &identifier) const override;
    const DSPlatformNumberFormatter *numberFormatterForItem(const QModelIndex &item, const QString &identifier,
                                                            DSStyle *style) const override;
    QColor textColorForItem(const QModelIndex &item, const QString &identifier, DSStyle *style) const override;

    // The Delete command on the selected row (the outline view's).
    void deleteSelectedOutcome();

    int rowCount(const QModelIndex &parent = {}) const override;
    QList<const void *> topLevelItemsNow() const override;
    QList<const void *> childrenNow(const void *item) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Outcome rows write their indexes ("0-2"), category rows
    // "outcome:category" pairs; a mixed or empty drag writes nothing.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected:
    void selectionDidChange() override;
    void itemDidExpand(const QModelIndex &item) override;
    void itemWillCollapse(const QModelIndex &item) override;

private:
    // The index among its outcome's categories of a category row's category:
    // the row's own while the categories stand as announced.
    qint64 categoryIndexOfItem(const QModelIndex &item) const;
    // Whether the drag comes from the explanatory outline of the same pane.
    bool isFromExplanatoryOutline(const QMimeData *data) const;
    // The drop steps; each answers what it moved.
    void dropExplanatoryVariable(const QString &text, int row);
    QList<DSOutcomeVariable *> takeOutOutcomes(const QString &text, int row, qint64 *before);
    QList<qint64> dropCategories(const QString &text, DSOutcomeVariable *outcome, int row);
    void selectAfterDrop(const QList<DSOutcomeVariable *> &outcomes, DSOutcomeVariable *categoriesOutcome,
                         const QList<qint64> &categories);

    // The outcomes listed at the last reload, in row order.
    QList<DSOutcomeVariable *> m_listedOutcomes;
};
