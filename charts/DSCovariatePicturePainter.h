#pragma once

#include "charts/DSPicturePainter.h"

#include "model/util/ds_decimal.h"
#include "platform/graphics/ds_geometry.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class DSColumnCategory;
class DSColumnSelection;
class DSGraphicsContext;
class DSStyle;
class DSTextStyle;

// The base of the covariate painters: the pictures of the selected columns
// of a table described by its selected covariates. The covariate picture
// owns one painter of each class of its list and asks them in list order;
// the first whose willDrawColumns accepts measures, draws, answers clicks
// and gives the rows. Every operation has a default here, so a painter
// overrides only what it does differently.
//
// Masks are row bit masks with their byte lengths (bit i % 8 of byte i / 8
// for row i): no mask is every row, a mask of length 0 no row. `include`
// is the document's row mask; `zoom` is that mask again when the table
// zooms pictures to the filtered values and null otherwise, and painters
// that choose axis ranges take them from its rows. `bounds` is the usable
// area below the view's title lines; y grows upwards.
//
// Painters keep only caches of their last measuring or drawing and read
// the table's settings and the style sheet at each call. Main thread only.
class DSCovariatePicturePainter : public DSPicturePainter
{
public:
    // The first painter of the list that accepts the selections, or null
    // (no picture).
    static DSCovariatePicturePainter *painterForColumns(const std::vector<DSCovariatePicturePainter *> &painters,
                                                        const DSColumnSelection &columns,
                                                        const DSColumnSelection &covariates);
    // What a click leaves selected: every selected category of the column
    // selection is dropped, then the answered category (if any) is selected.
    static void selectClickedCategory(DSColumnSelection &columns, const std::shared_ptr<DSColumnCategory> &category);

    // The picture's second title line, or a null string (none here).
    virtual QString secondaryTitleForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates);
    // The chain's test; it depends only on the selections, their columns
    // and their table. No here.
    virtual bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates);
    // Draws the picture into `bounds`; `dirtyRect` is the part that needs
    // drawing, `screen` true only for a window. Nothing here.
    virtual void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                             const uint8_t *include, qint64 includeLength, const uint8_t *zoom, qint64 zoomLength,
                             DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                             DSGraphicsContext *context);
    // Whether there are rows to export: a non-empty column selection here.
    virtual bool willExportDataForColumns(const DSColumnSelection &columns);
    // The picture's numbers: a header row, then rows of values. Empty here.
    virtual QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                               const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                               qint64 zoomLength);
    // The smallest size the picture needs under the row mask; zero here.
    virtual DSSize minimumSizeForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                         DSStyle *style, const uint8_t *mask, qint64 length);
    // The category under the point (the bounds of the last drawing), or
    // null; null here, so a click clears the selected categories.
    virtual std::shared_ptr<DSColumnCategory> mouseDownAtPoint(DSPoint point, const DSRect &bounds,
                                                               const DSColumnSelection &columns);
    // Whether a change of the table's confidence level changes the minimum
    // size, or the drawing. No here.
    virtual bool confidenceAffectsMinimumSize() const;
    virtual bool confidenceAffectsDrawing() const;

    // The axis titles: the x title centred on one line with its baseline
    // `xMargin` above the bottom, the y title reading upwards along the left
    // edge, its letters' tops `yMargin` from it. Only the bounds' size is
    // used. A title longer than its band is cut and ends in "…".
    static void drawXLabel(const QString &xLabel, double xMargin, const QString &yLabel, double yMargin,
                           const DSTextStyle &textStyle, const DSRect &bounds, DSGraphicsContext *context);
    // Value labels with lead lines along the bottom edge of `rect` for the
    // values from `from` to `to` (an empty range widened by 1 each side);
    // nothing when either end is NaN. The labels are the histogram's.
    static void drawNumericTicks(double from, double to, ds_decimal_s resolution, int scheme, DSStyle *style,
                                 const DSRect &rect, DSGraphicsContext *context);
    // Time labels with lead lines along the bottom edge of `rect` for the
    // seconds from `from` to `to` at `unit` or coarser; nothing when either
    // end is NaN. The labels are the timeline's.
    static void drawTimeTicks(double from, double to, int64_t unit, int64_t relativeTo, DSStyle *style,
                              const DSRect &rect, DSGraphicsContext *context);
    // The transform the ticks use: from..to across the rectangle's width,
    // any value to its bottom edge.
    static DSAffineTransform tickTransform(double from, double to, const DSRect &rect);
};
