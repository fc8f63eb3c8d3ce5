#pragma once
// The four column-visibility menus (DSTableColumnMenuDelegate): which
// columns the summary and covariate outlines show (masks on the active
// table) and which the model's outcome and explanatory tables show (masks on
// the active table's active model).

#include "ui/panes/DSTableColumnMenuDelegate.h"

// The summary statistics outline: "Column Name" to "Median Absolute
// Deviation"; the summary pane shows its columns by the mask.
class DSSummaryTableColumnMenuDelegate : public DSTableColumnMenuDelegate
{
    Q_OBJECT

public:
    explicit DSSummaryTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);
    QList<ItemInfo> menuItemInfo() const override;

protected:
    DSManagedObject *maskOwner() const override;
};

// The covariate outline: name, correlation, R², covariance and p-value.
class DSCovariateTableColumnMenuDelegate : public DSTableColumnMenuDelegate
{
    Q_OBJECT

public:
    explicit DSCovariateTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);
    QList<ItemInfo> menuItemInfo() const override;

protected:
    DSManagedObject *maskOwner() const override;
};

// The model's outcome table: name, model, count, R², adjusted R²,
// log-likelihood and running time (bit 8 unused).
class DSOutcomeTableColumnMenuDelegate : public DSTableColumnMenuDelegate
{
    Q_OBJECT

public:
    explicit DSOutcomeTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);
    QList<ItemInfo> menuItemInfo() const override;

protected:
    DSManagedObject *maskOwner() const override;
};

// The model's explanatory table: name, coefficient (titled after the
// active outcome's coefficient header), standard error, picture, z-score
// (titled after its statistic), p-value, significance and at most one of
// the 90%, 95% and 99% confidence intervals (bits 0x700, exclusive).
class DSExplanatoryTableColumnMenuDelegate : public DSTableColumnMenuDelegate
{
    Q_OBJECT

public:
    static constexpr qint64 confidenceIntervalBits = 0x700;

    explicit DSExplanatoryTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);
    QList<ItemInfo> menuItemInfo() const override;
    // A confidence-interval item replaces the interval bits by its own
    // (none for "No Confidence Interval"); other items toggle.
    void setColumnVisibility(QAction *item) override;
    void menuNeedsUpdate(QMenu *menu) override;

protected:
    DSManagedObject *maskOwner() const override;
    bool isItemOn(const ItemInfo &info, qint64 mask) const override;
};
