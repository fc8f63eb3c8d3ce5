/*
 * Carries what the pictures share: geometry with y growing upwards, painting, tool tips for cut
 * titles, and export as PDF, PNG or TIFF. A paint either draws at once or shows an image made by a
 * job on DSStatisticsQueue. In the second case a key that no longer matches leads through
 * requestRender, startRender, drawRender and finishRender, which keeps the image and repaints.
 * drawRender works on the queue's thread, with bounds, masks and style taken from the RenderJob.
 * PDF and PNG draw a fresh copy of the view, while TIFF grabs the view itself.
 */
#include "ui/pictures/DSStatDocumentSubview.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSJobSummaries.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSPainterContext.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSApplication.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSaveFile>
#include <QToolTip>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

constexpr ds_rgba_s k_white{1, 1, 1, 1};

// Rounds up so that no fraction of the picture is lost: 100.2 x 50 needs a widget of 101 x 50.
// frame() relies on setFrame using the same rounding.
QSize coveringSize(const DSRect &frame)
{
    return {int(std::ceil(frame.width())), int(std::ceil(frame.height()))};
}

// XMP metadata of an exported picture: Qt's PDF writer has no author field,
// so the author (with the title and the creating program) goes here.
QByteArray pictureXmp(const QString &title, const QString &author)
{
    QString xmp = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    // A null title leaves the element out. Escaping keeps characters such as & and < in a title or
    // a name from breaking the XML.
    if (!title.isNull())
        xmp += QStringLiteral("   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                   .arg(title.toHtmlEscaped());
    xmp += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n"
                          "   <xmp:CreatorTool>Ostrel</xmp:CreatorTool>\n"
                          "  </rdf:Description>\n"
                          " </rdf:RDF>\n"
                          "</x:xmpmeta>\n"
                          "<?xpacket end=\"w\"?>")
               .arg(author.toHtmlEscaped());
    return xmp.toUtf8();
}

// One page of the bounds' size in points, the document information set.
void setUpPdfWriter(QPdfWriter *writer, const DSRect &bounds, const QString &title)
{
    // At 72 dots per inch one unit is one point, so picture coordinates fit the page unscaled. The
    // layout has to be set before a painter begins on the writer, for that is when the first page
    // starts.
    writer->setResolution(72);
    writer->setPageLayout(QPageLayout(
        QPageSize(QSizeF(bounds.width(), bounds.height()), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF()));
    writer->setCreator(QStringLiteral("Ostrel"));
    if (!title.isNull())
        writer->setTitle(title);
    writer->setDocumentXmpMetadata(pictureXmp(title, DSStatDocumentSubview::userFullName()));
}

// Draws the picture's transparency layer at alpha 0.2 while it lives, and
// ends it however the drawing returns.
class TutorialDimming
{
public:
    // An undimmed picture leaves m_context null, and then neither end touches the context.
    TutorialDimming(DSGraphicsContext *context, bool dimmed) : m_context(dimmed ? context : nullptr)
    {
        if (!m_context)
            return;
        m_context->saveGState();
        m_context->setAlpha(0.2);
        m_context->beginTransparencyLayer();
    }
    ~TutorialDimming()
    {
        if (!m_context)
            return;
        // Undone in reverse order: the layer was begun inside the saved state and has to end
        // before that state is restored.
        m_context->endTransparencyLayer();
        m_context->restoreGState();
    }
    TutorialDimming(const TutorialDimming &) = delete;
    TutorialDimming &operator=(const TutorialDimming &) = delete;

private:
    DSGraphicsContext *m_context;
};

// The pixels of a widget of this size at this device pixel ratio.
QSize pixelsOf(const QSize &size, qreal ratio)
{
    // Rounds to the nearest pixel: 101 at a ratio of 1.5 is 151.5 and becomes 152. Keys and images
    // both use it, so their sizes can be compared.
    return {qRound(size.width() * ratio), qRound(size.height() * ratio)};
}

// A render's image while it is the one drawn: shown faded while its
// successor is drawn.
constexpr qreal k_staleOpacity = 0.35;

} // namespace

