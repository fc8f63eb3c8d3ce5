/*
 * Turns the active table's column and covariate selections into either a painter's chart or the
 * model's equation, and turns clicks on that drawing back into selection changes. Sizing, titles,
 * drawing and clicks each ask build_model_unlocked() for themselves, so a change to either mode
 * has to be carried through all four. In chart mode the size step caches category summaries on the
 * columns before it asks the painter, and the same two selections pick the painter throughout. In
 * equation mode drawing leaves behind a transform that a later click inverts, so the click is read
 * against the last equation drawn. The minimum size is held in m_minSize and takes effect through
 * setFrame().
 */
#include "ui/pictures/DSCovariatePictureView.h"

#include "charts/DSCovariateBarChartPainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSCovariateMeanPairedDifferencesPainter.h"
#include "charts/DSCovariateMedianPairedDifferencesPainter.h"
#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"
#include "charts/DSCovariateNumericCellPainter.h"
#include "charts/DSCovariatePictureOwner.h"
#include "charts/DSCovariateQQPlotPainter.h"
#include "charts/DSCovariateScatterplotPainter.h"
#include "charts/DSCovariateSurvivalCurvePainter.h"
#include "charts/DSCovariateTimeBarChartPainter.h"
#include "charts/DSPictureOwner.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "model/util/ds_text_drawing.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// Lines of the equation stand this far apart.
constexpr double k_equationLine = 24;

// Such a column has no place in an equation: titles() says it can't be modeled, drawRect() draws
// no equation when it is the active column, and drawEquation() leaves it out of the outcomes.
bool isUnmodelledText(const DSColumn *column)
{
    return column->isText() && !column->treat_as_categories();
}

// Whether the picture's painters read the column's category summary.
bool needsCategorySummary(DSColumn *column)
{
    return column->treat_as_categories() || column->isIndicator() || column->isTime();
}

// A summary already on the column is kept, even one made with another mask or significance, so
// this relies on temp_summary being cleared when either changes.
void cacheSummary(DSColumn *column, const uint8_t *mask, qint64 length, double significance)
{
    if (!column->temp_summary())
        column->setTemp_summary(column->summaryForMask(mask, length, significance));
}

QStringList namesOf(const QList<DSColumn *> &columns)
{
    QStringList names;
    for (const DSColumn *column : columns)
        names << column->name();
    return names;
}

} // namespace

DSCovariatePictureView::DSCovariatePictureView(QWidget *parent) : DSStatDocumentSubview(parent)
{
    setRendersInBackground(true);
}

void DSCovariatePictureView::addRenderInputs(std::vector<quint64> &selection, std::vector<quint64> &state) const
{
    DSTable *table = active_table();
    if (!table)
        return;
    addSelectionInputs(*table->column_selection(), selection, state);
    addSelectionInputs(*table->covariate_selection(), selection, state);
}

// Returns the size without storing it, unlike calculateMinimumFrame(): m_minSize keeps its old
// value until applyRenderedMinimumSize() receives a size.
std::optional<DSSize> DSCovariatePictureView::renderedMinimumSize(DSStyle *style)
{
    return minimumSizeFor(style);
}

// Works from the minimum passed in and not from m_minSize, because a size from
// renderedMinimumSize() isn't stored there until it is applied.
DSRect DSCovariatePictureView::frameForMinimumSize(const DSRect &frame, DSSize minimum, const QSize *enclosing) const
{
    return frameFilling(frame, minimum, false, enclosing);
}

void DSCovariatePictureView::applyRenderedMinimumSize(DSSize size)
{
    // Stored before the frame is set again, because setFrame() reads m_minSize; the other way
    // round the frame would follow the previous minimum.
    m_minSize = size;
    if (parentWidget())
        setFrame(frame());
}

void DSCovariatePictureView::didFinishRender()
{
    if (DSCovariatePictureOwner *pane = covariateOwner())
        pane->covariatePictureDidRender();
}

