// The context menus of the document window's seven pictures, opened by a
// right click in a real window whose application object is the
// application's own: each a copy of the application's export menu, its
// items enabled only while the picture draws something (the distribution
// picture's only for a proportional-hazards outcome on the model side),
// Copy onto the clipboard, and Export as PDF… and PNG… through the save
// panel. The columns are the regression driver's data
// (tests/regression/fixtures/regressions.csv).
#include "../window/window_test_support.h"

#include "app/DSAppDelegate.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/pictures/DSPredictionCoefficientDistributionView.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "ui/pictures/DSStatPictureView.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/document/DSPopover.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const QStringList k_items{QStringLiteral("Copy"), QStringLiteral("Export as PDF…"), QStringLiteral("Export as PNG…")};

// One picture of the window and the application menu it copies; the
// button a user clicks to see it when it shows in a popover.
struct Picture
{
    const char *name;
    const char *outlet;
    DSStatDocumentSubview *view;
    QToolButton *reveal = nullptr;
};

// The numeric columns of the regression driver's fixture, by name.
std::map<std::string, std::vector<double>> regressionColumns()
{
    std::map<std::string, std::vector<double>> data;
    for (const auto &row : vrw_test_read_csv(OSTREL_TEST_SOURCE_DIR "/../../regression/fixtures/regressions.csv"))
        for (const auto &[column, text] : row)
            data[column].push_back(std::stod(text));
    return data;
}

QStringList itemTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *item : menu->actions())
        if (!item->isSeparator())
            titles << item->text();
    return titles;
}

QAction *itemTitled(const QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions())
        if (item->text() == title)
            return item;
    return nullptr;
}

// The enabled state of each item, in order.
QList<bool> enabling(const QMenu *menu)
{
    QList<bool> states;
    for (const QAction *item : menu->actions())
        if (!item->isSeparator())
            states << item->isEnabled();
    return states;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool notOneColour(const QImage &image)
{
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != corner)
                return true;
    return false;
}

// The page objects of a PDF file ("/Type /Page", not "/Pages").
qsizetype pageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
    qsizetype pages = 0;
    for (auto match = page.globalMatch(QString::fromLatin1(pdf)); match.hasNext(); match.next())
        ++pages;
    return pages;
}

class PictureMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ensureWindowTestApplication();
        ASSERT_TRUE(dir.isValid());
        application = std::make_unique<DSAppDelegate>();
        ASSERT_TRUE(application->varrow_context()) << "no OpenCL device";
        controller = std::make_unique<DSDocumentController>(application.get());
        document = controller->openUntitledDocument();
        ASSERT_TRUE(document);
        window = document->document_window();
        window->resize(1200, 820);
        table = ds_object_cast<DSDataTable>(document->active_table());
        ASSERT_TRUE(table);
        const auto data = regressionColumns();
        ASSERT_FALSE(data.empty()) << "the regression fixture is missing";
        table->setNum_records(qint64(data.at("x1").size()));
        for (const char *name : {"x1", "x2", "g", "b", "t"})
            columns[name] = addNumericColumn(table, QString::fromLatin1(name), data.at(name));
        columns.at("g")->setTreat_as_categories(true);
        summary = document->paneOf<DSSummaryViewDelegate>();
        modelPane = document->paneOf<DSModelViewDelegate>();
        predictor = document->paneOf<DSPredictorViewDelegate>();
        ASSERT_TRUE(summary && modelPane && predictor);
    }

    void TearDown() override
    {
        if (document)
            document->close();
        controller.reset();
        application.reset();
        QLocale::setDefault(QLocale::system());
    }

    Picture summaryPicture() const
    {
        return {"summary", "export_summary_image_menu", summary->stat_picture()};
    }
    Picture covariatePicture() const
    {
        return {"covariate", "export_covariate_image_menu", summary->covariate_delegate()->covariate_picture()};
    }
    Picture bottomLinePicture() const
    {
        DSBottomLineViewDelegate *bottomLine = summary->the_bottom_line_delegate();
        return {"bottom line", "export_the_bottom_line_menu", bottomLine->visualization_view(),
                bottomLine->outlets().theBottomLineInfoButton};
    }
    Picture residualPicture() const
    {
        return {"residuals", "export_residuals_image_menu", modelPane->residual_scatterplot()};
    }
    Picture coefficientPicture() const
    {
        return {"coefficient", "export_hypothesis_image_menu", modelPane->hypothesis_tester()};
    }
    Picture curvePicture() const
    {
        return {"value curve", "export_predictor_image_menu", predictor->outlets().predictionValueCurveView};
    }
    Picture distributionPicture() const
    {
        return {"distribution", "export_prediction_distribution_menu", predictor->outlets().predictionDistributionView};
    }

    // Lets the layouts of panes just shown settle, as the event loop does:
    // a nested layout that settles asks its parent's anew, so one level
    // settles per pass.
    static void settle()
    {
        for (int level = 0; level < 8; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // x1 the summary's column, g its covariate, on the summary pane.
    void showSummaryOfX1ByG()
    {
        document->selectExistingColumns({columns.at("x1")});
        table->covariate_selection()->resetWithColumn(columns.at("g"));
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        document->refreshView(nullptr);
        settle();
    }

    // A model of x1 and x2 for a logit of b or a Cox model of t, active,
    // with x1 the active explanatory variable and the residuals plotted
    // against it; the window shows it in the model pane.
    DSRegressionModel *showModel(bool cox)
    {
        auto *model =
            ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        model->setName(cox ? QStringLiteral("Cox") : QStringLiteral("Logit"));
        table->insertRegressionModel(model, table->sortedRegressionModels().size());
        model->setTable(table);
        QList<DSExplanatoryVariable *> variables;
        for (const char *name : {"x1", "x2"})
            variables << model->insertNewExplanatoryVariableWithColumn(columns.at(name));
        auto *outcome =
            ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(columns.at(cox ? "t" : "b"));
        outcome->setTreat_as_categories(!cox);
        outcome->setBinary_model(DSOutcomeModelLogit);
        outcome->setCardinal_model(DSOutcomeModelCox);
        model->insertOutcomeVariable(outcome, 0);
        outcome->setModel(model);
        model->setActive_outcome(outcome);
        model->setActive_explanatory_variable(variables.first());
        model->setResidual_scatterplot_type(1);
        model->setNeeds_regression(true);
        document->managedObjectContext()->processPendingChanges();
        table->setActive_model(model);
        document->showPane(DSModelViewDelegate::paneId, nullptr);
        settle();
        return model;
    }

    // The Predict view of the active model, its value curve drawn for x1.
    void showPredictView(DSRegressionModel *model)
    {
        QAction *predict = window->findChild<QAction *>(QStringLiteral("predict3"));
        ASSERT_TRUE(predict);
        predict->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(table->showPredictor());
        auto *prediction = ds_object_cast<DSPrediction>(model->active_prediction());
        ASSERT_TRUE(prediction);
        prediction->setActive_explanatory(model->sortedExplanatoryVariables().first());
        document->refreshView(nullptr);
        settle();
    }

    // Right-clicks the middle of the picture (shown first when it shows in
    // a popover): the context-menu event the window sends after the
    // secondary button's press. The picture's menu, open and validated;
    // null (a failure) when none opened.
    QMenu *rightClick(const Picture &picture) const
    {
        if (picture.reveal && !picture.view->isVisible())
            QTest::mouseClick(picture.reveal, Qt::LeftButton);
        const QPoint at(picture.view->width() / 2, picture.view->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, picture.view->mapToGlobal(at));
        QApplication::sendEvent(picture.view, &event);
        auto *menu = picture.view->findChild<QMenu *>(QString::fromLatin1(picture.outlet));
        EXPECT_TRUE(menu && menu->isVisible()) << picture.name << ": no context menu opened";
        return menu && menu->isVisible() ? menu : nullptr;
    }

    // Clicks the item of the open menu as a user does (the menu closes,
    // then the item runs).
    static void choose(QMenu *menu, const QString &title)
    {
        QAction *item = itemTitled(menu, title);
        ASSERT_TRUE(item) << title.toStdString();
        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }

    // Each item present and, for a picture with a drawing, enabled; the
    // menu a copy of the application's menu of the picture's outlet.
    void checkMenu(const Picture &picture, bool enabled) const
    {
        SCOPED_TRACE(picture.name);
        ASSERT_TRUE(picture.view);
        QMenu *menu = rightClick(picture);
        ASSERT_TRUE(menu);
        const QMenu *original = application->menuOutlet(QString::fromLatin1(picture.outlet));
        ASSERT_TRUE(original) << "the application object makes the menu";
        EXPECT_NE(menu, original) << "the picture's menu is a copy";
        EXPECT_EQ(itemTitles(menu), itemTitles(original));
        EXPECT_EQ(itemTitles(menu), k_items);
        EXPECT_EQ(enabling(menu), QList<bool>(k_items.size(), enabled));
        menu->hide();
    }

    // Copy and both exports of the picture from its menu: the clipboard's
    // image and the files' PNG at twice the picture's size and one-page
    // PDF, with nothing reported as an error.
    void copyAndExport(const Picture &picture)
    {
        SCOPED_TRACE(picture.name);
        QSignalSpy errors(document, &DSStatDocument::errorPresented);
        ASSERT_TRUE(picture.view->isVisible());
        const QSize doubled = 2 * picture.view->size();
        ASSERT_FALSE(doubled.isEmpty()) << "the picture has room in its pane";

        QGuiApplication::clipboard()->clear();
        QMenu *menu = rightClick(picture);
        ASSERT_TRUE(menu);
        choose(menu, QStringLiteral("Copy"));
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied && copied->hasImage()) << "an image on the clipboard";
        EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).size(), doubled);
        EXPECT_TRUE(copied->data(QStringLiteral("application/pdf")).startsWith("%PDF"));

        const QString base = dir.filePath(QString::fromLatin1(picture.outlet));
        for (const bool pdf : {false, true}) {
            // No extension typed: the panel's one type is added.
            whenSavePanelShowsChoose(window, base, QStringLiteral("export_panel"));
            menu = rightClick(picture);
            ASSERT_TRUE(menu);
            choose(menu, pdf ? QStringLiteral("Export as PDF…") : QStringLiteral("Export as PNG…"));
            const QByteArray bytes = contents(base + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".png")));
            ASSERT_FALSE(bytes.isEmpty()) << (pdf ? "no PDF written" : "no PNG written");
            if (pdf) {
                EXPECT_TRUE(bytes.startsWith("%PDF"));
                EXPECT_EQ(pageCount(bytes), 1);
            } else {
                QImage image;
                ASSERT_TRUE(image.loadFromData(bytes, "PNG"));
                EXPECT_EQ(image.size(), doubled);
                EXPECT_TRUE(notOneColour(image)) << "something is drawn";
                const QString kept = QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(picture.outlet)));
                QFile::remove(kept);
                QFile::copy(base + QStringLiteral(".png"), kept);
            }
        }
        EXPECT_TRUE(errors.isEmpty());
    }

    // The window with the open menu drawn over it where it shows, kept in
    // the binary folder.
    void keepWindowWithMenu(QMenu *menu, const QString &fileName) const
    {
        settle();
        QPixmap shot = window->grab();
        {
            QPainter painter(&shot);
            painter.drawPixmap(menu->pos() - window->mapToGlobal(QPoint(0, 0)), menu->grab());
        }
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        std::cout << "window picture: " << path.toStdString() << std::endl;
    }

    QTemporaryDir dir;
    std::unique_ptr<DSAppDelegate> application;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    QMainWindow *window = nullptr;
    DSDataTable *table = nullptr;
    std::map<std::string, DSNumericDataColumn *> columns;
    DSSummaryViewDelegate *summary = nullptr;
    DSModelViewDelegate *modelPane = nullptr;
    DSPredictorViewDelegate *predictor = nullptr;
};

} // namespace

