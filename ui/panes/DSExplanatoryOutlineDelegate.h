#pragma once

#include "ui/panes/DSModelOutlineDelegate.h"

#include <QHash>
#include <QImage>
#include <QList>

#include <deque>
#include <memory>

class DSBitmapContext;
class DSExplanatoryVariable;
class DSModelOutlineHost;
class DSOutcomeVariable;
class DSRegressionEstimate;
class DSRegressionModel;
class DSDocumentContext;

// The data source of the model pane's explanatory outline: one row per
// explanatory variable of the active model in index order, then the
// constant's row; under a variable with several meaningful category
// estimates one row per estimate, under a variable with higher powers one
// row per extra power. Each row shows whether the term is in the model, its
// estimate, standard error, test statistic, significance bars, p-value,
// confidence intervals and a 105 x 13 point picture of its sampling
// distribution, every number the estimate's own in the active outcome's
// active coefficient set (all sets: -1).
//
// Items: a top-level row (variable or constant) has internal id 0, an
// estimate row its variable's row plus 1. The rows are the variables, the
// trailing rows and the estimates as last announced; reloadData() announces
// those that came, went and moved since, and resets only for another
// model's variables.
//
// The pictures are drawn into one 210 x 26 pixel bitmap the data source
// owns and kept as images until the next reload, so a repaint draws none.
//
// Main thread only. The owner (the model pane) outlives the data source.
class DSExplanatoryOutlineDelegate : public DSModelOutlineDelegate
{
public:
    static constexpr char k_explanatoryType[] = "org.quillmoth.ostrel.explanatory-variables-index";
    static constexpr int preview_image_width = 210;
    static constexpr int preview_image_height = 26;

    explicit DSExplanatoryOutlineDelegate(DSStatDocumentViewDelegate *owner);
    ~DSExplanatoryOutlineDelegate() override;

    DSOutcomeVariable *active_outcome() const;

    // The base's, with the picture and bar cells.
    void attachOutline(QTreeView *outline);
    // Announces the rows that changed, forgets the pictures, hides the columns the model's mask
    // leaves out, opens the variables whose is_expanded is set and selects
    // the active variable (its active estimate's row when it has one)
    // without acting on it.
    void reloadData();

    // Rows.
    QList<DSExplanatoryVariable *> variables() const;
    // The variable of a variable row or of an estimate row; null for the
    // constant's row.
    DSExplanatoryVariable *variableOfItem(const QModelIndex &item) const;
    // The estimate of an estimate row, of the constant's row or of a
    // threshold's row; null for a variable row.
    DSRegressionEstimate *estimateOfItem(const QModelIndex &item) const;
    // The top-level rows after the variables: the constant's; in its place
    // an ordered fit's thresholds, one row each; none for a
    // proportional-hazards model, which has no constant.
    enum class TrailingRows { Constant, Thresholds, None };
    TrailingRows trailingRows() const;
    int trailingRowCount() const;
    bool isConstantItem(const QModelIndex &item) const;
    bool isThresholdItem(const QModelIndex &item) const;
    // The constant's row or a threshold's.
    bool isTrailingItem(const QModelIndex &item) const { return isConstantItem(item) || isThresholdItem(item); }
    bool isVariableItem(const QModelIndex &item) const;
    QModelIndex itemOfVariable(const DSExplanatoryVariable *variable) const;
    static bool isVariableExpandable(DSExplanatoryVariable *variable);
    // The estimate a variable row shows on its own row, or null.
    static DSRegressionEstimate *estimateForExplanatoryVariable(DSExplanatoryVariable *variable);
    // The variables of the selected variable rows, in row order.
    QList<DSExplanatoryVariable *> selectedExplanatoryVariables() const;
    static QList<DSExplanatoryVariable *> selectedExplanatoryVariables(DSDocumentContext *document);
    bool selectedRowIsVariable() const;

    // Significance bars: 3, 2, 1 or 0 by the thresholds of the scheme (none
    // for NaN and for schemes other than 0 to 3).
    static int numberOfBarsForPValue(double p, qint64 scheme);
    // The user default "significance_scheme".
    static qint64 significanceScheme();