// A background render: what it was asked with (on the window's thread) and
// what it drew (on the queue's thread, read by the completion).
struct DSStatDocumentSubview::RenderJob
{
    // bounds() and the mask getters compare this with themselves, so only the view being rendered
    // answers from the job.
    const DSStatDocumentSubview *view = nullptr;
    RenderKey key;
    DSRect frame;
    // The enclosing view (see enclosingArea()).
    std::optional<EnclosingArea> enclosing;
    qreal pixelRatio = 1;
    std::shared_ptr<DSStyle> style;
    DSRowMaskRef include;
    DSRowMaskRef zoom;

    // Set while drawing; it can be larger than the widget, which gets its new size only in
    // finishRender.
    DSRect bounds;
    // Empty when the view names no minimum; finishRender then leaves the layout alone.
    std::optional<DSSize> minimum;
    QImage image;
    // Gathered while drawing, but stored only if the inputs are still the same at the end.
    DSJobSummaries summaries;
};

namespace {

// The render drawing on this thread (the queue's), else null.
thread_local const DSStatDocumentSubview::RenderJob *t_render = nullptr;

} // namespace

DSStatDocumentSubview::DSStatDocumentSubview(QWidget *parent) : QWidget(parent)
{
}

DSStatDocumentSubview::~DSStatDocumentSubview()
{
    if (!m_rendersInBackground)
        return;
    // The closures submitted by startRender hold a bare pointer to this view, so one that still
    // waits has to go before the view does.
    DSStatisticsQueue::cancel(this);
    // A render of this view still drawing ends first (outside an event
    // handler, at exit, nothing else waited for it).
    DSStatisticsQueue::hold();
    DSStatisticsQueue::release();
}

DSPictureOwner *DSStatDocumentSubview::owner() const
{
    // An owner that is a QObject is followed through m_ownerObject; once that reads null the owner
    // is gone, and null is returned instead of the stale m_owner. Any other owner cannot be
    // followed and is returned as it was set.
    return m_ownerGuarded && !m_ownerObject ? nullptr : m_owner;
}

void DSStatDocumentSubview::setOwner(DSPictureOwner *owner)
{
    m_owner = owner;
    m_ownerObject = dynamic_cast<QObject *>(owner);
    // Tells an owner that was a QObject and has been destroyed from one that never was a QObject.
    m_ownerGuarded = m_ownerObject != nullptr;
}

DSTable *DSStatDocumentSubview::active_table() const
{
    DSPictureOwner *pane = owner();
    return pane ? pane->pictureActiveTable() : nullptr;
}

DSStyle *DSStatDocumentSubview::ownerStyle() const
{
    DSPictureOwner *pane = owner();
    return pane ? pane->style() : nullptr;
}

DSRect DSStatDocumentSubview::frame() const
{
    const QRect widget = geometry();
    // Widget geometry is whole numbers, so the fractions live in m_frame. They hold only while the
    // widget still has the geometry setFrame gave it: a frame 100.2 wide goes with a widget 101
    // wide, and once a layout makes that 150, the widget's own numbers are returned.
    if (coveringSize(m_frame) == widget.size() && QPoint(int(std::floor(m_frame.minX())), int(std::floor(m_frame.minY()))) == widget.topLeft())
        return m_frame;
    return ds_rect_make(widget.x(), widget.y(), widget.width(), widget.height());
}

void DSStatDocumentSubview::setFrame(const DSRect &frame)
{
    // Stored before setGeometry, which can send the resize event at once; a resize handler that
    // asks for bounds() then already gets the new frame.
    m_frame = frame.standardized();
    setGeometry(QRect(QPoint(int(std::floor(m_frame.minX())), int(std::floor(m_frame.minY()))), coveringSize(m_frame)));
}

DSRect DSStatDocumentSubview::frameFillingEnclosingView(const DSRect &requested, DSSize minimum, bool keepWidth) const
{
    const QWidget *parent = parentWidget();
    const QSize enclosing = parent ? parent->size() : QSize();
    // A view without a parent passes null, and the requested size takes the enclosing view's
    // place.
    return frameFilling(requested, minimum, keepWidth, parent ? &enclosing : nullptr);
}

QSize DSStatDocumentSubview::EnclosingArea::sizeFor(DSSize minimum) const
{
    // A scroll bar shows when the picture overflows its direction, and then
    // takes its room from the other direction, which may overflow in turn.
    QSize room = whole;
    // Take room of 500 x 300, bars of 15 and a minimum of 490 x 400. In the first pass the width
    // fits but the height does not, so the vertical bar leaves 485. In the second, 490 exceeds 485
    // and the horizontal bar leaves 285. Each bar is counted once, so two passes are enough.
    bool horizontal = false, vertical = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (!horizontal && bars.height() > 0 && minimum.width > room.width()) {
            horizontal = true;
            room.rheight() -= bars.height();
        }
        if (!vertical && bars.width() > 0 && minimum.height > room.height()) {
            vertical = true;
            room.rwidth() -= bars.width();
        }
    }
    return room;
}

