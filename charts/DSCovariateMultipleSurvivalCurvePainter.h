#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include "model/util/ds_survival.h"
#include "platform/graphics/ds_rgba.h"

#include <QStringList>

#include <memory>

class DSColumn;
class DSColumnSummary;

// The covariate picture that compares survival between groups: two
// survival-time columns side by side, or one split by the categories of a
// covariate (each of one or two present categories, or the one selected
// category against "Other"). Each group with an event gets a step curve
// (the first group blue, the others red), a confidence band while the
// table's "bar_chart_type" is 2, a dashed level from its last event to its
// last censored time and a legend entry at the top right; grid lines and
// level labels at the left, times or values along the bottom. While the
// table's "show_survival_medians" is on, each group's Kaplan-Meier median
// (as R's survfit prints it) is marked by a dashed line from the time axis
// up to its curve, and its legend entry reads "label (med. = m)" where the
// longer legend still fits within the plot's width.
//
// Survival is Kaplan-Meier's under the include mask; the time range
// comes from the zoom mask. The band at significance s for a curve with n
// at risk at its first step: c the Kolmogorov-Smirnov critical value of
// (s, n), B = c (1 + n v) with v the hazard variance, bounds (1 ± B) S.
// Steps and times are the columns' buffers, read during one call and
// neither kept nor freed. Main thread only.
class DSCovariateMultipleSurvivalCurvePainter : public DSCovariatePicturePainter
{
public:
    // The group colours: band fill and legend swatch, then curve and line.
    static ds_rgba_s bandColor(qint64 group);
    static ds_rgba_s lineColor(qint64 group);

    // One survival column with a covariate treated as categories of one or
    // two present categories (or one of them selected), or two survival
    // columns, both numeric or both time columns of the same kind.
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen, DSGraphicsContext *context) override;
    // The rows of the groups under the include mask.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;
    // Keeps the first covariate's summary under the mask for the drawing and
    // rows that follow; zero size.
    DSSize minimumSizeForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                 DSStyle *style, const uint8_t *mask, qint64 length) override;
    bool confidenceAffectsDrawing() const override;

    const std::shared_ptr<DSColumnSummary> &temp_summary() const { return m_summary; }
    void setTemp_summary(std::shared_ptr<DSColumnSummary> summary) { m_summary = std::move(summary); }

    // The step curve of the first `count` steps from (min, 1), stroked in
    // the style's "SurvivorshipStrokeLine"; nothing for count 0.
    static void drawSurvivalCurve(const ds_survival_s *steps, const double *times, qint64 count, double min,
                                  double max, DSStyle *style, const DSRect &plot, DSGraphicsContext *context);
    // The band's 4 count + 4 vertices for the first `count` steps.
    static std::vector<DSPoint> bandPolygon(const ds_survival_s *steps, const double *times, qint64 count, double min,
                                            double significance);
    // The band filled in the colour; nothing for count 0.
    static void drawSurvivalBands(const ds_survival_s *steps, const double *times, qint64 count, double min,
                                  double max, double significance, const ds_rgba_s &color, const DSRect &plot,
                                  DSGraphicsContext *context);

    // Rows of columns side by side: per column with an event a block of a
    // header (name, "%@ cumulative hazard", "%@ survival", "%@ lower bound",
    // "%@ upper bound") and a row per step up to the last event (time, H, S,
    // bounds clamped to [0, 1]); shorter blocks padded with five "". Times
    // of time columns are dates.
    static QList<QVariantList> infoForMultipleColumns(const DSColumnSelection &columns, const uint8_t *include,
                                                      qint64 includeLength);
    // Rows of one column split by the group index (one entry per row,
    // `count` groups with their labels): a header, then per shared time
    // point the time and per group H and S (NaN past its last time) and
    // the bounds (NaN past its last event).
    static QList<QVariantList> infoForIndex(const int32_t *index, const QStringList &labels, qint64 count,
                                            DSColumn *column, const uint8_t *include, qint64 includeLength);
    // The rows of one column by the covariate's groups under `summary`, or
    // of several columns.
    static QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                              const std::shared_ptr<DSColumnSummary> &summary,
                                              const uint8_t *include, qint64 includeLength);

private:
    std::shared_ptr<DSColumnSummary> m_summary;
};
