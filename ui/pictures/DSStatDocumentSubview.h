#pragma once

#include "charts/DSPicturePainter.h"

#include "platform/graphics/ds_geometry.h"
#include "platform/graphics/ds_rgba.h"
#include "model/DSRowMask.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DSColumnSelection;
class DSGraphicsContext;
class DSPictureOwner;
class DSStyle;
class DSTable;
class DSTextStyle;
class QImageWriter;
class QPainter;
class QPdfWriter;

// The base of every picture of the document window. A picture owns one
// painter of each class of its list (painterClasses(), made once, in order,
// and kept for the view's life), draws through drawRect(dirty, style,
// screen, context) in y-up view coordinates, and renders itself as PDF, PNG
// or TIFF data. It belongs to a pane controller, its owner (not owned),
// which supplies the style sheet and the document's active table; without
// an owner it draws with no style sheet.
//
// Exports draw a fresh view of the same class, so the on-screen view's
// drawing state (stored transforms, minimum sizes) is never touched: each
// subclass declares Q_OBJECT and a Q_INVOKABLE constructor taking the
// parent, which the fresh copy is made with, and carries over what the
// copy needs in transferAttributesFromView().
//
// The frame may be fractional (a picture of 100.5 by 50 points); the widget
// covers it with whole pixels. Main thread only, but for a background
// render's drawing (below).
//
// Background renders. In the application (DSStatisticsQueue asynchronous)
// a view that renders in the background (setRendersInBackground(), the
// summary and covariate pictures: their drawing computes over every row)
// draws its picture as a job of the statistics queue, into an image that
// its paints then show: the window's thread never waits for a picture's
// statistics. The image is kept while the picture's inputs stay the same
// (the document's store changes, the selections and their columns'
// statistics (addRenderInputs()), the size, the style sheet,
// setNeedsDisplay()); a
// paint under other inputs asks for a new render and shows meanwhile the
// image of the same selection faded (else only the background). The job
// draws with a copy of the style sheet, under the row masks of the moment
// it was asked for (drawingMask()), into bounds of its own (bounds() on the
// job's thread); the summaries it makes reach the columns at its completion
// (DSJobSummaries), and only when the inputs did not move meanwhile. A
// picture of a small table draws at once as it paints, with no job running
// meanwhile (setRowsDrawnAtOnce()).
class DSStatDocumentSubview : public QWidget
{
    Q_OBJECT

public:
    using PainterClass = std::function<std::unique_ptr<DSPicturePainter>()>;
    // The class entry of a painter made with its plain constructor.
    template <class Painter>
    static PainterClass painterClass()
    {
        return [] { return std::make_unique<Painter>(); };
    }

    Q_INVOKABLE explicit DSStatDocumentSubview(QWidget *parent = nullptr);
    ~DSStatDocumentSubview() override;

    DSPictureOwner *owner() const;
    void setOwner(DSPictureOwner *owner);
    // The owner's document's active table, or null.
    DSTable *active_table() const;

    // The frame in the parent's coordinates and the bounds (origin 0, 0)
    // in points.
    // A layout that resizes the widget replaces the stored frame with the
    // widget's geometry.
    DSRect frame() const;
    // Subclasses with a minimum size widen the requested frame to it.
    virtual void setFrame(const DSRect &frame);
    DSRect bounds() const;

    // The painters of painterClasses(), made on first use and kept.
    const std::vector<std::unique_ptr<DSPicturePainter>> &painters();

    // A background render in progress (defined with the view's code).
    struct RenderJob;
    // What encloses the picture: the parent's size, or in a scroll area the
    // viewport's room without scroll bars (`whole`) and the room each bar
    // shown as needed takes (`bars`: the vertical one's width, the
    // horizontal one's height; 0 for a bar that does not come and go).
    struct EnclosingArea
    {
        QSize whole;
        QSize bars;
        // The viewport's size once the picture takes at least `minimum`.
        QSize sizeFor(DSSize minimum) const;
    };

    // The file name (without extension) an export proposes; none here.
    virtual QString suggestedFileName() const;
    // Lets a fresh copy lay itself out for the style before it draws;
    // nothing here.
    virtual void calculateMinimumFrame(DSStyle *style);
    // What a pane calls when what the picture shows may have changed its
    // size: calculateMinimumFrame() and a redraw, or where the picture
    // renders in the background, a redraw (each render lays it out).
    void relayout(DSStyle *style);
    // Takes over what a fresh copy needs of the view it copies: its owner
    // here.
    virtual void transferAttributesFromView(const DSStatDocumentSubview *other);
    // Called on a fresh copy after it is made, as the interface file would;
    // nothing here.
    virtual void awakeFromNib();
    // What the view's bounds are filled with first: white here.
    virtual ds_rgba_s backgroundColor() const;

