/*
 * Draws the active column's distribution with whichever painter accepts it, and turns mouse input
 * into a selection of that column's categories. With no active column, the drawing and the
 * suggested file name fall back to the pane's test. Qt's mouse events are converted to y-up view
 * points and fed to mouseDownAtPoint(), mouseDraggedToPoint() and mouseUp(), which hold the
 * selection rules and share m_dragBox and m_isDragging. A click changes the table's column
 * selection first and tells the pane afterwards.
 */
#include "ui/pictures/DSStatPictureView.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatPictureOwner.h"
#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStatValueCountPainter.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "model/util/ds_text_drawing.h"

#include <QMouseEvent>

namespace {

// A drag shorter than this (in points) keeps the pressed selection.
constexpr double k_dragThreshold = 3;

} // namespace

DSStatPictureView::DSStatPictureView(QWidget *parent) : DSStatDocumentSubview(parent)
{
    setRendersInBackground(true);
}

void DSStatPictureView::addRenderInputs(std::vector<quint64> &selection, std::vector<quint64> &state) const
{
    DSTable *table = active_table();
    if (!table)
        return;
    addSelectionInputs(*table->column_selection(), selection, state);
    // The test counts only while no column is active, because drawRect() shows it only then;
    // otherwise a constant 0 takes its place. The entry is the test's address, not its contents.
    state.push_back(table->active_column() ? 0 : quint64(quintptr(shownTest().get())));
}

std::vector<DSStatDocumentSubview::PainterClass> DSStatPictureView::painterClasses() const
{
    return {painterClass<DSStatPieChartPainter>(), painterClass<DSStatHistogramPainter>(),
            painterClass<DSStatTimelinePainter>(), painterClass<DSStatSurvivalCurvePainter>(),
            painterClass<DSStatValueCountPainter>()};
}

bool DSStatPictureView::isDimmedByTutorial() const
{
    const DSStatPictureOwner *owner = summaryOwner();
    return owner && owner->isPictureDimmedByTutorial();
}

DSStatPictureOwner *DSStatPictureView::summaryOwner() const
{
    // Null both without an owner and for an owner that is no DSStatPictureOwner, so callers test
    // the result.
    return dynamic_cast<DSStatPictureOwner *>(owner());
}

// The first painter to accept wins, so the order of painters() settles who draws a column that
// several would take.
DSStatPicturePainter *DSStatPictureView::painterForColumn(DSColumn *column)
{
    if (!column)
        return nullptr;
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSStatPicturePainter *>(made.get()); painter && painter->willDrawColumn(column))
            return painter;
    return nullptr;
}

QString DSStatPictureView::titleWithCondition(const QString &title, const QString &condition)
{
    // A null title means that the painter has none, and it has to stay null because drawRect()
    // tests for that.
    if (title.isNull() || condition.isEmpty())
        return title;
    // Title "Age" with condition "x > 3" gives "Age [x > 3]". The two-argument arg() fills both
    // places in one pass, so a "%2" inside the title stays plain text.
    return QStringLiteral("%1 [%2]").arg(title, condition);
}

QString DSStatPictureView::suggestedFileName() const
{
    DSTable *table = active_table();
    DSColumn *column = table ? table->active_column() : nullptr;
    if (column)
        return QStringLiteral("%1 summary").arg(column->name());
    const auto test = shownTest();
    return test ? DSStatisticalTestView::fileNameForTest(table, test.get()) : QString();
}

std::shared_ptr<const DSStatisticalTest> DSStatPictureView::shownTest() const
{
    const DSStatPictureOwner *pane = summaryOwner();
    // Requiring a table here lets drawRect() read the confidence level without a check of its own
    // once it has a test.
    return pane && active_table() ? pane->pictureTest() : nullptr;
}

