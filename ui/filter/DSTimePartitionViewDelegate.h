#pragma once

#include "ui/filter/DSPartitionViewDelegate.h"

class DSTimeColumn;
class DSTimePartition;
class QLabel;
class QSlider;

// The popover of a time column's partition: a slider of how many units
// finer than the coarsest sensible one the periods are, and a label naming
// the resulting period ("1 hour", "7 days", "1000 years") over the column's
// times under the popover's mask.
//
// Main thread only; one per document window.
class DSTimePartitionViewDelegate : public DSPartitionViewDelegate
{
public:
    QString nibName() const override { return QStringLiteral("DSStatDocumentTimePartition"); }
    static void registerNib();

    // The file's widgets; all null before it is built and after teardown.
    struct Outlets
    {
        QLabel *intervalTextField;
        QSlider *intervalSlider;
    };
    // The file's widgets among the objects it built; a widget missing is
    // fatal.
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    DSTimePartition *time_partition() const;

    // The name of a period of the unit (a row of ds_time_units): "1 minute"
    // for one base unit, else the multiplier and the base unit's plural,
    // "15 minutes".
    static QString labelForTimeUnit(qint64 unit);

    void refreshView(QObject *sender) override;
    // The slider: the periods become that many units finer.
    void setTimeResolutionLevel(int level);

    QSlider *interval_slider() const;
    QLabel *interval_text_field() const;

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
};