// Each of the seven pictures, drawing, from the pane a user sees it in:
// its menu's items enabled, Copy and both exports working.
TEST_F(PictureMenuTest, EveryPictureCopiesAndExportsFromItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(showSummaryOfX1ByG());
    ASSERT_TRUE(summary->the_bottom_line_delegate()->visualization_view()->test())
        << "the bottom line has a test to draw";
    for (const Picture &picture : {summaryPicture(), covariatePicture(), bottomLinePicture()}) {
        checkMenu(picture, true);
        copyAndExport(picture);
    }

    DSRegressionModel *cox = showModel(true);
    ASSERT_FALSE(cox->needs_regression()) << "showing the model fitted it";
    for (const Picture &picture : {residualPicture(), coefficientPicture()}) {
        ASSERT_TRUE(picture.view->isVisible()) << picture.name;
        checkMenu(picture, true);
        copyAndExport(picture);
    }

    ASSERT_NO_FATAL_FAILURE(showPredictView(cox));
    for (const Picture &picture : {curvePicture(), distributionPicture()}) {
        ASSERT_TRUE(picture.view->isVisible()) << picture.name;
        checkMenu(picture, true);
        copyAndExport(picture);
    }
}

// A picture with nothing drawn offers its items disabled; the distribution
// picture's are enabled only for the Cox outcome on the model side.
TEST_F(PictureMenuTest, ItemsAreEnabledOnlyWhileThePictureDrawsSomething)
{
    // No column selected: no histogram, no covariate picture, no test.
    document->selectExistingColumns({});
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    document->refreshView(nullptr);
    EXPECT_FALSE(summary->the_bottom_line_delegate()->visualization_view()->test());
    for (const Picture &picture : {summaryPicture(), covariatePicture(), bottomLinePicture()})
        checkMenu(picture, false);

    // A logit draws a value curve but has no predicted distribution.
    DSRegressionModel *logit = showModel(false);
    ASSERT_NO_FATAL_FAILURE(showPredictView(logit));
    checkMenu(curvePicture(), true);
    checkMenu(distributionPicture(), false);

    DSRegressionModel *cox = showModel(true);
    ASSERT_NO_FATAL_FAILURE(showPredictView(cox));
    checkMenu(distributionPicture(), true);

    // The data side shows: the distribution is not the model's any more.
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    ASSERT_FALSE(table->showModel());
    checkMenu(distributionPicture(), false);
}