std::vector<DSStatDocumentSubview::PainterClass> DSCovariatePictureView::painterClasses() const
{
    // The order decides: the first painter that accepts the selections wins, so moving an entry
    // can change which chart appears for selections that two painters accept.
    return {painterClass<DSCovariateTimeBarChartPainter>(),
            painterClass<DSCovariateBarChartPainter>(),
            painterClass<DSCovariateScatterplotPainter>(),
            painterClass<DSCovariateQQPlotPainter>(),
            painterClass<DSCovariateSurvivalCurvePainter>(),
            painterClass<DSCovariateMultipleSurvivalCurvePainter>(),
            painterClass<DSCovariateCellularPainter>(),
            painterClass<DSCovariateMeanPairedDifferencesPainter>(),
            painterClass<DSCovariateMedianPairedDifferencesPainter>()};
}

DSCovariatePictureOwner *DSCovariatePictureView::covariateOwner() const
{
    // Gives null both without an owner and when the owner doesn't implement the interface, so
    // callers test the result before they use it.
    return dynamic_cast<DSCovariatePictureOwner *>(owner());
}

DSColumn *DSCovariatePictureView::effectiveColumn() const
{
    DSTable *table = active_table();
    return table ? table->active_column() : nullptr;
}

std::shared_ptr<DSColumnCategory> DSCovariatePictureView::effectiveColumnCategory() const
{
    DSTable *table = active_table();
    return table ? table->active_column_category() : nullptr;
}

DSColumnSelection *DSCovariatePictureView::columnSelection() const
{
    DSTable *table = active_table();
    return table ? table->column_selection() : nullptr;
}

DSColumnSelection *DSCovariatePictureView::covariateSelection() const
{
    DSTable *table = active_table();
    return table ? table->covariate_selection() : nullptr;
}

DSCovariatePicturePainter *DSCovariatePictureView::painterForColumns(const DSColumnSelection &columns,
                                                                     const DSColumnSelection &covariates)
{
    // The filtered list keeps the order of painters(), on which the choice of the first accepting
    // painter depends.
    std::vector<DSCovariatePicturePainter *> list;
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSCovariatePicturePainter *>(made.get()))
            list.push_back(painter);
    return DSCovariatePicturePainter::painterForColumns(list, columns, covariates);
}

void DSCovariatePictureView::setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count)
{
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSCovariateQQPlotPainter *>(made.get()))
            painter->setQQPlotQuantiles(values, weights, count);
    // The points are the painter's own: nothing else tells a render they
    // changed.
    setNeedsDisplay();
}

DSRect DSCovariatePictureView::usableBounds(const DSRect &bounds)
{
    // With y running up, raising minY clears the bottom strip and the rest of the 50 points comes
    // off the top: a height of 300 from y = 0 gives 10 to 260.
    return ds_rect_make(bounds.minX(), bounds.minY() + 10, bounds.width(), bounds.height() - 50);
}

DSRect DSCovariatePictureView::viewBounds(const DSRect &usable)
{
    return ds_rect_make(usable.minX(), usable.minY() - 10, usable.width(), usable.height() + 50);
}

void DSCovariatePictureView::awakeFromNib()
{
    // A starting size that stands until a calculated or rendered minimum replaces it.
    m_minSize = {100, 30};
}

void DSCovariatePictureView::calculateMinimumFrame(DSStyle *style)
{
    m_minSize = minimumSizeFor(style);
    if (parentWidget())
        setFrame(frame());
}

