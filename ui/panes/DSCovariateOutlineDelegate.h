#pragma once

#include "model/DSRowMask.h"
#include "model/util/ds_corr.h"
#include "ui/document/DSStatDocumentOutlineDelegate.h"

#include <QHash>
#include <QList>
#include <QPointer>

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
// A row's statistics are computed when one of its statistic cells is
// shown (hidden statistic columns and rows scrolled out of sight cost
// nothing), its test's p-value only while the "p-value" column shows or a
// colour needs it, under the row mask fetched at the last reload. They are
// kept for the row's pair of columns and categories while the row mask, the
// two columns' statistics (DSColumn::statisticsVersion()) and the document
// stay the same: a store change notification forgets them all, so does
// another row mask. Choosing a column again costs nothing.
//
// In the application they are computed off the window's thread
// (DSStatisticsQueue), a cell showing nothing and its text the plain
// colour until its row's statistics arrive; the outline paints from what
// is computed only.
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

    // The statistics of one row, as the statistic cells show them: the
    // record, and the p-value (NaN while not known).
    struct RowStatistics
    {
        ds_corr_s record;
        double p_value;
    };
    // The row's statistics, with its p-value when withPValue (else the
    // record's alone, NaN without a correlation). What is not known yet is
    // computed, in the application off the window's thread: until it
    // arrives the answer is all NaN (known false).
    RowStatistics statisticsForItem(const QModelIndex &item, bool withPValue, bool *known = nullptr) const;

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
    // A row's pair: the active column and its category (-1: none), the
    // covariate and its category, by their index in their summaries.
    struct RowKey
    {
        const DSColumn *active;
        qint64 activeCategory;
        const DSColumn *covariate;
        qint64 covariateCategory;
        bool operator==(const RowKey &other) const = default;
        friend size_t qHash(const RowKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.active, key.activeCategory, key.covariate, key.covariateCategory);
        }
    };
    // What is known of a row's pair, and of which statistics of its columns.
    struct Known
    {
        RowStatistics statistics;
        bool hasPValue;
        quint64 activeVersion;
        quint64 covariateVersion;
    };
    // A row's pair and the objects it computes from.
    struct RowSides
    {
        DSColumn *active;
        Category activeCategory;
        DSColumn *covariate;
        Category covariateCategory;
        RowKey key() const;
    };

    void selectionDidChange();
    std::shared_ptr<DSColumnSummary> summaryOfColumn(DSColumn *column) const;
    bool isCheckBoxCell(const QModelIndex &index) const;
    // The two sides of a row's statistics: the active table's active column
    // and category, and the row's covariate column and category; in the
    // application, a category only when its column's summary is computed
    // (painting computes none).
    RowSides sidesOfItem(const QModelIndex &item) const;
    // What is known of the pair (null when nothing, or only under other
    // statistics of its columns).
    const Known *knownOf(const RowSides &sides) const;
    // Has the pair's statistics computed (with the p-value when asked):
    // the correlations of the shown rows of plain numeric or time columns
    // against a plain active column in one job, any other row alone.
    void request(const QModelIndex &item, const RowSides &sides, bool withPValue) const;
    // The rows shown from item on whose pairs are plain correlations not
    // known or asked for yet.
    QList<RowSides> shownCorrelationRowsFrom(const QModelIndex &item) const;
    // Keeps what a job computed, unless the statistics it computed on went
    // meanwhile, and has the row's cells drawn again.
    void keep(const RowSides &sides, const RowStatistics &statistics, bool hasPValue, quint64 epoch) const;
    // Forgets every pair's statistics and drops the jobs not begun.
    void forgetStatistics() const;
    // Follows the store's change notifications of the owner's document.
    void followStore();

    DSCovariateViewDelegate *m_owner;
    DSRowMaskRef m_mask;
    // The column of each row at the last reload. Compared, never followed.
    QList<DSColumn *> m_listedColumns;
    // The pairs' statistics under m_mask, and the pairs asked for.
    mutable QHash<RowKey, Known> m_known;
    mutable QHash<RowKey, bool> m_asked;
    // Moves at every forgetting: a job's result of an earlier count is
    // dropped.
    mutable quint64 m_epoch = 0;
    // Set while a job's completion runs inside request() (synchronous
    // mode): the cell that asked reads the result itself.
    mutable bool m_requesting = false;
    QPointer<QObject> m_followedStore;
};
