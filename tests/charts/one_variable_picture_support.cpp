/*
 * Draws real exported pictures for painter tests and reads back what was drawn. The fixture makes
 * a document, a table and an owner; a test adds columns to the table, then hands one of them with
 * a painter factory to the PNG or PDF writer. Each writer sets up a fresh view, whose painter
 * comes from the factory and is given the column when the view draws. The remaining functions pick
 * fills and texts out of a recording, run outside commands and read the numbers results are
 * compared with.
 */
#include "one_variable_picture_support.h"
#include "../stats/fixture_lines.h"

#include "charts/ds_default_style.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <iostream>

PictureOwner::PictureOwner(DSStatDocument *document) : m_style(ds_make_default_style(document)) {}

OneVariablePicture::OneVariablePicture(QWidget *parent) : DSStatDocumentSubview(parent) {}

// Null when the view has no painter yet or its first one is not a DSStatPicturePainter; drawRect
// relies on that to draw nothing.
DSStatPicturePainter *OneVariablePicture::painter()
{
    return painters().empty() ? nullptr : dynamic_cast<DSStatPicturePainter *>(painters().front().get());
}

// An export draws through a copy of the view, so whatever drawRect and painterClasses read has to
// be carried over here. The column stays a borrowed pointer, while the category is shared.
void OneVariablePicture::transferAttributesFromView(const DSStatDocumentSubview *other)
{
    DSStatDocumentSubview::transferAttributesFromView(other);
    if (const auto *picture = dynamic_cast<const OneVariablePicture *>(other)) {
        m_factory = picture->m_factory;
        m_column = picture->m_column;
        m_category = picture->m_category;
    }
}

void OneVariablePicture::drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context)
{
    // The picture is laid out in bounds(), not in dirtyRect, so a partial redraw keeps the same
    // geometry.
    if (DSStatPicturePainter *one = painter(); one && m_column && style)
        one->drawColumn(m_column, m_category, nullptr, 0, nullptr, 0, style, dirtyRect, bounds(), screen, context);
}

std::vector<DSStatDocumentSubview::PainterClass> OneVariablePicture::painterClasses() const
{
    // A std::function without a target throws when called, so a view without a factory offers no
    // painter class at all.
    if (!m_factory)
        return {};
    // The closure holds its own copy of the factory and stays valid after the view is gone.
    return {[factory = m_factory]() -> std::unique_ptr<DSPicturePainter> { return factory(); }};
}

void OneVariablePictureTest::SetUp()
{
    ensureWindowTestApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    document = std::make_unique<DSStatDocument>();
    ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
    table = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("T")));
    // The owner below makes a second style sheet of its own, so a change to this one does not show
    // in owner->style().
    style = ds_make_default_style(document.get());
    owner = std::make_unique<PictureOwner>(document.get());
}

DSNumericDataColumn *OneVariablePictureTest::numbers(const QString &name, const std::vector<double> &values)
{
    // The row count belongs to the whole table: a later column of another length changes it for
    // the earlier ones too.
    table->setNum_records(qint64(values.size()));
    return addNumericColumn(table, name, values);
}

DSTimeDataColumn *OneVariablePictureTest::times(const QString &name, const std::vector<double> &values,
                                                double interval)
{
    table->setNum_records(qint64(values.size()));
    auto *column = document->managedObjectContext()->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    column->setName(name);
    table->insertNewColumns({column}, table->columns().size());
    for (double v : values)
        column->appendTimeValue(v, interval);
    column->saveAfterImport();
    return column;
}

namespace {

void preparePicture(OneVariablePicture &view, PictureOwner *owner, OneVariablePicture::Factory painter,
                    DSColumn *column, double w, double h, std::shared_ptr<DSColumnCategory> category)
{
    view.setOwner(owner);
    view.setPainter(std::move(painter));
    view.setColumn(column);
    view.setCategory(std::move(category));
    view.setFrame(ds_rect_make(0, 0, w, h));
}

} // namespace

QImage OneVariablePictureTest::writePNG(OneVariablePicture::Factory painter, DSColumn *column, double w, double h,
                                        const QString &name, std::shared_ptr<DSColumnCategory> category)
{
    OneVariablePicture view;
    preparePicture(view, owner.get(), std::move(painter), column, w, h, std::move(category));
    const QImage image = view.renderImage(false);
    const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".png"));
    image.save(path);
    std::cout << "picture: " << path.toStdString() << '\n';
    return image;
}

QString OneVariablePictureTest::writePDF(OneVariablePicture::Factory painter, DSColumn *column, double w, double h,
                                         const QString &name)
{
    OneVariablePicture view;
    preparePicture(view, owner.get(), std::move(painter), column, w, h, nullptr);
    const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".pdf"));
    return view.writePDFToURL(path) ? path : QString();
}

std::vector<DSRect> filledBoxes(const DSRecordingContext &context, const ds_rgba_s &color)
{
    std::vector<DSRect> boxes;
    // The bound is strict, about 0.0039 a channel: 0.500 matches 0.503 but not 0.504. A fill of
    // any shape counts, by its bounding box.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1.0 / 255; };
    for (const DSRecordedPrimitive &fill : context.primitives(DSRecordedPrimitive::Fill))
        if (near(fill.color.red, color.red) && near(fill.color.green, color.green) && near(fill.color.blue, color.blue) &&
            near(fill.color.alpha, color.alpha))
            boxes.push_back(fill.path.boundingBox());
    return boxes;
}

std::vector<DSRecordedPrimitive> texts(const DSRecordingContext &context)
{
    return context.primitives(DSRecordedPrimitive::Text);
}

QString textStartingWith(const DSRecordingContext &context, const QString &prefix)
{
    for (const DSRecordedPrimitive &text : texts(context))
        if (text.text.startsWith(prefix))
            return text.text;
    return {};
}

QString runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that does not start, runs past 30 seconds or exits with another code than 0 gives
    // the null string.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool haveCommand(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

double kstwoCriticalValue(int64_t n, double confidence)
{
    // A line holds n, the confidence and the critical value. The confidence is compared with a
    // tolerance because it is parsed from decimal text.
    for (const auto &f : ds_fixture_lines("kstwo.txt"))
        if (std::stoll(f.at(0)) == n && std::fabs(std::stod(f.at(1)) - confidence) < 1e-12)
            return std::stod(f.at(2));
    ADD_FAILURE() << "fixtures/kstwo.txt has no line for n = " << n;
    return NAN;
}

double numberIn(const QString &text)
{
    bool ok = false;
    // The locale accepts group separators, so "1,234.5" gives 1234.5; text that is not wholly a
    // number gives NaN.
    const double value = QLocale(QLocale::English, QLocale::UnitedStates).toDouble(text.trimmed(), &ok);
    return ok ? value : NAN;
}