std::optional<DSStatDocumentSubview::EnclosingArea> DSStatDocumentSubview::enclosingArea() const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return std::nullopt;
    // The parent counts as scrolled only if it is the area's viewport. Otherwise the bars are
    // QSize(), which is -1 x -1, and sizeFor returns the whole size.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    if (!area || area->viewport() != parent)
        return EnclosingArea{parent->size(), QSize()};
    // Only bars shown on demand matter here: one that is switched off takes no room, and one that
    // is always on is already left out of maximumViewportSize.
    const auto extent = [](Qt::ScrollBarPolicy policy, int size) {
        return policy == Qt::ScrollBarAsNeeded ? size : 0;
    };
    return EnclosingArea{
        area->maximumViewportSize(),
        QSize(extent(area->verticalScrollBarPolicy(), area->verticalScrollBar()->sizeHint().width()),
              extent(area->horizontalScrollBarPolicy(), area->horizontalScrollBar()->sizeHint().height()))};
}

DSRect DSStatDocumentSubview::frameFilling(const DSRect &requested, DSSize minimum, bool keepWidth,
                                           const QSize *enclosing)
{
    // With a request 400 wide, an enclosing view of 600 x 500 and a minimum of 700 x 300, the
    // result is 400 x 500 if the width is kept and 700 x 500 if not. The y is 0 in both cases,
    // which pins the picture to the parent's top.
    const DSRect r = requested.standardized();
    const double enclosingWidth = enclosing ? enclosing->width() : r.width();
    const double enclosingHeight = enclosing ? enclosing->height() : r.height();
    const double width = keepWidth ? r.width() : std::max(minimum.width, enclosingWidth);
    const double height = std::max(minimum.height, enclosingHeight);
    return ds_rect_make(r.minX(), 0, width, height);
}

void DSStatDocumentSubview::drawTitleLine(const QString &text, const DSTextStyle &textStyle, const DSRect &bounds,
                                          double fromTop, double centreX, DSGraphicsContext *context)
{
    // A title that fits is centred on centreX. One that does not is shortened in the middle and
    // set from the left, with 10 free on each side. fromTop is taken off maxY because y grows
    // upwards.
    const bool cut = isTitleLineCut(text, textStyle, bounds);
    ds_draw_text_line(cut ? ds_text_elided_in_middle(text, textStyle.font(), bounds.width() - 20) : text,
                      cut ? DSTextAlignLeft : DSTextAlignCenter, textStyle.font(), &textStyle.color(), context,
                      cut ? bounds.minX() + 10 : centreX, bounds.maxY() - fromTop, ds_affine_identity());
}

bool DSStatDocumentSubview::isTitleLineCut(const QString &text, const DSTextStyle &textStyle, const DSRect &bounds)
{
    // The 20 is the two margins of 10: in bounds 300 wide, a text of 280 fits and one of 281 is
    // cut.
    return ds_text_width(text, textStyle.font()) + 20 > bounds.width();
}

QStringList DSStatDocumentSubview::cutTitleLines(DSStyle *)
{
    return {};
}

DSRect DSStatDocumentSubview::bounds() const
{
    // While a job draws this view, its laid-out size applies; the widget's own geometry belongs to
    // the window's thread and may still be the old one.
    if (t_render && t_render->view == this)
        return t_render->bounds;
    const DSRect current = frame();
    return ds_rect_make(0, 0, current.width(), current.height());
}

const std::vector<std::unique_ptr<DSPicturePainter>> &DSStatDocumentSubview::painters()
{
    // Made at the first call, because a virtual call in the constructor would not reach the
    // subclass's painterClasses. The flag, rather than an empty list, records that it was done, so
    // a view without painters is not asked again.
    if (!m_paintersMade) {
        m_paintersMade = true;
        for (const PainterClass &make : painterClasses())
            m_painters.push_back(make());
    }
    return m_painters;
}

std::vector<DSStatDocumentSubview::PainterClass> DSStatDocumentSubview::painterClasses() const
{
    return {};
}

