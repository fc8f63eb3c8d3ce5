// The Predict view of a model built as a user builds one, on MASS's Cars93
// (fixtures/predict_names/make_cars93.R), in a window of a screen of 2732 ×
// 1536 pixels at a scale of 2: every name it draws shows whole where the
// view has the room.

#include "model_pane_window_support.h"
#include "shown_numbers_support.h"

#include "platform/graphics/DSRecordingContext.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSResponsePictureView.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

namespace predict_names_test {

class PredictNamesTest : public ModelPaneWindowTest
{
protected:
    // Shows the Predict view with the toolbar and answers the texts its
    // equation draws, each checked to lie inside the equation.
    QStringList equationTexts()
    {
        clickToolbarItem(document, QStringLiteral("predict"));
        QCoreApplication::processEvents();
        predict = document->paneOf<DSPredictorViewDelegate>();
        EXPECT_TRUE(predict);
        if (!predict)
            return {};
        equation = predict->outlets().predictionEquationView;
        EXPECT_TRUE(equation->isVisible());
        DSRecordingContext context;
        equation->drawRect(equation->bounds(), predict->style(), false, &context);
        const DSRect bounds = equation->bounds();
        QStringList texts;
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text)) {
            SCOPED_TRACE(text.text.toStdString());
            EXPECT_GE(text.bounds.minX(), bounds.minX());
            EXPECT_LE(text.bounds.maxX(), bounds.maxX());
            texts << text.text;
        }
        return texts;
    }

    DSPredictorViewDelegate *predict = nullptr;
    DSPredictionEquationView *equation = nullptr;
};

TEST_F(PredictNamesTest, TheEquationShowsEveryNameWhole)
{
    QMainWindow *window = document->document_window();
    window->resize(1366, 768);
    table = importTestCSVFile(document, QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/predict_names/cars93.csv"));
    ASSERT_TRUE(table && table->num_records() == 93);
    ASSERT_NO_FATAL_FAILURE(
        buildModelInSummary(document, column("MPG.city"), {column("Horsepower"), column("Origin"), column("recode3(Type)")}));
    QCoreApplication::processEvents();
    // The model pane the build ends on shows its variables' names whole.
    QTreeView *variables = pane->explanatory_table();
    ASSERT_TRUE(variables && variables->isVisible());
    int names = -1;
    for (int section = 0; section < variables->model()->columnCount(); ++section)
        if (variables->model()->headerData(section, Qt::Horizontal).toString() == QLatin1String("Variable"))
            names = section;
    ASSERT_GE(names, 0);
    const QFontMetrics metrics = variables->fontMetrics();
    for (int row = 0; row < variables->model()->rowCount(); ++row) {
        const QModelIndex name = variables->model()->index(row, names);
        SCOPED_TRACE(name.data().toString().toStdString());
        EXPECT_LE(metrics.horizontalAdvance(name.data().toString()), variables->visualRect(name).width());
    }
    keepPicture(window, QStringLiteral("predict_names_model_scale2.png"), 2);
    // Every text the equation draws lies inside it, the names in full.
    const QStringList texts = equationTexts();
    ASSERT_TRUE(predict && equation);
    for (const QString &name : {QStringLiteral("(Horsepower = "), QStringLiteral("[Origin = USA]"),
                                QStringLiteral("(recode3(Type) = ")})
        EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(name)) << name.toStdString();
    keepPicture(window, QStringLiteral("predict_names_scale2.png"), 2);
}

