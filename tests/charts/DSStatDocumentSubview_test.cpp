// The picture-view base: its painter list, the drawing entry with the
// tutorial's dimming, and the PDF, PNG and TIFF exports drawn by a fresh
// copy of the view.
#include "../ui/window/window_test_support.h"

#include "charts/DSPictureOwner.h"
#include "ui/pictures/DSStatDocumentSubview.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSRecordingContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

// Stands in for the document pane: it lends the view a default style, has no active table and
// counts how often the view asks for the filter popover to be closed.
class FakeOwner : public DSPictureOwner
{
public:
    DSStyle *style() override { return sheet.get(); }
    // No table at all, so the pictures in these tests have to draw without one.
    DSTable *pictureActiveTable() const override { return nullptr; }
    void closeFilterPopover() override { ++popoversClosed; }

    std::unique_ptr<DSStyle> sheet = ds_make_default_style(nullptr);
    int popoversClosed = 0;
};

// Two empty types, different only so that dynamic_cast can show which painter stands where in the
// list.
struct FirstPainter : DSPicturePainter
{
};
struct SecondPainter : DSPicturePainter
{
};

} // namespace

// A picture with a black 10-point square at the origin and a line of text;
// it keeps what the last drawing saw, as pictures keep their transforms.
class CornerPicture : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    // Qt's meta-object can call only constructors marked Q_INVOKABLE, so a copy made through it
    // depends on this mark.
    Q_INVOKABLE explicit CornerPicture(QWidget *parent = nullptr) : DSStatDocumentSubview(parent) {}

    QString suggestedFileName() const override { return QStringLiteral("Height summary"); }
    // Writes into the view it is called on, which is how a test can tell whether an export sized
    // the view itself or its copy.
    void calculateMinimumFrame(DSStyle *) override { minimumSize = {40, 30}; }
    void drawRect(const DSRect &, DSStyle *style, bool screen, DSGraphicsContext *context) override
    {
        ++draws;
        lastScreen = screen;
        // Kept so that a test can see whether this very object has drawn; the odd starting value
        // of sevens stays in place until it does.
        storedTransform = context->ctm();
        context->setFillColor({0, 0, 0, 1});
        context->fillRect(ds_rect_make(0, 0, 10, 10));
        // Without a style or without this text style the line is left out and only the square is
        // drawn. The PDF test looks for these words.
        if (const auto text = style ? style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle")) : nullptr)
            ds_draw_text_line(QStringLiteral("Heights of trees"), DSTextAlignLeft, text->font(), &text->color(),
                              context, 20, 20, ds_affine_identity());
        // Thrown after the drawing, so the picture's layer is already open and filled when the
        // exception passes through.
        if (failing)
            throw std::runtime_error("drawing failed");
    }
    bool isDimmedByTutorial() const override { return dimmed; }
    using DSStatDocumentSubview::enclosingArea;
    // Gives functions that make the painters, not painters, so the base decides when to make them
    // and can keep the result.
    std::vector<PainterClass> painterClasses() const override
    {
        return {[] { return std::make_unique<FirstPainter>(); }, [] { return std::make_unique<SecondPainter>(); }};
    }

    int draws = 0;
    bool lastScreen = false;
    DSAffineTransform storedTransform{7, 0, 0, 7, 7, 7};
    DSSize minimumSize{1, 1};
    bool dimmed = false;
    bool failing = false;
};

// A subclass without a meta-object of its own: it cannot be copied.
class UncopyablePicture : public CornerPicture
{
};

namespace {

// The text a command prints, or a null string when it cannot run.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A command that takes more than 30 seconds or ends with another code than 0 counts as one
    // that could not run.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of a "Name: value" line of pdfinfo's output.
QString infoField(const QString &info, const QString &name)
{
    // The colon is part of the match, so a longer name with the same beginning is not taken. From
    // "Pages:   1" the part after the colon is cut out and trimmed to "1".
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char(':')))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

class SubviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        view.setOwner(&owner);
    }

    bool havePoppler() const { return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(); }

    // Declared before the view, so it is destroyed after it and the view never outlives its owner.
    FakeOwner owner;
    CornerPicture view;
};