bool DSStatDocumentSubview::isDimmedByTutorial() const
{
    return false;
}

QString DSStatDocumentSubview::suggestedFileName() const
{
    return {};
}

void DSStatDocumentSubview::calculateMinimumFrame(DSStyle *)
{
}

void DSStatDocumentSubview::transferAttributesFromView(const DSStatDocumentSubview *other)
{
    // The guard goes along with the pointer, so the copy too notices when the owner is destroyed.
    m_owner = other->m_owner;
    m_ownerObject = other->m_ownerObject;
    m_ownerGuarded = other->m_ownerGuarded;
}

void DSStatDocumentSubview::awakeFromNib()
{
}

ds_rgba_s DSStatDocumentSubview::backgroundColor() const
{
    return k_white;
}

void DSStatDocumentSubview::drawRect(const DSRect &, DSStyle *, bool, DSGraphicsContext *)
{
}

void DSStatDocumentSubview::drawPicture(const DSRect &dirtyRect, DSStyle *style, bool screen,
                                        DSGraphicsContext *context)
{
    // Lasts for the whole of drawRect. The callers fill the background beforehand, so that is not
    // dimmed.
    const TutorialDimming dimming(context, isDimmedByTutorial());
    drawRect(dirtyRect, style, screen, context);
}

bool DSStatDocumentSubview::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Widget coordinates count y from the top, so only the top 45 pixels offer a title.
        // Elsewhere, or when nothing is cut, QWidget handles the tool tip.
        const QStringList whole = help->pos().y() < 45 ? cutTitleLines(ownerStyle()) : QStringList();
        if (whole.isEmpty())
            return QWidget::event(event);
        QToolTip::showText(help->globalPos(), whole.join(QLatin1Char('\n')), this);
        return true;
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
        // Accepting the event here keeps other buttons from the mouse handlers and from the parent
        // widget.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DSStatDocumentSubview::setRendersInBackground(bool on)
{
    m_rendersInBackground = on;
    // Its paints then show only what a render drew: they may run beside a
    // statistics job.
    if (on)
        DSApplication::markPaintsFromCaches(this);
}

void DSStatDocumentSubview::setNeedsDisplay()
{
    // The generation is part of the key's state, so the image is out of date from now on; update()
    // alone would show the same image again. The selection part is unchanged, and the old image
    // stands in until the new one is ready.
    ++m_displayGeneration;
    update();
}

bool DSStatDocumentSubview::isRenderCurrent() const
{
    // A view that draws at once has no render to wait for and counts as current.
    return !drawsInBackground() || (m_renderedKey && *m_renderedKey == currentRenderKey());
}

namespace {

qint64 g_rowsDrawnAtOnce = 100000;

} // namespace

void DSStatDocumentSubview::setRowsDrawnAtOnce(qint64 rows)
{
    g_rowsDrawnAtOnce = rows;
}

qint64 DSStatDocumentSubview::rowsDrawnAtOnce()
{
    return g_rowsDrawnAtOnce;
}

bool DSStatDocumentSubview::drawsInBackground() const
{
    // m_caching is on while TIFFData grabs the view, and that paint has to hold the finished
    // picture. A queue that is not asynchronous would gain nothing from a job either.
    if (!m_rendersInBackground || m_caching || !DSStatisticsQueue::isAsynchronous())
        return false;
    const DSTable *table = active_table();
    // With the limit at 100000, a table of 99999 rows is drawn in the paint and one of 100000 by a
    // job.
    return table && table->num_records() >= rowsDrawnAtOnce();
}

// A subclass adds here whatever else its drawing depends on. A change in the first list keeps the
// old image from being shown at all; a change in the second only fades it until the next render.
void DSStatDocumentSubview::addRenderInputs(std::vector<quint64> &, std::vector<quint64> &) const
{
}

std::optional<DSSize> DSStatDocumentSubview::renderedMinimumSize(DSStyle *)
{
    // Without a minimum, drawRender keeps the frame the job was asked with.
    return std::nullopt;
}

DSRect DSStatDocumentSubview::frameForMinimumSize(const DSRect &frame, DSSize, const QSize *) const
{
    return frame;
}

void DSStatDocumentSubview::applyRenderedMinimumSize(DSSize)
{
}

void DSStatDocumentSubview::didFinishRender()
{
}