    // Draws the picture: `dirtyRect` in view coordinates, `screen` true only
    // when drawing into a window. Nothing here.
    virtual void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context);
    // The drawing entry every path takes (screen, PDF, PNG): drawRect()
    // inside the tutorial's dimming, whose layer is ended however drawRect()
    // returns.
    void drawPicture(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context);

    // One-page PDF of the bounds (in points), Creator "Ostrel", Author the
    // user's full name, Title suggestedFileName() when there is one; an
    // empty array when the PDF cannot be made.
    QByteArray PDFData();
    // The same written to the file, titled by the file's name without its
    // extension. The file is replaced only once the PDF is complete. False
    // when it cannot be written (an existing file is then left as it was).
    bool writePDFToURL(const QString &path);
    // Draws one page into the writer (which sets its size) and ends it;
    // false when the writer cannot be painted on.
    bool drawPDFRect(const DSRect &rect, bool withTransparency, QPdfWriter *writer);

    // PNG of twice the bounds' size (each truncated to whole pixels), on
    // white; an empty array on failure.
    QByteArray PNGData();
    // Writes the PNG image to the destination, leaving undrawn pixels
    // transparent when asked to; false when the image was not written.
    bool writePNGToDestination(QImageWriter *destination, bool withTransparency);
    bool writePNGToURL(const QString &path, bool withTransparency);
    // The picture at twice the bounds' size, as the PNG exports draw it.
    QImage renderImage(bool withTransparency);

    // TIFF of the view as it shows itself on screen; empty on failure.
    QByteArray TIFFData();

    // Whether the picture renders in the background in the application
    // (see above); no unless set.
    void setRendersInBackground(bool on);
    // A picture of a table of fewer rows than this draws at once, as it
    // paints, even where it renders in the background: its drawing costs
    // less than a frame, and a frame of background between two pictures
    // would flicker at each click. 100,000 unless set (tests set 0).
    static void setRowsDrawnAtOnce(qint64 rows);
    static qint64 rowsDrawnAtOnce();
    bool rendersInBackground() const { return m_rendersInBackground; }
    // Has the picture drawn again: what it shows changed in a way its
    // inputs may not tell (a painter's own data).
    void setNeedsDisplay();
    // Whether the image shown is a render of the inputs of now (always
    // when the picture draws as it paints).
    bool isRenderCurrent() const;

    // Whether the picture draws anything now, as an export would draw it:
    // the base records a fresh copy's drawing and answers whether it filled,
    // stroked or wrote anything (never for a picture without area). A view
    // whose empty picture is a bare frame answers by what it has to show.
    virtual bool hasDrawing();

    // One line of a picture's title, its baseline `fromTop` points under
    // the top of the bounds: centred on `centreX` when its width plus 20
    // fits the bounds' width, else left-aligned 10 points from their left
    // edge and cut in its middle to end 10 points from their right edge
    // (whole as the picture's tooltip, cutTitleLines()).
    static void drawTitleLine(const QString &text, const DSTextStyle &textStyle, const DSRect &bounds, double fromTop,
                              double centreX, DSGraphicsContext *context);
    // Whether drawTitleLine() cuts the line in the bounds.
    static bool isTitleLineCut(const QString &text, const DSTextStyle &textStyle, const DSRect &bounds);
    // The picture's title lines that drawTitleLine() cuts at the view's
    // size with the style, whole; none here. Where the pointer rests over
    // the titles (the top 45 points) they show as the tooltip.
    virtual QStringList cutTitleLines(DSStyle *style);

    // The full name of the logged-in user (their login name when the
    // account has none): the Author of exported PDFs.
    static QString userFullName();