TEST_F(SubviewTest, PaintersAreMadeOnceInListOrder)
{
    const auto &painters = view.painters();
    ASSERT_EQ(painters.size(), 2u);
    EXPECT_TRUE(dynamic_cast<FirstPainter *>(painters[0].get()));
    EXPECT_TRUE(dynamic_cast<SecondPainter *>(painters[1].get()));
    const DSPicturePainter *first = painters[0].get();
    // The same address on a second call shows that the list was kept and not made again.
    EXPECT_EQ(view.painters()[0].get(), first);
    // The base class names no painters of its own.
    EXPECT_TRUE(DSStatDocumentSubview().painters().empty());
}

TEST_F(SubviewTest, APNGIsTwiceTheBoundsWhiteOrClearWhereNothingWasDrawn)
{
    // The half point shows where the rounding happens: 100.5 doubled is 201 pixels, while a width
    // rounded first would give 200 or 202.
    view.setFrame(ds_rect_make(0, 0, 100.5, 50));
    struct Case
    {
        bool transparency;
        QRgb undrawn;
    };
    for (const Case &c : {Case{false, qRgba(255, 255, 255, 255)}, Case{true, qRgba(0, 0, 0, 0)}}) {
        SCOPED_TRACE(c.transparency);
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "png");
        ASSERT_TRUE(view.writePNGToDestination(&writer, c.transparency));
        // Brought to one format, so the pixels compare alike whether or not the file has an alpha
        // channel.
        const QImage image = QImage::fromData(buffer.data(), "png").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(201, 100));
        // The image counts rows from the top and the picture from the bottom, so row 0 is the
        // upper edge, far from the square and the text.
        EXPECT_EQ(image.pixel(200, 0), c.undrawn);
        EXPECT_EQ(image.pixel(100, 90), c.undrawn);
        EXPECT_EQ(qAlpha(image.pixel(150, 20)), c.transparency ? 0 : 255);
        // The square at (0, 0), 10 points wide: 20 pixels in the bottom-left corner.
        EXPECT_EQ(image.pixel(0, 99), qRgba(0, 0, 0, 255));
        // The far corner of the square: 10 points become columns 0 to 19 and rows 80 to 99. The
        // next checks lie a pixel further out than its edge, at column 21 and row 78.
        EXPECT_EQ(image.pixel(19, 80), qRgba(0, 0, 0, 255));
        EXPECT_EQ(image.pixel(21, 99), c.undrawn);
        EXPECT_EQ(image.pixel(5, 78), c.undrawn);
    }
    const QByteArray png = view.PNGData();
    EXPECT_EQ(QImage::fromData(png, "png").size(), QSize(201, 100));
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("subview_export.png"));
    ASSERT_TRUE(view.writePNGToURL(path, false));
    std::cout << "exported picture: " << path.toStdString() << std::endl;
}

TEST_F(SubviewTest, ExportsDrawAFreshCopyAndLeaveTheViewAsItWas)
{
    view.setFrame(ds_rect_make(0, 0, 300, 200));
    // Taken before the exports; a drawing by the view itself would replace it.
    const DSAffineTransform transform = view.storedTransform;
    ASSERT_FALSE(view.PDFData().isEmpty());
    ASSERT_FALSE(view.PNGData().isEmpty());
    EXPECT_EQ(view.draws, 0) << "the copies drew";
    EXPECT_EQ(view.storedTransform.a, transform.a);
    // Sizing the view would have made this 40 by 30, so the minimum was worked out on the copy
    // too.
    EXPECT_EQ(view.minimumSize, (DSSize{1, 1}));

    // Without Q_OBJECT its meta-object is that of CornerPicture, so a copy made through it would
    // be of the wrong class.
    UncopyablePicture plain;
    plain.setFrame(ds_rect_make(0, 0, 30, 20));
    EXPECT_TRUE(plain.PDFData().isEmpty()) << "no copy, no picture, rather than a blank one";
    EXPECT_TRUE(plain.PNGData().isEmpty());
}