// In a window 800 points wide (a screen at a scale of 2, or one without a
// window manager to widen it), a name too long for the equation's width is
// cut in its middle inside the view, the assumed value kept at its end,
// and its row shows the whole term where the pointer rests.
TEST_F(PredictNamesTest, ACutTermShowsWholeWhereThePointerRests)
{
    QMainWindow *window = document->document_window();
    window->resize(800, 600);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("households.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("income per household in dollars,years of schooling completed by the respondent,spending\n");
    for (int i = 0; i < 150; ++i)
        file.write(QStringLiteral("%1,%2,%3\n")
                       .arg(20000 + 713 * ((i * 37) % 101))
                       .arg(8 + (i * 7) % 13)
                       .arg(900 + 11 * ((i * 53) % 89) + 3 * (i % 7))
                       .toUtf8());
    file.close();
    ASSERT_NO_FATAL_FAILURE(importFile(path));
    const QString income = QStringLiteral("income per household in dollars");
    const QString schooling = QStringLiteral("years of schooling completed by the respondent");
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("spending"),
                                                {column(income.toUtf8().constData()), column(schooling.toUtf8().constData())}));
    // Every text the equation draws lies inside it; a cut one keeps the
    // name's start and the value's end.
    const QStringList texts = equationTexts();
    ASSERT_TRUE(predict && equation);
    int cut = 0;
    for (const QString &text : texts)
        if (text.contains(QStringLiteral("…"))) {
            ++cut;
            EXPECT_TRUE(text.startsWith(QStringLiteral("(")) && text.endsWith(QStringLiteral(")"))) << text.toStdString();
        }
    ASSERT_GT(cut, 0) << "the window is narrow enough to cut a term";
    // The pointer resting on each variable's row: the whole term of a cut
    // one, nothing for one shown whole.
    const QStringList names{income, schooling};
    for (int row = 0; row < names.size(); ++row) {
        const QPoint at(equation->width() / 2, int((row + 0.5) * DSPredictionEquationView::rowHeight));
        // (A tooltip hides a moment after it is told to: one of the test's
        // own shows first, and stays unless the row shows another.)
        const QString none = QStringLiteral("no tooltip");
        QToolTip::showText(equation->mapToGlobal(at), none, equation);
        QHelpEvent help(QEvent::ToolTip, at, equation->mapToGlobal(at));
        QCoreApplication::sendEvent(equation, &help);
        const QString whole = QToolTip::isVisible() && QToolTip::text() != none ? QToolTip::text() : QString();
        SCOPED_TRACE(names[row].toStdString());
        if (equation->wholeTermAt(at).isEmpty()) {
            EXPECT_TRUE(whole.isEmpty());
            continue;
        }
        EXPECT_TRUE(whole.contains(QStringLiteral("(%1 = ").arg(names[row]))) << whole.toStdString();
        EXPECT_TRUE(whole.contains(QStringLiteral(" × "))) << whole.toStdString();
    }
    QToolTip::hideText();

    // The predicted value shows whole in its narrow place, drawn smaller
    // (a number cut at its thousands' comma would read "1,").
    DSPredictionValueView *value = predict->outlets().predictionValueView;
    const QString number = DSPredictionValueView::textForPredictionValue(
        value->predicted_value(), equation->activePrediction(), predict->style());
    ASSERT_FALSE(number.isEmpty());
    EXPECT_TRUE(drawsWhole(value, predict->style(), number)) << number.toStdString() << " drawn whole";

    // The response picture's title, "predicted spending vs. income per
    // household in dollars", is cut inside the picture and shows whole
    // where the pointer rests over it.
    DSResponsePictureView *response = predict->outlets().predictionValueCurveView;
    ASSERT_TRUE(response->isVisible());
    DSRecordingContext curve;
    response->drawRect(response->bounds(), predict->style(), false, &curve);
    const QString title = QStringLiteral("predicted spending vs. %1").arg(income);
    bool titled = false;
    for (const DSRecordedPrimitive &text : curve.primitives(DSRecordedPrimitive::Text)) {
        const QStringList around = text.text.split(QStringLiteral("…"));
        if (around.size() == 2 && title.startsWith(around[0]) && title.endsWith(around[1])) {
            titled = true;
            EXPECT_LE(text.bounds.maxX(), response->bounds().maxX() - 10 + 1e-9) << text.text.toStdString();
        }
    }
    EXPECT_TRUE(titled) << "the title cut in its middle";
    const QPoint top(response->width() / 2, 12);
    QToolTip::showText(response->mapToGlobal(top), QStringLiteral("no tooltip"), response);
    QHelpEvent overTitle(QEvent::ToolTip, top, response->mapToGlobal(top));
    QCoreApplication::sendEvent(response, &overTitle);
    EXPECT_EQ(QToolTip::text(), title);
    QToolTip::hideText();
    keepPicture(window, QStringLiteral("predict_cut_terms_800.png"));
    keepPicture(window, QStringLiteral("predict_cut_terms_800_scale2.png"), 2);
}

} // namespace predict_names_test
