#pragma once
// What the tests of the one-variable painters share: a document with one
// table, a picture view that hands one column to one painter (so PNG and PDF
// come from the real export), and readers of recorded geometry.
#include "../ui/window/window_test_support.h"

#include "charts/DSPictureOwner.h"
#include "ui/pictures/DSStatDocumentSubview.h"
#include "charts/DSStatPicturePainter.h"
#include "charts/DSStyle.h"
#include "model/DSStatDocument.h"
#include "platform/graphics/DSRecordingContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DSDataTable;
class DSTimeDataColumn;

// The owner of a test picture: the document's default style sheet.
class PictureOwner : public DSPictureOwner
{
public:
    explicit PictureOwner(DSStatDocument *document);
    DSStyle *style() override { return m_style.get(); }
    DSTable *pictureActiveTable() const override { return nullptr; }
    void closeFilterPopover() override {}

private:
    std::unique_ptr<DSStyle> m_style;
};

// A picture that hands its column, every row included, to one painter, as
// the summary picture hands the active column to the painter that accepts
// it; its exports draw a fresh copy with the same column and painter.
class OneVariablePicture : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<DSStatPicturePainter>()>;

    Q_INVOKABLE explicit OneVariablePicture(QWidget *parent = nullptr);
    void setPainter(Factory factory) { m_factory = std::move(factory); }
    void setColumn(DSColumn *column) { m_column = column; }
    void setCategory(std::shared_ptr<DSColumnCategory> category) { m_category = std::move(category); }
    DSStatPicturePainter *painter();

    void transferAttributesFromView(const DSStatDocumentSubview *other) override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;

protected:
    std::vector<PainterClass> painterClasses() const override;

private:
    Factory m_factory;
    DSColumn *m_column = nullptr;
    std::shared_ptr<DSColumnCategory> m_category;
};

// A document with one data table, the default style and a picture owner.
class OneVariablePictureTest : public ::testing::Test
{
protected:
    // The application exists before a fixture's widget members are made,
    // whichever case of the program runs first.
    OneVariablePictureTest() { ensureWindowTestApplication(); }
    void SetUp() override;

    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values);
    // Times with their intervals (seconds), one a row.
    DSTimeDataColumn *times(const QString &name, const std::vector<double> &values, double interval);
    // Renders the picture of the column by the painter at w x h points into
    // <binary dir>/<name>.png (twice the size) and returns the image.
    QImage writePNG(OneVariablePicture::Factory painter, DSColumn *column, double w, double h, const QString &name,
                    std::shared_ptr<DSColumnCategory> category = nullptr);
    // The same as a one-page PDF; its path, empty when it was not written.
    QString writePDF(OneVariablePicture::Factory painter, DSColumn *column, double w, double h, const QString &name);

    std::unique_ptr<DSStatDocument> document;
    DSDataTable *table = nullptr;
    std::unique_ptr<DSStyle> style;
    std::unique_ptr<PictureOwner> owner;
};

// The filled rectangles of a recording in one colour (to 1/255).
std::vector<DSRect> filledBoxes(const DSRecordingContext &context, const ds_rgba_s &color);
// The texts a recording drew, in order.
std::vector<DSRecordedPrimitive> texts(const DSRecordingContext &context);
// The text of the first recorded line starting with the prefix; a null
// string when none does.
QString textStartingWith(const DSRecordingContext &context, const QString &prefix);
// The output of a command, or a null string when it cannot run.
QString runCommand(const QString &program, const QStringList &arguments);
bool haveCommand(const QString &program);
// SciPy's kstwo.ppf(confidence, n) from fixtures/kstwo.txt; NaN and a
// test failure when the file has no such line.
double kstwoCriticalValue(int64_t n, double confidence);
// The number in the text at the locale's notation (en_US here).
double numberIn(const QString &text);
