#pragma once

#include "model/DSRowMask.h"
#include "model/util/ds_corr.h"
#include "ui/window/DSStatDocumentOutlineDelegate.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <memory>

class DSColumn;
class DSColumnCategory;
class DSColumnSummary;
class DSCovariateViewDelegate;
class DSTable;

// The data source of the covariate outline: the columns of the covariate
// pane's filtered list, each column treated as categories (neither an
// indicator nor a time column) expandable into the non-empty categories of
// its cached summary. Its cells: the "enabled" check box (the column is in
// the table's covariate set), the "name", and how the row relates to the
// summary pane's active column (and its active category): "correlation",
// "covariance", "r-squared" and "p-value", with the rows that are not
// significant drawn light grey.
//
// A row's statistics are computed the first time one of its cells is
// painted after a reload, under the row mask fetched at that reload, and
// kept until the next reload: hidden statistic columns and rows scrolled
// out of sight cost nothing.
//
// Selecting rows sets the table's covariate selection; the pane's own
// mirroring of it (while it refreshes) is ignored. While the table's
// model-building padlock is open, a click in the check-box column checks or
// unchecks without selecting the row.
//
// Main thread only. The owner (not owned) outlives the data source.
class DSCovariateOutlineDelegate : public DSStatDocumentOutlineDelegate
{
public:
    using Category = std::shared_ptr<DSColumnCategory>;

    // The cell columns, in order.
    static const QStringList &columnIdentifiers();

    explicit DSCovariateOutlineDelegate(DSCovariateViewDelegate *owner);
    ~DSCovariateOutlineDelegate() override;

    DSCovariateViewDelegate *covariate_delegate() const { return m_owner; }
    DSTable *active_table() const;

    // Shows the model in the outline and follows its selection and clicks.
    void attachOutline(QTreeView *outline);
    // Rebuilds the pane's filtered list, refetches the row mask, forgets the
    // rows' statistics and resets every row.
    void reloadData();

    // Rows. The column of a row (a category row's column), null when the
    // column listed there at the last reload is gone from its place; the
    // category of a category row (null for a column row).
    DSColumn *columnOfItem(const QModelIndex &item) const;
    Category categoryOfItem(const QModelIndex &item) const;
    QModelIndex itemOfColumn(const DSColumn *column) const;
    // The row of the category under its column's row (invalid when the
    // column is not listed or the category is not among its summary's).
    QModelIndex itemOfCategory(const DSColumnCategory *category) const;
    static bool isColumnExpandable(const DSColumn *column);

    // The statistics of one row, as the statistic cells show them.
    struct RowStatistics
    {
        ds_corr_s record;
        double p_value;
    };
    RowStatistics statisticsForItem(const QModelIndex &item) const;

    // Whether a press in the cell column may select the item's row: not
    // while the padlock is open and the press is in the check-box column.
    bool shouldSelectItem(const QModelIndex &item, int clickedColumn) const;

    // The correlation record of active column A (with its category a, or
    // none) against covariate V (with its category v, or none):
    //  - v and a: the phi correlation of their memberships;
    //  - v only: A's point-biserial correlation with v's membership, when A
    //    is neither a time column nor treated as categories;
    //  - a only: the correlation of a's membership with V, when V is not
    //    treated as categories;
    //  - neither: Pearson's r of A and V, when neither is treated as
    //    categories.
    // Otherwise (or with no A or V) correlation, covariance, squared
    // correlation and p-value are NaN. The record's p-value is that of
    // Fisher's z of r.
    static ds_corr_s CorrelationStructForColumn(DSColumn *column, const Category &category, DSColumn *covariate,
                                                const Category &covariateCategory, const uint8_t *mask,
                                                qint64 length);
    // The p-value of the relation when the record above has no correlation:
    //  - v given: NaN with a given; A a time column: the independence of
    //    A's periods (the unit of A's cached summary) with [v]; A treated as
    //    categories: Pearson's chi-square of A with [v]; else NaN;
    //  - a given: Pearson's chi-square of V with [a];
    //  - neither: A a time column: the independence of its periods with V;
    //    A numeric and V treated as categories: the one-way ANOVA F of A
    //    across V's categories; A treated as categories: Pearson's
    //    chi-square of A with V; else NaN.
    // A statistic that is NaN gives NaN.
    static double PValueForColumn(DSColumn *column, const Category &category, DSColumn *covariate,
                                  const Category &covariateCategory, const uint8_t *mask, qint64 length);
    // The p-value a row shows: the record's when its correlation is a
    // number, else PValueForColumn's.
    static double pValueOfRow(const ds_corr_s &record, DSColumn *column, const Category &category,
                              DSColumn *covariate, const Category &covariateCategory, const uint8_t *mask,
                              qint64 length);

    // Hooks of the base.
    QString columnIdentifier(int section) const override;
    QVariant valueForItem(const QModelIndex &item, const QString &identifier) const override;
    QVariant placeholderValueForItem(const QModelIndex &item, const QString &identifier) const override;
    QColor textColorForItem(const QModelIndex &item, const QString &identifier, DSStyle *style) const override;
    bool isItemEnabled(const QModelIndex &item, const QString &identifier) const override;
    bool shouldFormatNumber(const QModelIndex &item, const QString &identifier) const override;
    const DSPlatformNumberFormatter *numberFormatterForItem(const QModelIndex &item, const QString &identifier,
                                                            DSStyle *style) const override;

    QList<const void *> topLevelItemsNow() const override;
    QList<const void *> childrenNow(const void *item) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The check box: checked adds the row's column to the covariate set,
    // unchecked removes it; then the pane refreshes.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectionDidChange();
    std::shared_ptr<DSColumnSummary> summaryOfColumn(DSColumn *column) const;
    bool isCheckBoxCell(const QModelIndex &index) const;
    static quint64 keyOfItem(const QModelIndex &item);
    // The two sides of a row's statistics: the active table's active column
    // and category, and the row's covariate column and category.
    struct RowSides
    {
        DSColumn *active;
        Category activeCategory;
        DSColumn *covariate;
        Category covariateCategory;
    };
    RowSides sidesOfItem(const QModelIndex &item) const;
    // Completes a row's statistics from its correlation record and keeps
    // them until the next reload.
    RowStatistics keepStatistics(const QModelIndex &item, const ds_corr_s &record) const;
    // Computes together the correlations of the rows shown from item on
    // that have none yet, when the active column and those rows' columns
    // are plain numeric or time columns.
    void correlateShownRowsFrom(const QModelIndex &item) const;

    DSCovariateViewDelegate *m_owner;
    DSRowMaskRef m_mask;
    // The column of each row at the last reload. Compared, never followed.
    QList<DSColumn *> m_listedColumns;
    // The rows' statistics since the last reload, by row key.
    mutable QHash<quint64, RowStatistics> m_statistics;
};