DSSize DSCovariatePictureView::minimumSizeFor(DSStyle *style)
{
    DSSize minimum{};
    DSTable *table = active_table();
    if (!table)
        return minimum;
    if (table->build_model_unlocked()) {
        // The added 50 is what usableBounds() takes off again: three covariates give 24 * 3 + 50 =
        // 122, which leaves 72 points for three lines. The width stays 0, so the equation asks for
        // no width of its own.
        minimum.height = k_equationLine * double(table->numberOfColumnsInCovariateSet()) + 50;
        return minimum;
    }
    const DSRowMaskRef mask = drawingMask();
    // A confidence level of 0.95 gives a significance of 0.05.
    const double significance = 1 - table->confidence_level();
    // Just the active column is summarized here, not the other selected columns.
    if (DSColumn *column = effectiveColumn(); column && needsCategorySummary(column))
        cacheSummary(column, ds_mask_data(mask), ds_mask_length(mask), significance);
    DSColumnSelection *covariates = table->covariate_selection();
    // The count is tested first because first() needs a list that isn't empty. With two or more
    // covariates no covariate summary is cached here.
    if (covariates->count() == 1 && covariates->columns().first()->treat_as_categories())
        cacheSummary(covariates->columns().first(), ds_mask_data(mask), ds_mask_length(mask), significance);
    // Asked last, once the summaries are on the columns. When no painter accepts the selections
    // the size stays zero.
    if (DSCovariatePicturePainter *painter = painterForColumns(*table->column_selection(), *covariates))
        minimum = painter->minimumSizeForColumns(*table->column_selection(), *covariates, style, ds_mask_data(mask),
                                                 ds_mask_length(mask));
    return minimum;
}

void DSCovariatePictureView::setFrame(const DSRect &frame)
{
    // The minimum is applied on each call, which is why passing the current frame() back in is
    // enough to make a new m_minSize count.
    DSStatDocumentSubview::setFrame(frameFillingEnclosingView(frame, m_minSize, false));
}

DSCovariatePictureView::Titles DSCovariatePictureView::titles()
{
    DSTable *table = active_table();
    if (!table)
        return {};
    DSColumnSelection &columns = *table->column_selection();
    DSColumnSelection &covariates = *table->covariate_selection();
    const qsizetype n = columns.count();
    if (table->build_model_unlocked()) {
        if (n == 0)
            return {};
        if (n > 1)
            return {QStringLiteral("multiple model equation"), {}};
        DSColumn *column = columns.columns().first();
        return {(isUnmodelledText(column) ? QStringLiteral("%1 can't be modeled") : QStringLiteral("%1 model equation"))
                    .arg(column->name()),
                {}};
    }
    DSCovariatePicturePainter *painter = painterForColumns(columns, covariates);
    const QString secondary = painter ? painter->secondaryTitleForColumns(columns, covariates) : QString();
    // An empty selection comes here too. The title is built from the active column, not from the
    // selection, and stays empty when there is none.
    if (n <= 1) {
        DSColumn *column = effectiveColumn();
        if (!column || isUnmodelledText(column))
            return {};
        const QList<DSColumn *> by = covariates.columns();
        if (by.size() == 1)
            return {column->longName(), QStringLiteral("by %1").arg(by[0]->longName())};
        // Both names go into a single arg() call, so a "%2" inside the first name isn't taken for
        // a placeholder. With no covariates, or more than two, the painter's own secondary title
        // is used below.
        if (by.size() == 2)
            return {column->longName(), QStringLiteral("by (%1, %2)").arg(by[0]->name(), by[1]->name())};
        return {column->longName(), secondary};
    }
    // For two or more columns the titles depend on a painter: if none accepts the selections
    // nothing is drawn, so nothing is titled.
    if (!painter)
        return {};
    if (n > 2)
        return {QStringLiteral("%1 selected columns").arg(n), secondary};
    if (table->boolForKey(QStringLiteral("show_paired_differences"))) {
        // The title names the second of the pair first: a pair (A, B) reads "B minus A". Without
        // pairs the title falls through to "A and B".
        const auto pairs = DSCovariateNumericCellPainter::columnPairsForColumns(columns);
        if (!pairs.isEmpty())
            return {QStringLiteral("%1 minus %2").arg(pairs[0].second->name(), pairs[0].first->name()), secondary};
    }
    const QList<DSColumn *> both = columns.columns();
    return {QStringLiteral("%1 and %2").arg(both[0]->name(), both[1]->name()), secondary};
}