void DSStatPictureView::drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context)
{
    DSTable *table = active_table();
    DSColumn *column = table ? table->active_column() : nullptr;
    DSStatPicturePainter *painter = painterForColumn(column);
    if (!style)
        return;
    // A painter implies a column and a column implies a table, so the code after this branch uses
    // both unchecked. A column that no painter accepts leaves the picture empty, since the test is
    // drawn only without a column.
    if (!painter) {
        // Several selected columns have no one distribution: the picture
        // shows the test that compares them rather than an empty area.
        if (const auto test = shownTest(); test && !column)
            DSStatisticalTestView::drawTest(test.get(), 1 - table->confidence_level(), bounds(), style, context);
        return;
    }
    DSPictureOwner *pane = owner();
    // The snapshots are held for as long as the painter reads them.
    const DSRowMaskRef include = drawingMask();
    const DSRowMaskRef zoom = drawingZoomMask();
    const DSRect b = bounds();
    painter->drawColumn(column, table->active_column_category(), ds_mask_data(include), ds_mask_length(include),
                        ds_mask_data(zoom), ds_mask_length(zoom), style, dirtyRect, b, screen, context);

    const QString title =
        titleWithCondition(painter->distributionStringForColumn(column), pane ? pane->pictureConditionString() : QString());
    const auto text = style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle"));
    if (title.isNull() || !text)
        return;
    ds_draw_text_in_rect(title, painter->maximumNumberOfTitleLines(), DSTextAlignLeft, text->font(), &text->color(),
                         context, b.insetBy(DSStatPicturePainter::titleInsetX, DSStatPicturePainter::titleInsetY));
}

void DSStatPictureView::mouseDownAtPoint(DSPoint point, int clickCount)
{
    // Restarted before the column check, so a press begins a new drag measure even when there is
    // nothing to select.
    m_dragBox = ds_rect_make(point.x, point.y, 0, 0);
    DSTable *table = active_table();
    DSColumn *column = table ? table->active_column() : nullptr;
    if (!column)
        return;
    DSStatPicturePainter *painter = painterForColumn(column);
    const std::shared_ptr<DSColumnCategory> category =
        painter ? painter->mouseDownAtPoint(point, column, bounds()) : nullptr;
    DSColumnSelection *selection = table->column_selection();
    // Clearing first makes the click replace the selection; a click that hits no category leaves
    // it empty.
    selection->removeAllCategories();
    if (category)
        selection->addCategory(category);
    DSStatPictureOwner *pane = summaryOwner();
    if (pane) {
        pane->refreshSummaryTableSelection(this);
        pane->refreshSummaryViewNoTable(this);
    }
    update();
    // Drags pass a click count of 1, so following the pointer does not open the options.
    if (pane && category && clickCount == 2)
        pane->showHideFormattingOptions(this);
}

void DSStatPictureView::mouseDraggedToPoint(DSPoint point, double dx, double dy)
{
    DSTable *table = active_table();
    DSColumn *column = table ? table->active_column() : nullptr;
    if (!column || !(column->treat_as_categories() || column->isIndicator()))
        return;
    m_dragBox.size.width += dx;
    m_dragBox.size.height -= dy;
    const double w = m_dragBox.size.width;
    const double h = m_dragBox.size.height;
    // Squared lengths are compared: moves of (2, 1) and then (1, 1) add up to width 2, height -1
    // (5 < 9, ignored) and then width 3, height -2 (13, a drag).
    if (w * w + h * h < k_dragThreshold * k_dragThreshold && !m_isDragging)
        return;
    m_isDragging = true;
    // This call resets m_dragBox to zero size, so from now on the flag, and no longer the
    // distance, lets the following short moves through.
    mouseDownAtPoint(point, 1);
}

void DSStatPictureView::mouseUp()
{
    // The next drag has to pass the threshold again.
    m_isDragging = false;
}

DSPoint DSStatPictureView::viewPoint(const QPointF &widgetPoint) const
{
    // In a view 200 high, a widget y of 30 becomes 170.
    return {widgetPoint.x(), bounds().height() - widgetPoint.y()};
}

void DSStatPictureView::mousePressEvent(QMouseEvent *event)
{
    m_lastPointer = event->position();
    mouseDownAtPoint(viewPoint(event->position()), 1);
    DSStatDocumentSubview::mousePressEvent(event);
}

void DSStatPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget's default handler forwards to mousePressEvent(), which would repeat the selection
    // with a click count of 1; nothing is forwarded here.
    m_lastPointer = event->position();
    mouseDownAtPoint(viewPoint(event->position()), 2);
}

void DSStatPictureView::mouseMoveEvent(QMouseEvent *event)
{
    // With mouse tracking on, Qt also sends moves while no button is held; those must not drag.
    if (event->buttons() & Qt::LeftButton) {
        const QPointF at = event->position();
        const QPointF delta = at - m_lastPointer;
        m_lastPointer = at;
        mouseDraggedToPoint(viewPoint(at), delta.x(), delta.y());
    }
    DSStatDocumentSubview::mouseMoveEvent(event);
}

void DSStatPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    mouseUp();
    DSStatDocumentSubview::mouseReleaseEvent(event);
}