protected:
    // The inputs a drawing reads besides the document's store changes, the
    // style sheet, the size and the tutorial's dimming, as numbers: two
    // renders under equal inputs draw the same. `selection` says what the
    // picture is of (a render of another selection is not shown faded
    // while its successor is drawn), `state` the rest (the statistics
    // versions of its columns, a test's identity). Nothing here.
    virtual void addRenderInputs(std::vector<quint64> &selection, std::vector<quint64> &state) const;
    // The size the picture needs for the style, computed by a background
    // render before it draws (a view whose minimum size follows what it
    // shows); none here. The completion hands it to applyRenderedMinimumSize.
    virtual std::optional<DSSize> renderedMinimumSize(DSStyle *style);
    // The frame the view takes for that minimum size (setFrame()'s rule)
    // inside an enclosing view of the given size (null: none): the
    // requested frame here.
    virtual DSRect frameForMinimumSize(const DSRect &frame, DSSize minimum, const QSize *enclosing) const;
    virtual void applyRenderedMinimumSize(DSSize size);
    // Called when a background render's image is shown (its summaries
    // stored); nothing here.
    virtual void didFinishRender();
    // Adds a selection's columns and categories (to `selection`) and its
    // columns' statistics versions (to `state`).
    static void addSelectionInputs(const DSColumnSelection &columns, std::vector<quint64> &selection,
                                   std::vector<quint64> &state);
    // The row masks a drawing reads: in a background render the snapshots
    // of the moment it was asked for, else the owner's.
    DSRowMaskRef drawingMask() const;
    DSRowMaskRef drawingZoomMask() const;

    // The painters' classes, in the order the view asks them; none here.
    virtual std::vector<PainterClass> painterClasses() const;
    // Whether the document's tutorial is at a step that dims this picture;
    // no here. A dimmed picture is drawn at alpha 0.2 in a transparency
    // layer.
    virtual bool isDimmedByTutorial() const;
    // The requested frame grown to the minimum size and to fill the
    // enclosing view (the parent widget, a scroll area's viewport), pinned
    // to its top: the height is the larger of the minimum and the
    // enclosing height, the width (unless `keepWidth`) the larger of the
    // minimum and the enclosing width. Without an enclosing view the
    // requested size stands in for it.
    DSRect frameFillingEnclosingView(const DSRect &requested, DSSize minimum, bool keepWidth) const;
    // The same with the enclosing view's size given (null: none).
    static DSRect frameFilling(const DSRect &requested, DSSize minimum, bool keepWidth, const QSize *enclosing);
    // The enclosing view as a render sees it; none without a parent.
    std::optional<EnclosingArea> enclosingArea() const;

    // Presses, releases and double clicks of any button but the primary
    // one end here: the secondary button opens the picture's context menu
    // and must not also select, drag or set a value.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Closes the owner's filter popover, then the widget's own handling.
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What a background render was drawn from (see addRenderInputs()).
    struct RenderKey
    {
        std::vector<quint64> selection;
        std::vector<quint64> state;
        QSize pixels;
        bool sameInputs(const RenderKey &other) const
        {
            return selection == other.selection && state == other.state;
        }
        bool operator==(const RenderKey &other) const = default;
    };
    // The key of the inputs of now. A paint (inPaint) runs beside the
    // statistics jobs, so it takes the filters' condition text as last read
    // outside one (the text reads the filtered columns' categories): while
    // the store's change count and the filters' showing stay, so does the
    // text; once either moves, the paint's key matches no render and asks
    // for one, whose start reads the text again.
    RenderKey currentRenderKey(bool inPaint = false) const;
    bool drawsInBackground() const;
    // Paints the image of a render, faded when `stale`.
    void paintRender(QPainter *painter, bool stale);
    // Asks for a render of the inputs of now, begun on the window's thread
    // once the running job has ended (outside the paint: taking the masks
    // may build them).
    void requestRender();
    void startRender();
    // The job's drawing, on the queue's thread.
    void drawRender(RenderJob &job);
    void finishRender(const std::shared_ptr<RenderJob> &job);

    // A new view of this class, with this frame and owner, laid out for the
    // owner's style; null when the class cannot be made.
    std::unique_ptr<DSStatDocumentSubview> makeFreshCopy() const;
    DSStyle *ownerStyle() const;
    // Lets the fresh copy draw the rectangle of an export page with the
    // owner's style, on white unless transparency is asked for.
    void drawExport(DSStatDocumentSubview &copy, const DSRect &rect, bool withTransparency,
                    DSGraphicsContext *context) const;

    // The owner, and while it is a QObject, a guard that forgets it when it
    // is destroyed.
    DSPictureOwner *m_owner = nullptr;
    QPointer<QObject> m_ownerObject;
    bool m_ownerGuarded = false;
    // Set while TIFFData() caches the view's display: not the screen.
    bool m_caching = false;
    DSRect m_frame;
    std::vector<std::unique_ptr<DSPicturePainter>> m_painters;
    bool m_paintersMade = false;

    bool m_rendersInBackground = false;
    // Moved by setNeedsDisplay().
    quint64 m_displayGeneration = 0;
    // The image shown and what it was drawn from; the render asked for and
    // not yet finished (if any); whether a request waits for the loop.
    QImage m_renderedImage;
    std::optional<RenderKey> m_renderedKey;
    std::optional<RenderKey> m_requestedKey;
    bool m_renderScheduled = false;
    // The hash of the condition text the key last read, and what it was
    // read under.
    struct ConditionRead
    {
        const DSTable *table = nullptr;
        quint64 changes = 0;
        bool filtersShown = false;
        quint64 hash = 0;
        bool read = false;
    };
    mutable ConditionRead m_condition;
};
