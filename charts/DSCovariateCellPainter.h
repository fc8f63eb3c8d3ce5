#pragma once

#include "platform/graphics/ds_geometry.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>

class DSColumn;
class DSColumnCategory;
class DSColumnSelection;
class DSGraphicsContext;
class DSStyle;

// One kind of small picture drawn in each 60-point cell of a covariate
// picture (a histogram, a box plot, a proportion bar, a timeline...), the
// legend shared under the cells, and the hit tests and export rows of the
// cells. Every operation has the behaviour written here unless a cell
// painter overrides it.
//
// A cell object is whatever objectArrayForColumns made for one cell (bins,
// statistics, a bar); hosts keep the objects only to hand them back to the
// painter that made them. `screen` says whether a drawing is for a window
// or an export and is passed through. Main thread only.
class DSCovariateCellPainter
{
public:
    virtual ~DSCovariateCellPainter() = default;

    // Whether this painter draws the cells of the selected columns. No here.
    virtual bool willDrawColumns(const DSColumnSelection &columns);
    // Room the legend needs below the cells, under the row mask. 0 here.
    virtual double extraHeightForColumns(const DSColumnSelection &columns, DSStyle *style, const uint8_t *include,
                                         qint64 includeLength);
    // The cell objects: with a cell index (one cell number per table row)
    // one per cell of `count`; without, one per column or column pair.
    // Counts come from the include mask, axis ranges from the zoom mask;
    // `style` is null for an export. None here.
    virtual QVariantList objectArrayForColumns(const DSColumnSelection &columns, const int32_t *byIndex,
                                               qint64 count, DSStyle *style, const uint8_t *include,
                                               qint64 includeLength, const uint8_t *zoom, qint64 zoomLength);
    // Whether the object gets a cell; a declined object takes no room. Yes
    // here.
    virtual bool willDrawCellForObject(const QVariant &object);
    // Draws the object in the cell's inner rectangle. Nothing here.
    virtual void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds,
                                   bool screen, DSGraphicsContext *context);
    // Draws the legend in the area left under the cells (the objects may be
    // none) and answers what its clicks need later. Nothing, none here.
    virtual QVariant drawLegendForObjectArray(const QVariantList &objects, const DSColumnSelection &columns,
                                              DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect,
                                              bool screen, DSGraphicsContext *context);
    // The category of the first selected column under a click in a cell or
    // in the legend, or null. Null here.
    virtual std::shared_ptr<DSColumnCategory> mouseDownInCell(const QVariant &object, const DSRect &bounds,
                                                              DSPoint point, const DSColumnSelection &columns);
    virtual std::shared_ptr<DSColumnCategory> mouseDownInLegend(const QVariant &legend, DSPoint point,
                                                                const DSColumnSelection &columns);
    // The part of a cell the object is drawn in. The whole cell here.
    virtual DSRect innerBoundsForCellBounds(const DSRect &bounds);
    // The cell's title: here the label at the object's position.
    virtual QString labelForObject(const QVariant &object, qint64 index, const QStringList &labels);
    // The text right of the title, or a null string (none here).
    virtual QString secondaryLabelForObject(const QVariant &object, DSColumn *column, DSStyle *style);

    // Export rows: whether there are any (yes here), how many the first
    // object has (0 here), and a row's label and the object's value in it
    // (none here).
    virtual bool hasInfoForColumns(const DSColumnSelection &columns);
    virtual qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column);
    virtual QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column);
    virtual QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column);
};
