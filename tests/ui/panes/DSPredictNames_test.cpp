// The Predict view of a model built as a user builds one, on MASS's Cars93
// (fixtures/predict_names/make_cars93.R), in a window of a screen of 2732 ×
// 1536 pixels at a scale of 2: every name it draws shows whole where the
// view has the room.

#include "model_pane_window_support.h"

#include "platform/graphics/DSRecordingContext.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/pictures/DSPredictionEquationView.h"

#include <QAction>
#include <QFontMetrics>
#include <QTreeView>
#include <QTest>

namespace predict_names_test {

class PredictNamesTest : public ModelPaneWindowTest
{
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
    clickToolbarItem(document, QStringLiteral("predict"));
    QCoreApplication::processEvents();
    auto *predict = document->paneOf<DSPredictorViewDelegate>();
    ASSERT_TRUE(predict);
    DSPredictionEquationView *equation = predict->outlets().predictionEquationView;
    ASSERT_TRUE(equation->isVisible());
    // Every text the equation draws lies inside it, the names in full.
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
    for (const QString &name : {QStringLiteral("(Horsepower = "), QStringLiteral("[Origin = USA]"),
                                QStringLiteral("(recode3(Type) = ")})
        EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(name)) << name.toStdString();
    keepPicture(window, QStringLiteral("predict_names_scale2.png"), 2);
}

} // namespace predict_names_test