TEST_F(SubviewTest, APDFIsOnePageOfTheBoundsWithItsDocumentInformation)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    view.setFrame(ds_rect_make(0, 0, 300, 200));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString data = folder.filePath(QStringLiteral("data.pdf"));
    {
        // The inner block closes the file before pdfinfo reads it.
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(view.PDFData());
    }
    const QString figure = folder.filePath(QStringLiteral("Figure 1.pdf"));
    ASSERT_TRUE(view.writePDFToURL(figure));

    const passwd *account = getpwuid(getuid());
    ASSERT_TRUE(account);
    // The account's gecos field is a list with commas whose first part is the full name, as in
    // "Full Name,Room 12". Where that is empty, the login name is expected as the author.
    const QString gecos = QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    const QString author = gecos.isEmpty() ? QString::fromLocal8Bit(account->pw_name) : gecos;

    struct Case
    {
        QString path, title;
    };
    // Data without a file takes its title from suggestedFileName(), a written file from its own
    // name without the ending.
    for (const Case &c : {Case{data, QStringLiteral("Height summary")}, Case{figure, QStringLiteral("Figure 1")}}) {
        SCOPED_TRACE(c.path.toStdString());
        const QString info = run(QStringLiteral("pdfinfo"), {c.path});
        ASSERT_FALSE(info.isNull());
        EXPECT_EQ(infoField(info, QStringLiteral("Pages")), QStringLiteral("1"));
        // Keeps the first four words, "300 x 200 pts", and drops a paper name that pdfinfo may put
        // after them.
        EXPECT_EQ(infoField(info, QStringLiteral("Page size")).section(QLatin1Char(' '), 0, 3),
                  QStringLiteral("300 x 200 pts"));
        EXPECT_EQ(infoField(info, QStringLiteral("Title")), c.title);
        EXPECT_EQ(infoField(info, QStringLiteral("Creator")), QStringLiteral("Ostrel"));
        const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), c.path});
        // The metadata is XML, so a name with "&" stands there as "&amp;" and has to be escaped
        // before the search.
        EXPECT_TRUE(meta.contains(author.toHtmlEscaped())) << meta.toStdString();
        // Finding the words shows that the text went into the page as text, not as an image.
        EXPECT_TRUE(run(QStringLiteral("pdftotext"), {c.path, QStringLiteral("-")}).contains(QLatin1String("Heights of trees")));
    }
    // The folder does not exist, so the write has to report failure.
    EXPECT_FALSE(view.writePDFToURL(folder.filePath(QStringLiteral("missing/Figure 2.pdf"))));
    EXPECT_EQ(view.draws, 0);
}

TEST_F(SubviewTest, TheScreenAndTheTIFFDrawTheViewItself)
{
    view.setFrame(ds_rect_make(0, 0, 60, 40));
    // Unlike the PDF and PNG exports, this one draws the view itself at one pixel per point, so
    // the view's own draw count goes up.
    const QByteArray tiff = view.TIFFData();
    ASSERT_FALSE(tiff.isEmpty());
    const QImage image = QImage::fromData(tiff, "tiff").convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(60, 40));
    EXPECT_EQ(image.pixel(2, 38), qRgba(0, 0, 0, 255)) << "the square at the bottom left";
    EXPECT_EQ(image.pixel(58, 2), qRgba(255, 255, 255, 255));
    EXPECT_EQ(view.draws, 1);
    EXPECT_FALSE(view.lastScreen) << "a cached display is not the screen";

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Showing the window may draw any number of times, so the count is set anew here; repaint()
    // then draws at once, before it returns.
    view.draws = 1;
    view.repaint();
    EXPECT_EQ(view.draws, 2);
    EXPECT_TRUE(view.lastScreen);
}

TEST_F(SubviewTest, ADimmedPictureEndsItsLayerOnEveryPath)
{
    view.setFrame(ds_rect_make(0, 0, 60, 40));
    view.dimmed = true;
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        view.failing = failing;
        DSRecordingContext context;
        // The exception has to reach the caller, and the layer has to be closed on the way out all
        // the same.
        if (failing)
            EXPECT_THROW(view.drawPicture(view.bounds(), owner.style(), false, &context), std::runtime_error);
        else
            view.drawPicture(view.bounds(), owner.style(), false, &context);
        EXPECT_EQ(context.layerDepth(), 0);
        const auto &primitives = context.primitives();
        // The layer's beginning, at least one thing drawn, and its end.
        ASSERT_GE(primitives.size(), 3u);
        EXPECT_EQ(primitives.front().kind, DSRecordedPrimitive::BeginLayer);
        // The dimming belongs to the layer as a whole, which is begun at an alpha of 0.2.
        EXPECT_EQ(primitives.front().state.alpha, 0.2);
        EXPECT_EQ(primitives.back().kind, DSRecordedPrimitive::EndLayer);
        EXPECT_EQ(context.state().alpha, 1) << "the state before the layer is back";
    }
    view.dimmed = false;
    view.failing = false;
    DSRecordingContext plain;
    view.drawPicture(view.bounds(), owner.style(), false, &plain);
    EXPECT_TRUE(plain.primitives(DSRecordedPrimitive::BeginLayer).empty());
}