QString DSCovariatePictureView::suggestedFileName() const
{
    DSColumnSelection *columns = columnSelection();
    DSColumnSelection *covariates = covariateSelection();
    // One test serves both selections, since both are null in the same case, when there is no
    // active table.
    if (!columns)
        return {};
    const QString names = namesOf(columns->columns()).join(QStringLiteral(", "));
    if (covariates->count() == 0)
        return QStringLiteral("%1 distribution").arg(names);
    return QStringLiteral("%1 by %2").arg(names, namesOf(covariates->columns()).join(QStringLiteral(", ")));
}

void DSCovariatePictureView::drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context)
{
    DSTable *table = active_table();
    if (!table || !style)
        return;
    const DSRect b = bounds();
    const Titles t = titles();
    if (const auto text = style->textStyleForKey(QStringLiteral("CovariateTitleTextStyle"))) {
        if (!t.title.isNull())
            drawTitleLine(t.title, *text, b, 20, b.midX(), context);
        if (!t.subtitle.isNull())
            drawTitleLine(t.subtitle, *text, b, 38, b.midX(), context);
    }
    const DSRect usable = usableBounds(b);
    DSColumnSelection &columns = *table->column_selection();
    DSColumnSelection &covariates = *table->covariate_selection();
    if (table->build_model_unlocked()) {
        QList<DSColumn *> outcomes = columns.columns();
        // An active column replaces the whole selection as the outcome: with three columns
        // selected and one of them active, the equation has one outcome. The selected columns
        // stand in when no column is active.
        if (DSColumn *column = effectiveColumn()) {
            if (isUnmodelledText(column))
                return;
            outcomes = {column};
        }
        drawEquation(outcomes, table->sortedCovariateSet(), style, usable, context);
        return;
    }
    DSCovariatePicturePainter *painter = painterForColumns(columns, covariates);
    if (!painter)
        return;
    // The snapshots are held for as long as the painter reads them.
    const DSRowMaskRef include = drawingMask();
    const DSRowMaskRef zoom = drawingZoomMask();
    painter->drawColumns(columns, covariates, ds_mask_data(include), ds_mask_length(include), ds_mask_data(zoom),
                         ds_mask_length(zoom), style, usable, dirtyRect, screen, context);
}

QStringList DSCovariatePictureView::cutTitleLines(DSStyle *style)
{
    const auto text = style ? style->textStyleForKey(QStringLiteral("CovariateTitleTextStyle")) : nullptr;
    if (!text)
        return {};
    // Uses the same titles, text style and bounds as drawRect(), so the lines reported are those
    // of the picture as drawn.
    const Titles t = titles();
    QStringList cut;
    for (const QString &line : {t.title, t.subtitle})
        if (!line.isNull() && isTitleLineCut(line, *text, bounds()))
            cut << line;
    return cut;
}