    // Cell values by row kind; NaN where there is nothing.
    double coefficientValueForEstimate(const DSRegressionEstimate *estimate, qint64 set) const;
    double standardErrorValueForEstimate(const DSRegressionEstimate *estimate, qint64 set) const;
    double zScoreValueForEstimate(const DSRegressionEstimate *estimate, qint64 set) const;
    double pValueForEstimate(const DSRegressionEstimate *estimate, qint64 set, qint64 hypothesis) const;
    double pValueForExplanatoryVariable(DSExplanatoryVariable *variable, qint64 set) const;
    // The interval at the confidence (a percentage); invalid when the
    // coefficient or the standard error is NaN.
    QVariant confidenceIntervalForEstimate(const DSRegressionEstimate *estimate, qint64 set, double confidence) const;
    // The picture of the estimate's sampling distribution; null where none
    // is drawn.
    QImage imageForEstimate(const DSRegressionEstimate *estimate, qint64 set, DSStyle *style);

    // Hooks of the base.
    QVariant valueForItem(const QModelIndex &item, const QString &identifier) const override;
    QVariant placeholderValueForItem(const QModelIndex &item, const QString &identifier) const override;
    const DSPlatformNumberFormatter *numberFormatterForItem(const QModelIndex &item, const QString &identifier,
                                                            DSStyle *style) const override;
    QColor textColorForItem(const QModelIndex &item, const QString &identifier, DSStyle *style) const override;
    bool isItemEnabled(const QModelIndex &item, const QString &identifier) const override;
    bool shouldFormatNumber(const QModelIndex &item, const QString &identifier) const override;
    bool shouldParenthesizeNumber(double value, const QModelIndex &item, const QString &identifier) const override;
    bool shouldParenthesizeString(const QString &value, const QModelIndex &item,
                                  const QString &identifier) const override;
    bool shouldWriteItemToPasteboard(const QModelIndex &item) const override;
    qint64 indexOfItem(const QModelIndex &item) const override;
    QString pasteboardItemType() const override;

    // The Delete command on the selected variable row (others beep).
    void deleteSelectedVariable();

    int rowCount(const QModelIndex &parent = {}) const override;
    QList<const void *> topLevelItemsNow() const override;
    QList<const void *> childrenNow(const void *item) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected:
    void selectionDidChange() override;
    void itemDidExpand(const QModelIndex &item) override;
    void itemWillCollapse(const QModelIndex &item) override;

private:
    // The threshold a threshold's row shows (its place among the fit's
    // thresholds), or -1 for any other row.
    int thresholdOfItem(const QModelIndex &item) const;
    // The place among a variable's estimates of its first child row's.
    static int childOffset(DSExplanatoryVariable *variable);
    // The coefficient set the cells show (-1: all of the outcome's).
    qint64 coefficientSet() const;
    // The estimate whose cells a row shows: an estimate row's, the
    // constant's, a variable row's single one.
    DSRegressionEstimate *cellEstimateOfItem(const QModelIndex &item) const;
    QVariant valueForEstimateCell(const DSRegressionEstimate *estimate, const QString &identifier) const;
    QVariant valueForVariableCell(DSExplanatoryVariable *variable, const QString &identifier) const;
    bool isRedVariable(DSExplanatoryVariable *variable, const QModelIndex &item) const;
    bool isRedEstimate(const DSRegressionEstimate *estimate) const;
    // The axis ends of the estimate's picture (shared by a categorical
    // variable's estimates).
    std::pair<double, double> previewAxisEnds(const DSRegressionEstimate *estimate, qint64 set, bool oddsRatios) const;

    std::unique_ptr<DSBitmapContext> m_preview;
    // Pictures drawn since the last reload, by estimate and set.
    QHash<std::pair<const DSRegressionEstimate *, qint64>, QImage> m_images;
    // The rows listed at the last reload: the model's variables in row
    // order, then the trailing rows of that kind and count. (The model is
    // compared, never read.)
    const DSRegressionModel *m_listedModel = nullptr;
    QList<DSExplanatoryVariable *> m_listedVariables;
    TrailingRows m_listedTrailing = TrailingRows::None;
    int m_listedTrailingCount = 0;
    // The keys of the trailing rows: objects of the data source's own, so a
    // refit (a new constant estimate) keeps the constant's row. A deque:
    // growing it moves no key.
    char m_constantKey = 0;
    std::deque<char> m_thresholdKeys;
};
