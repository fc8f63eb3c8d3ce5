/*
 * Keeps one table row per date component, whose index serves as the item's tag, so reordering the
 * rows changes the tags. Titles and entities are looked up by that index, and enabling compares
 * the coarsest unit among the columns with the row's limit.
 */
#include "ui/menus/DSColumnExtractDateComponentMenuDelegate.h"

#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"

#include <algorithm>

namespace {

// The limits work only because coarser units have larger values.
struct DateComponent
{
    const char *title;
    const char *entity;
    // The coarsest unit of a column the component can be taken from.
    int64_t coarsestUnit;
};

// By tag.
const DateComponent k_components[] = {
    {"Year", "DSComputeGregorianYearColumn", ds_time_unit_year},
    {"ISO Week-Numbering Year", "DSComputeISOWeekNumberingYearColumn", ds_time_unit_week},
    {"Quarter", "DSComputeQuarterOfYearColumn", ds_time_unit_quarter},
    {"Month", "DSComputeMonthOfYearColumn", ds_time_unit_month},
    {"Day of Month", "DSComputeDayOfMonthColumn", ds_time_unit_day},
    {"Day of Year", "DSComputeDayOfYearColumn", ds_time_unit_day},
    {"Week", "DSComputeWeekOfYearColumn", ds_time_unit_week},
    {"Day of Week", "DSComputeDayOfWeekColumn", ds_time_unit_day},
};
constexpr int k_componentCount = int(std::size(k_components));

} // namespace

DSColumnExtractDateComponentMenuDelegate::DSColumnExtractDateComponentMenuDelegate(DSDocumentContext *document,
                                                                                   QObject *parent)
    : DSColumnExtractComponentMenuDelegate(document, tr("Extract Date Component"),
                                           QStringLiteral("extract_date_component_menu"), parent)
{
}

QList<DSColumnExtractComponentMenuDelegate::Item> DSColumnExtractDateComponentMenuDelegate::items() const
{
    QList<Item> list;
    for (int tag = 0; tag < k_componentCount; ++tag)
        list.append({QString::fromLatin1(k_components[tag].title), tag});
    return list;
}

bool DSColumnExtractDateComponentMenuDelegate::enablesTag(int tag, const QList<DSColumn *> &columns) const
{
    // Starting at day makes an hour or minute column count as a day one, which passes each row's
    // limit. An empty list of columns passes too.
    int64_t coarsest = ds_time_unit_day;
    for (DSColumn *column : columns) {
        auto *time = ds_kind_cast<DSTimeColumn>(column);
        if (!time || time->isTimeOfDay() || time->maximumTimeUnit() < 0)
            return false;
        coarsest = std::max<int64_t>(coarsest, time->maximumTimeUnit());
    }
    if (tag < 0 || tag >= k_componentCount)
        return true;
    // With a day column and a month column the coarsest is month: Year, Quarter and Month stay
    // enabled, while the week and day items do not.
    return coarsest <= k_components[tag].coarsestUnit;
}

QString DSColumnExtractDateComponentMenuDelegate::entityForTag(int tag) const
{
    return tag >= 0 && tag < k_componentCount ? QString::fromLatin1(k_components[tag].entity) : QString();
}