void DSStatDocumentSubview::relayout(DSStyle *style)
{
    if (drawsInBackground()) {
        // Each render lays the picture out before it draws.
        update();
        return;
    }
    calculateMinimumFrame(style);
    update();
}

void DSStatDocumentSubview::addSelectionInputs(const DSColumnSelection &columns, std::vector<quint64> &selection,
                                               std::vector<quint64> &state)
{
    // The counts keep different selections from flattening to the same list: one column with two
    // categories gives 1, the column, 2 and the two categories.
    selection.push_back(quint64(columns.count()));
    for (qsizetype i = 0; i < columns.count(); ++i) {
        DSColumn *column = columns.columnAtIndex(i);
        const DSColumnSelection::Categories categories = columns.categoriesAtIndex(i);
        selection.push_back(quint64(quintptr(column)));
        selection.push_back(quint64(categories.size()));
        for (const auto &category : categories)
            selection.push_back(quint64(quintptr(category.get())));
        // The version goes into the state, not the selection: new statistics for the same columns
        // make the image old, but not misleading.
        state.push_back(column ? column->statisticsVersion() : 0);
    }
}

DSRowMaskRef DSStatDocumentSubview::drawingMask() const
{
    // A render reads the mask taken when it was asked for and so does not call the owner from the
    // queue's thread.
    if (t_render && t_render->view == this)
        return t_render->include;
    DSPictureOwner *pane = owner();
    return pane ? pane->pictureMask() : nullptr;
}

DSRowMaskRef DSStatDocumentSubview::drawingZoomMask() const
{
    if (t_render && t_render->view == this)
        return t_render->zoom;
    DSPictureOwner *pane = owner();
    return pane ? pane->pictureZoomMask() : nullptr;
}

DSStatDocumentSubview::RenderKey DSStatDocumentSubview::currentRenderKey(bool inPaint) const
{
    RenderKey key;
    DSTable *table = active_table();
    const DSManagedObjectContext *store = table ? table->managedObjectContext() : nullptr;
    // The table comes first in the selection, so an image of one table never stands in for
    // another's.
    key.selection = {quint64(quintptr(table))};
    const DSPictureOwner *pane = owner();
    const ConditionRead now{table, store ? store->changeCount() : 0, table && table->show_filters, 0, true};
    // The hash stays usable only while the table, the store's change count and the filter display
    // are those it was read under.
    const bool known = m_condition.read && m_condition.table == now.table && m_condition.changes == now.changes
                       && m_condition.filtersShown == now.filtersShown;
    // The condition text is read only outside a paint. A paint that lacks it gets a key that
    // matches nothing and asks for a render; startRender then reads the text and either finds the
    // image current or draws anew.
    if (!inPaint && !known) {
        m_condition = now;
        m_condition.hash = pane ? quint64(qHash(pane->pictureConditionString())) : 0;
    }
    // Unknown in a paint: a key no render has.
    const quint64 condition = inPaint && !known ? ~quint64(0) : m_condition.hash;
    key.state = {m_displayGeneration, quint64(quintptr(ownerStyle())), now.changes,
                 table ? quint64(table->num_records()) : 0, isDimmedByTutorial() ? 1u : 0u, condition};
    addRenderInputs(key.selection, key.state);
    // Device pixels, so a resize and a move to a screen with another ratio both show in the key.
    key.pixels = pixelsOf(size(), devicePixelRatioF());
    return key;
}

void DSStatDocumentSubview::paintRender(QPainter *painter, bool stale)
{
    // Fills the whole widget first, since the image may be smaller than the view has become and a
    // faded one lets the background through.
    painter->fillRect(rect(), ds_qcolor(backgroundColor()));
    if (m_renderedImage.isNull())
        return;
    if (stale)
        painter->setOpacity(k_staleOpacity);
    painter->drawImage(QPointF(0, 0), m_renderedImage);
}

void DSStatDocumentSubview::requestRender()
{
    // Several paints before the queue is free lead to one call.
    if (m_renderScheduled)
        return;
    m_renderScheduled = true;
    DSStatisticsQueue::callWhenFree(this, [this] {
        // Cleared before startRender, so that a later paint can ask again even if that call
        // returns without a job.
        m_renderScheduled = false;
        startRender();
    });
}

