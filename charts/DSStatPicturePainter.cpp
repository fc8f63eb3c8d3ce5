/*
 * Shared defaults and helpers for the painters of one-variable pictures. painterForColumn walks a
 * painter list until a willDrawColumn answers yes, and a painter can base that answer on
 * linkAcceptsColumn. summaryForColumn then supplies the counts and intervals through a cache kept
 * on the column itself, at the level confidenceLevel reads from the table. The virtual methods
 * here refuse the column and draw nothing, so a derived painter overrides what it supports.
 */
#include "charts/DSStatPicturePainter.h"

#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"

#include "model/DSColumn.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"

#include <algorithm>

bool DSStatPicturePainter::linkAcceptsColumn(Link link, DSColumn *column)
{
    if (!column)
        return false;
    // The flags outrank the column's class: a numeric column treated as categories fails the
    // histogram test and passes the pie's.
    const bool categories = column->treat_as_categories();
    const bool survival = column->treat_as_survival_times();
    switch (link) {
    case Link::PieChart:
        return categories;
    case Link::Histogram:
        return ds_object_cast<DSNumericColumn>(column) && !categories && !survival;
    case Link::Timeline:
        return ds_object_cast<DSTimeColumn>(column) && !survival;
    case Link::SurvivalCurve:
        return survival;
    case Link::ValueCount:
        return ds_object_cast<DSTextColumn>(column) && !categories;
    }
    return false;
}

double DSStatPicturePainter::confidenceLevel(DSColumn *column)
{
    DSTable *table = column ? column->table() : nullptr;
    return table ? table->confidence_level() : 0.95;
}

std::shared_ptr<DSColumnSummary> DSStatPicturePainter::summaryForColumn(DSColumn *column, const uint8_t *include,
                                                                        qint64 includeLength)
{
    // The mask and the confidence level count only while the cache is empty; a later call with
    // another mask gets the stored summary. A level of 0.95 is passed on as significance 0.05. The
    // column must not be null.
    if (!column->temp_summary())
        column->setTemp_summary(column->summaryForMask(include, includeLength, 1 - confidenceLevel(column)));
    return column->temp_summary();
}

DSStatPicturePainter *DSStatPicturePainter::painterForColumn(const std::vector<DSStatPicturePainter *> &painters,
                                                             DSColumn *column)
{
    for (DSStatPicturePainter *painter : painters) {
        if (painter->willDrawColumn(column))
            return painter;
    }
    return nullptr;
}

bool DSStatPicturePainter::willDrawColumn(DSColumn *)
{
    return false;
}

void DSStatPicturePainter::drawColumn(DSColumn *, const std::shared_ptr<DSColumnCategory> &, const uint8_t *, qint64,
                                      const uint8_t *, qint64, DSStyle *, const DSRect &, const DSRect &, bool,
                                      DSGraphicsContext *)
{
}

int DSStatPicturePainter::maximumNumberOfTitleLines() const
{
    return 1;
}

double DSStatPicturePainter::titleBottom(DSStyle *style, const DSRect &bounds) const
{
    const auto title = style ? style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle")) : nullptr;
    if (!title)
        return bounds.maxY();
    const DSFont &font = title->font();
    // y grows upwards, so the lines come off the top: maxY 400, ascent 12, descent 3 and one line
    // give 400 - 8 - 15 = 377. A limit of 0 lines still reserves one.
    return bounds.maxY() - titleInsetY - std::max(1, maximumNumberOfTitleLines()) * (font.ascent() + font.descent());
}

std::shared_ptr<DSColumnCategory> DSStatPicturePainter::mouseDownAtPoint(DSPoint, DSColumn *, const DSRect &)
{
    return nullptr;
}

QString DSStatPicturePainter::distributionStringForColumn(DSColumn *column)
{
    return QStringLiteral("Distribution of %1").arg(column->longName());
}

QList<QVariantList> DSStatPicturePainter::infoForColumn(DSColumn *, const std::shared_ptr<DSColumnCategory> &,
                                                        const uint8_t *, qint64, const uint8_t *, qint64)
{
    return {};
}