// The secondary button only opens the menu: a right press on the value
// curve leaves the prediction's assumption where it was, where the primary
// button sets it.
TEST_F(PictureMenuTest, ARightPressSetsNoValue)
{
    DSRegressionModel *logit = showModel(false);
    ASSERT_NO_FATAL_FAILURE(showPredictView(logit));
    DSResponsePictureView *curve = predictor->outlets().predictionValueCurveView;
    auto *prediction = ds_object_cast<DSPrediction>(logit->active_prediction());
    ASSERT_TRUE(prediction);
    DSPredictionAssumption *x1 = prediction->assumptionForVariable(logit->sortedExplanatoryVariables().first());
    ASSERT_TRUE(x1);
    const double before = x1->numeric_value();
    const QPoint at(curve->width() / 5, curve->height() / 2);
    QTest::mouseClick(curve, Qt::RightButton, {}, at);
    EXPECT_EQ(x1->numeric_value(), before);
    EXPECT_EQ(x1->temp_numeric_value(), before);
    QTest::mouseClick(curve, Qt::LeftButton, {}, at);
    EXPECT_NE(x1->numeric_value(), before) << "the primary button sets the value there";
}

// The coefficient picture with its menu open, for a look.
TEST_F(PictureMenuTest, TheOpenMenuIsDrawnOverItsPicture)
{
    DSRegressionModel *cox = showModel(true);
    ASSERT_FALSE(cox->needs_regression());
    QMenu *menu = rightClick(coefficientPicture());
    ASSERT_TRUE(menu);
    keepWindowWithMenu(menu, QStringLiteral("picture_menu_open.png"));
    menu->hide();
}