void DSStatDocumentSubview::startRender()
{
    // Things may have changed since the paint that asked: the table may have shrunk below the
    // limit, or the view may be hidden, in which case its next paint asks again.
    if (!drawsInBackground() || !isVisible())
        return;
    const RenderKey key = currentRenderKey();
    if (m_renderedKey && *m_renderedKey == key) {
        // Current after all (the condition text read again is the same):
        // the paint that asked now finds it so.
        update();
        return;
    }
    // The render for these very inputs is already waiting or drawing, so a repaint in the meantime
    // does not start it over.
    if (m_requestedKey && *m_requestedKey == key)
        return;
    // A render of older inputs not begun is of no use now.
    DSStatisticsQueue::cancel(this);
    // Set before the job is submitted, because finishRender accepts only a job whose key it finds
    // here.
    m_requestedKey = key;
    auto job = std::make_shared<RenderJob>();
    job->view = this;
    job->key = key;
    // From here on, what the drawing needs from the widget and its owner is copied on the window's
    // thread, where it may be read.
    job->frame = frame();
    job->enclosing = enclosingArea();
    job->pixelRatio = devicePixelRatioF();
    // The pane's sheet is the pane's own: the job draws with a copy.
    if (DSStyle *style = ownerStyle())
        job->style = style->flattenedCopy();
    job->include = drawingMask();
    job->zoom = drawingZoomMask();
    // The outer function draws on the queue's thread; the one it returns is the completion. Both
    // hold the job, which therefore lives until the second is done.
    DSStatisticsQueue::submit(this, [this, job] {
        drawRender(*job);
        return [this, job] { finishRender(job); };
    });
}

void DSStatDocumentSubview::drawRender(RenderJob &job)
{
    const DSJobSummaries::Scope summaries(&job.summaries);
    // Clears t_render on each way out, the early return for a null image included; a pointer left
    // behind would outlast its job.
    struct Current
    {
        explicit Current(const RenderJob *job) { t_render = job; }
        ~Current() { t_render = nullptr; }
    } const current(&job);
    DSRect frame = job.frame;
    // Set before the minimum is worked out, so that bounds() already has an answer then; it is set
    // again if the minimum changes the frame.
    job.bounds = ds_rect_make(0, 0, frame.width(), frame.height());
    if (job.style) {
        job.minimum = renderedMinimumSize(job.style.get());
        if (job.minimum) {
            // The room depends on the minimum just found, since a large picture brings up scroll
            // bars, so it cannot be settled when the job is made.
            const std::optional<QSize> enclosing =
                job.enclosing ? std::optional<QSize>(job.enclosing->sizeFor(*job.minimum)) : std::nullopt;
            frame = frameForMinimumSize(frame, *job.minimum, enclosing ? &*enclosing : nullptr);
            job.bounds = ds_rect_make(0, 0, frame.width(), frame.height());
        }
    }
    const QSize covering = coveringSize(frame);
    QImage image(pixelsOf(covering, job.pixelRatio), QImage::Format_ARGB32_Premultiplied);
    // No pixels to draw on, for an empty size or too little memory: the job's image stays null,
    // and finishRender keeps the earlier one.
    if (image.isNull())
        return;
    // Lets the drawing go on in widget units: at a ratio of 2, a picture of 101 x 50 fills 202 x
    // 100 pixels.
    image.setDevicePixelRatio(job.pixelRatio);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is moved into the job.
        QPainter painter(&image);
        DSPainterContext context(&painter, covering.height());
        context.saveGState();
        context.setFillColor(backgroundColor());
        context.fillRect(job.bounds);
        drawPicture(job.bounds, job.style.get(), true, &context);
        context.restoreGState();
    }
    job.image = std::move(image);
}

void DSStatDocumentSubview::finishRender(const std::shared_ptr<RenderJob> &job)
{
    // Another render was asked for since: this one is of older inputs.
    if (!m_requestedKey || !(*m_requestedKey == job->key))
        return;
    // Cleared before the checks below: after a rejected result startRender would otherwise take
    // the same key for a render still under way and never draw it again.
    m_requestedKey.reset();
    // What it drew from moved while it drew (a store change, another
    // selection, a purge): neither its image nor its summaries are of now.
    if (job->image.isNull() || !currentRenderKey().sameInputs(job->key)) {
        // The paint this brings about finds the image out of date and asks for a new render.
        update();
        return;
    }
    job->summaries.store();
    if (job->minimum)
        applyRenderedMinimumSize(*job->minimum);
    m_renderedImage = std::move(job->image);
    m_renderedKey = job->key;
    // Applying the minimum can resize the view after the key was taken. If the view was 400 x 300
    // when asked and was laid out at 400 x 500, the image and the resized view are both 400 x 500,
    // and the next paint finds the image current.
    m_renderedKey->pixels = m_renderedImage.size();
    update();
    didFinishRender();
}

