#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include "model/util/ds_survival.h"

#include <vector>

// The covariate picture of one column treated as survival times with no
// covariate: the confidence band, the survival curve (Kaplan-Meier)
// over it, a dashed extension from the last event to the last censored
// time, and, while the table shows it, the constant-hazard curve: the
// exponential survival with the average hazard rate between the first and
// the last event. The axis range comes from the zoom mask's rows.
class DSCovariateSurvivalCurvePainter : public DSCovariatePicturePainter
{
public:
    // The plot inside the picture's usable bounds: 44 points off the left,
    // 22 off the bottom, 20 off the right and the top.
    static DSRect innerBoundsForBounds(const DSRect &bounds);
    // The constant-hazard curve's 101 points across [min, max] in the plot,
    // for the first `events` steps (the last of them the last event) and
    // their times; none below two events. A numeric column whose first time
    // is above 0 takes its rate from time 0.
    static std::vector<DSPoint> constantHazardPoints(const ds_survival_s *steps, const double *times, qint64 events,
                                                     bool fromZero, double min, double max, const DSRect &plot);

    // Exactly one column, treated as survival times, and no covariate.
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    // "Survival curve".
    QString secondaryTitleForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    bool confidenceAffectsDrawing() const override;
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen, DSGraphicsContext *context) override;
    // The one-variable survival picture's rows for the column.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;
};