void DSCovariatePictureView::drawEquation(const QList<DSColumn *> &outcomes, const QList<DSColumn *> &covariates,
                                          DSStyle *style, const DSRect &bounds, DSGraphicsContext *context)
{
    const auto plain = style->textStyleForKey(QStringLiteral("ModelEquationTextStyle"));
    const auto warning = style->textStyleForKey(QStringLiteral("ModelEquationWarningTextStyle"));
    if (!plain || !warning)
        return;
    const auto draw = [&](const QString &text, const DSTextStyle &textStyle, int alignment, double x, double y) {
        ds_draw_text_line(text, alignment, textStyle.font(), &textStyle.color(), context, x, y, ds_affine_identity());
    };
    const double x0 = bounds.midX() - 30;
    const double top = bounds.maxY() - 10;
    // The "=" is centred on the outcome lines: middle starts half a line high and drops 12 for
    // each outcome drawn. One outcome puts it at top, level with the name; two, at top and top -
    // 24, put it at top - 12.
    double y = top, middle = top + 12;
    for (DSColumn *outcome : outcomes) {
        if (isUnmodelledText(outcome))
            continue;
        draw(outcome->name(), *plain, DSTextAlignRight, x0, y);
        y -= k_equationLine;
        middle -= 12;
    }
    const QString equals = QStringLiteral("=");
    draw(equals, *plain, DSTextAlignLeft, x0 + 6, middle);
    const double x1 = x0 + 6 + ds_text_width(equals, plain->font()) + 6;

    y = top;
    const qsizetype n = covariates.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The comparison is by pointer, so a covariate counts as an outcome when it is the same
        // column object, not when the names match.
        const DSTextStyle &textStyle = outcomes.contains(covariates[i]) ? *warning : *plain;
        const double width = ds_draw_text_line(covariates[i]->name(), DSTextAlignLeft, textStyle.font(),
                                               &textStyle.color(), context, x1, y, ds_affine_identity());
        // The last of three or more covariates ends the equation without a "+". With one or two
        // the "+" is drawn and y moves down a line, where the "…" then goes.
        if (i == n - 1 && n > 2)
            break;
        draw(QStringLiteral("+"), *plain, DSTextAlignLeft, x1 + width + 6, y);
        y -= k_equationLine;
    }
    if (n <= 2)
        draw(QStringLiteral("…"), *plain, DSTextAlignLeft, x1, y);
    // Equation coordinates: x from x1, r counting lines up from 6 points
    // under the last covariate's baseline.
    const double lastBaseline = top - k_equationLine * double(std::max<qsizetype>(n - 1, 0));
    // A row's band runs from 6 points under its baseline to 18 above. With top at 200 and three
    // covariates the baselines are 200, 176 and 152 and the origin is at 146, so the last baseline
    // has r = 0.25 and the first r = 2.25. Changing the line spacing or the start of the covariate
    // loop means changing this too.
    m_equationTransform = {1, 0, 0, k_equationLine, x1, lastBaseline - 6};
}

void DSCovariatePictureView::mouseDownAtPoint(DSPoint point, int clickCount)
{
    DSTable *table = active_table();
    DSCovariatePictureOwner *pane = covariateOwner();
    if (table && table->build_model_unlocked()) {
        const DSPoint e = ds_point_apply(point, ds_affine_invert(m_equationTransform));
        const QList<DSColumn *> sorted = table->sortedCovariateSet();
        const double n = double(sorted.size());
        // A positive x leaves out the outcomes and the "=", but there is no limit on the right, so
        // a click beyond a name still hits its line. The bounds on y are strict because e.y = 0
        // would give index n, one past the end.
        if (e.x > 0 && e.y > 0 && e.y < n) {
            // r counts up while the list runs down, hence n - e.y. For three covariates r = 2.25
            // gives trunc(0.75) = 0, the first, and r = 0.25 gives trunc(2.75) = 2, the last. The
            // list has to be in the order that drawRect() passes to drawEquation().
            DSColumn *covariate = sorted[qsizetype(std::trunc(n - e.y))];
            table->covariate_selection()->resetWithColumn(covariate);
            if (pane)
                pane->scrollCovariateToVisible(covariate);
        }
    } else if (table) {
        DSColumnSelection &columns = *table->column_selection();
        if (DSCovariatePicturePainter *painter = painterForColumns(columns, *table->covariate_selection())) {
            // The painter gets the usable area it was given for drawing; with other bounds the
            // point would be matched against shifted shapes.
            const auto category = painter->mouseDownAtPoint(point, usableBounds(bounds()), columns);
            DSCovariatePicturePainter::selectClickedCategory(columns, category);
            // Qt delivers a plain press before the double click, so the category has already been
            // selected once when this opens the options.
            if (category && clickCount == 2 && pane)
                pane->showHideFormattingOptions(this);
        } else {
            columns.removeAllCategories();
        }
    }
    // Runs after a click that hit nothing as well, since such a click can still have cleared the
    // selected categories.
    update();
    if (pane)
        pane->refreshSummaryPane(this);
}

void DSCovariatePictureView::mousePressEvent(QMouseEvent *event)
{
    // Qt measures y down from the top and the picture measures it up from the bottom: in a height
    // of 200, an event at y = 30 becomes 170.
    mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()}, 1);
    DSStatDocumentSubview::mousePressEvent(event);
}

void DSCovariatePictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not passed on to the base class: QWidget's own double-click handler calls mousePressEvent(),
    // which here would run the click again with a count of 1.
    mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()}, 2);
}