void DSStatDocumentSubview::paintEvent(QPaintEvent *event)
{
    if (drawsInBackground()) {
        QPainter painter(this);
        const RenderKey key = currentRenderKey(true);
        const bool current = m_renderedKey && *m_renderedKey == key;
        if (!current)
            requestRender();
        // An image of the same selection stands in, faded, until the new
        // one arrives; another selection's would mislead.
        if (current || (m_renderedKey && m_renderedKey->selection == key.selection))
            paintRender(&painter, !current);
        else
            painter.fillRect(rect(), ds_qcolor(backgroundColor()));
        return;
    }
    // A picture that renders in the background paints beside the jobs; drawn
    // at once (a small table), it computes, so no job may run meanwhile.
    const bool hold = m_rendersInBackground && !m_caching;
    // Has to be matched by the release at the end; a return added in between would leave the queue
    // held.
    if (hold)
        DSStatisticsQueue::hold();
    QPainter painter(this);
    DSPainterContext context(&painter, height());
    const QRect dirty = event->rect();
    // Turns the dirty rectangle over: in a view 300 high, one at y 20 with height 50 begins at 300
    // - 20 - 50 = 230 when counted from the bottom.
    const DSRect rect = ds_rect_make(dirty.x(), height() - dirty.y() - dirty.height(), dirty.width(), dirty.height());
    context.saveGState();
    context.clipToRect(rect);
    context.setFillColor(backgroundColor());
    context.fillRect(bounds());
    // While TIFFData grabs the view, the screen flag is false, as in the other exports.
    drawPicture(rect, ownerStyle(), !m_caching, &context);
    context.restoreGState();
    if (hold)
        DSStatisticsQueue::release();
}

void DSStatDocumentSubview::mouseReleaseEvent(QMouseEvent *event)
{
    // A subclass that overrides this has to call it, or a release on its picture no longer closes
    // the popover.
    if (DSPictureOwner *pane = owner())
        pane->closeFilterPopover();
    QWidget::mouseReleaseEvent(event);
}

std::unique_ptr<DSStatDocumentSubview> DSStatDocumentSubview::makeFreshCopy() const
{
    QWidget *noParent = nullptr;
    // newInstance finds only a constructor marked Q_INVOKABLE that takes a QWidget pointer, and
    // returns null if there is none; this is why the subclasses mark theirs.
    std::unique_ptr<QObject> made(metaObject()->newInstance(Q_ARG(QWidget *, noParent)));
    auto *view = qobject_cast<DSStatDocumentSubview *>(made.get());
    // A subclass without its own meta-object would be copied as a plain
    // base view, which draws nothing: no copy rather than a blank picture.
    if (!view || typeid(*view) != typeid(*this))
        return nullptr;
    // The typed pointer takes over the same object, so the first owner has to let go or it would
    // be deleted twice.
    made.release();
    std::unique_ptr<DSStatDocumentSubview> copy(view);
    copy->setFrame(frame());
    // The order counts: first the defaults of a fresh view, then the source's attributes over
    // them, and the minimum last, since working it out may need the table, which is reached
    // through the owner.
    copy->awakeFromNib();
    copy->transferAttributesFromView(this);
    copy->calculateMinimumFrame(ownerStyle());
    return copy;
}

void DSStatDocumentSubview::drawExport(DSStatDocumentSubview &copy, const DSRect &rect, bool withTransparency,
                                       DSGraphicsContext *context) const
{
    if (!withTransparency) {
        context->saveGState();
        context->setFillColor(k_white);
        context->fillRect(rect);
        context->restoreGState();
    }
    // The copy draws with this view's style, and the screen flag is false because the result is an
    // export.
    copy.drawPicture(rect, ownerStyle(), false, context);
}