TEST_F(SubviewTest, AClickClosesTheOwnersFilterPopoverAndAnOwnerGoneIsForgotten)
{
    view.setFrame(ds_rect_make(0, 0, 60, 40));
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(owner.popoversClosed, 1);

    // A real pane takes the fake owner's place, because the test goes on to destroy it while the
    // view lives.
    auto pane = std::make_unique<DSStatDocumentViewDelegate>();
    view.setOwner(pane.get());
    EXPECT_EQ(view.owner(), pane.get());
    DSStyle *sheet = pane->style();
    const QImage drawn = view.renderImage(false);
    EXPECT_FALSE(drawn.isNull());
    // Rendering must leave the pane with the same style object.
    EXPECT_EQ(sheet, pane->style());
    pane.reset();
    // The view has to notice that its owner is gone and give null rather than an old pointer; the
    // table, which comes from the owner, is null with it.
    EXPECT_EQ(view.owner(), nullptr);
    EXPECT_EQ(view.active_table(), nullptr);
    // Nothing is compared afterwards: the click only has to get through without an owner.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 20));
}

} // namespace

#include "DSStatDocumentSubview_test.moc"

// A render sizes a picture in a scroll area for the viewport it will have
// once the picture takes its new minimum size: the scroll bars that
// minimum brings or takes away, as Qt's scroll area decides them, whatever
// bars the previous picture had brought.
TEST_F(SubviewTest, ARenderForeseesTheScrollBarsOfItsNewSize)
{
    QScrollArea area;
    area.resize(300, 200);
    // Not deleted here, since setWidget hands the picture to the scroll area.
    auto *picture = new CornerPicture;
    area.setWidget(picture);
    area.show();
    // The room without scroll bars, from which the cases work out sizes that just fit or just do
    // not. A minimum 5 short of the whole height fits alone, but no longer once a horizontal bar
    // has taken its strip, so the vertical bar comes as well.
    const QSize whole = area.maximumViewportSize();
    const struct
    {
        const char *what;
        DSSize before, after;
    } cases[] = {
        {"fits after overflowing both ways", {900, 900}, {100, 100}},
        {"fits after fitting", {100, 100}, {120, 80}},
        {"too wide", {100, 100}, {double(whole.width()) + 50, 50}},
        {"too tall", {900, 900}, {50, double(whole.height()) + 50}},
        {"too wide, then too tall for the room left", {100, 100}, {double(whole.width()) + 50, double(whole.height()) - 5}},
        {"too tall, then too wide for the room left", {100, 100}, {double(whole.width()) - 5, double(whole.height()) + 50}},
        {"both", {100, 100}, {900, 900}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The picture fills its viewport, as a covariate picture does.
        const auto take = [&](DSSize minimum, QSize viewport) {
            // At least the minimum, and otherwise as large as the viewport.
            picture->resize(std::max(int(std::ceil(minimum.width)), viewport.width()),
                            std::max(int(std::ceil(minimum.height)), viewport.height()));
            // The scroll area settles its bars while handling events, so these are worked off
            // before the viewport is read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        take(c.before, area.viewport()->size());
        // Asked while the bars of the earlier size are still up, since the forecast must not
        // depend on them.
        const std::optional<DSStatDocumentSubview::EnclosingArea> enclosing = picture->enclosingArea();
        ASSERT_TRUE(enclosing.has_value());
        const QSize foreseen = enclosing->sizeFor(c.after);
        take(c.after, foreseen);
        // A wrong forecast shows here: a picture sized for the wrong bars leaves the area with a
        // viewport of another size.
        EXPECT_EQ(area.viewport()->size(), foreseen);
    }
}
