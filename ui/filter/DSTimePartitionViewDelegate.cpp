/*
 * Supplies the popover that sets how finely a time column is cut into periods, and keeps its
 * slider and label in step with the partition. registerNib hands over the builder under the same
 * name that nibName() returns; once the objects exist, didLoadNib binds them by object name and
 * connects the slider. A slider move writes the level to the partition and reports the change to
 * the base, while refreshView goes the other way, from partition to widgets.
 */
#include "ui/filter/DSTimePartitionViewDelegate.h"

#include "model/DSTimeColumn.h"
#include "model/DSTimePartition.h"
#include "model/ds_row_mask.h"
#include "model/ds_time_units.h"
#include "ui/DSNib.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QObjectList buildTimePartitionPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("partition_popover"));
    auto *layout = new QVBoxLayout(popover);
    auto *slider = named(new QSlider(Qt::Horizontal), QStringLiteral("interval_slider"));
    slider->setRange(0, 12);
    slider->setPageStep(1);
    slider->setMinimumWidth(200);
    auto *label = named(new QLabel, QStringLiteral("interval_text_field"));
    label->setMinimumWidth(90);
    layout->addWidget(group(QStringLiteral("interval_view"), {new QLabel(QStringLiteral("Periods of")), label}, true));
    layout->addWidget(slider);
    return {popover};
}

} // namespace

DSTimePartitionViewDelegate::Outlets DSTimePartitionViewDelegate::bind(const QObjectList &objects)
{
    return {
        .intervalTextField = ds_bind_outlet<QLabel>(objects, "interval_text_field"),
        .intervalSlider = ds_bind_outlet<QSlider>(objects, "interval_slider"),
    };
}

void DSTimePartitionViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentTimePartition"), buildTimePartitionPopover);
}

DSTimePartition *DSTimePartitionViewDelegate::time_partition() const
{
    return dynamic_cast<DSTimePartition *>(partition());
}

QSlider *DSTimePartitionViewDelegate::interval_slider() const
{
    return m_ui.intervalSlider;
}

QLabel *DSTimePartitionViewDelegate::interval_text_field() const
{
    return m_ui.intervalTextField;
}

QString DSTimePartitionViewDelegate::labelForTimeUnit(qint64 unit)
{
    // Guards the table index below: a negative unit, or one past the last row, gives an empty
    // label.
    if (unit < 0 || unit >= ds_time_unit_count)
        return {};
    const ds_time_unit_s &row = ds_time_units[unit];
    if (row.multiplier == 1)
        return QStringLiteral("1 %1").arg(QString::fromUtf8(ds_time_unit_name(row.base)).toLower());
    return QStringLiteral("%1 %2").arg(row.multiplier).arg(QString::fromUtf8(ds_time_unit_plural_name(row.base)));
}

void DSTimePartitionViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    m_connections << QObject::connect(m_ui.intervalSlider, &QSlider::valueChanged, this,
                                      [this](int level) { setTimeResolutionLevel(level); });
    // The base runs last, when the widgets are already bound and connected.
    DSPartitionViewDelegate::didLoadNib();
}

void DSTimePartitionViewDelegate::teardown()
{
    // The widgets go with the base's teardown.
    m_ui = {};
    DSPartitionViewDelegate::teardown();
}

void DSTimePartitionViewDelegate::refreshView(QObject *)
{
    DSTimePartition *edited = time_partition();
    auto *column = edited ? ds_kind_cast<DSTimeColumn>(edited->column()) : nullptr;
    // The flag ends a refresh started from within this one. A column of another kind, or widgets
    // not bound yet, leaves the view untouched.
    if (m_isRefreshing || !column || !interval_slider())
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    {
        // Without the blocker setValue would emit valueChanged, and the connected lambda would
        // write the level back as if the user had moved the slider.
        const QSignalBlocker blocker(interval_slider());
        interval_slider()->setValue(int(edited->time_resolution_level()));
    }
    const DSRowMaskRef &counted = mask();
    // The unit is worked out from the times the mask counts, so the label can change with the mask
    // while the level stays the same.
    const ds_time_stats_s stats = column->calculateStatsForMask(ds_mask_data(counted), ds_mask_length(counted), 1);
    interval_text_field()->setText(labelForTimeUnit(edited->timeUnitForStats(stats)));
}

void DSTimePartitionViewDelegate::setTimeResolutionLevel(int level)
{
    if (DSTimePartition *edited = time_partition()) {
        edited->setTime_resolution_level(level);
        partitionDidChange(interval_slider());
    }
}