bool DSStatDocumentSubview::drawPDFRect(const DSRect &rect, bool withTransparency, QPdfWriter *writer)
{
    const std::unique_ptr<DSStatDocumentSubview> copy = makeFreshCopy();
    QPainter painter;
    // Without a copy the painter never begins, so nothing is put on the page.
    if (!copy || !painter.begin(writer))
        return false;
    {
        // The block destroys the context before the painter it draws through is ended.
        DSPainterContext context(&painter, bounds().height());
        drawExport(*copy, rect, withTransparency, &context);
    }
    return painter.end();
}

QByteArray DSStatDocumentSubview::PDFData()
{
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The writer is gone before the buffer is read, so the document is complete by then.
        QPdfWriter writer(&buffer);
        setUpPdfWriter(&writer, bounds(), suggestedFileName());
        if (!drawPDFRect(bounds(), false, &writer))
            return {};
    }
    return buffer.data();
}

bool DSStatDocumentSubview::writePDFToURL(const QString &path)
{
    // QSaveFile writes beside the target and replaces it only at commit, so a failed export leaves
    // an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        // The title comes from the file's name without its last suffix: "chart.v2.pdf" gives
        // "chart.v2".
        setUpPdfWriter(&writer, bounds(), QFileInfo(path).completeBaseName());
        if (!drawPDFRect(bounds(), false, &writer)) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

QImage DSStatDocumentSubview::renderImage(bool withTransparency)
{
    const DSRect area = bounds();
    // Two pixels per unit: 300.5 x 200 becomes 601 x 400. The product is cut to a whole number, so
    // a side below 0.5 gives 0 and a null image.
    QImage image(int(2 * area.width()), int(2 * area.height()), QImage::Format_ARGB32_Premultiplied);
    const std::unique_ptr<DSStatDocumentSubview> copy = image.isNull() ? nullptr : makeFreshCopy();
    if (!copy)
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Keeps the drawing in view units while it fills the doubled image.
    painter.scale(2, 2);
    {
        DSPainterContext context(&painter, area.height());
        drawExport(*copy, area, withTransparency, &context);
    }
    painter.end();
    return image;
}

bool DSStatDocumentSubview::writePNGToDestination(QImageWriter *destination, bool withTransparency)
{
    const QImage image = renderImage(withTransparency);
    return !image.isNull() && destination->write(image);
}

QByteArray DSStatDocumentSubview::PNGData()
{
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "png");
    return writePNGToDestination(&writer, false) ? buffer.data() : QByteArray();
}

bool DSStatDocumentSubview::writePNGToURL(const QString &path, bool withTransparency)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    if (!writePNGToDestination(&writer, withTransparency)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray DSStatDocumentSubview::TIFFData()
{
    // Makes paintEvent draw the picture itself instead of showing a background render. It is
    // cleared straight after the grab, which paints before it returns; left on, it would keep the
    // view from using jobs at all.
    m_caching = true;
    const QImage image = grab().toImage();
    m_caching = false;
    if (image.isNull())
        return {};
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "tiff");
    return writer.write(image) ? buffer.data() : QByteArray();
}

// Answers by drawing a copy into a recorder, with no pixels involved. The size test uses the same
// doubling and cutting as renderImage, so both agree on what has no area.
bool DSStatDocumentSubview::hasDrawing()
{
    // A picture without area shows nothing and exports no image.
    if (int(2 * bounds().width()) < 1 || int(2 * bounds().height()) < 1)
        return false;
    const std::unique_ptr<DSStatDocumentSubview> copy = makeFreshCopy();
    if (!copy)
        return false;
    DSRecordingContext recording;
    copy->drawPicture(bounds(), ownerStyle(), false, &recording);
    const std::vector<DSRecordedPrimitive> &drawn = recording.primitives();
    // Clips and layer marks paint nothing by themselves: a dimmed picture records a layer even if
    // its drawRect draws nothing.
    return std::any_of(drawn.begin(), drawn.end(), [](const DSRecordedPrimitive &made) {
        return made.kind != DSRecordedPrimitive::Clip && made.kind != DSRecordedPrimitive::BeginLayer &&
               made.kind != DSRecordedPrimitive::EndLayer;
    });
}

QString DSStatDocumentSubview::userFullName()
{
    const passwd *account = getpwuid(getuid());
    // The account's comment field may hold several parts separated by commas, with the full name
    // first, so "Full Name,Room,Phone" gives "Full Name". If that is blank, the login name serves,
    // and without an account entry the USER variable.
    if (account && account->pw_gecos) {
        const QString name = QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER");
}
