#pragma once
// The fixture of the model pane's painter tests: a real document window
// with a fitting context, a table of numeric columns, models fitted by the
// model's own run, and one picture view of type View owned by a pane
// controller that answers a given row mask; pictures go to the binary
// folder.
#include "../ui/window/window_test_support.h"

#include "charts/DSStyle.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSRowMask.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCoreApplication>
#include <QDir>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The application side with the result formatters and a fitting context.
class FittingHost : public ResultFormattersHost
{
public:
    VRWContext_s *varrow_context() const override { return context; }
    VRWContext_s *context = nullptr;
};

// The model pane as the residual picture sees it: the row mask it is told.
class ModelPane : public DSStatDocumentViewDelegate
{
public:
    DSRowMaskRef pictureMask() override { return mask ? mask : DSStatDocumentViewDelegate::pictureMask(); }
    DSRowMaskRef mask;
};

inline std::string fixture(const char *name)
{
    std::string path = OSTREL_TEST_SOURCE_DIR;
    path += "/fixtures/";
    path += name;
    return path;
}

// The columns of a fixture's CSV file by name.
inline std::map<std::string, std::vector<double>> columnsOf(const char *name)
{
    std::map<std::string, std::vector<double>> data;
    for (const auto &row : vrw_test_read_csv(fixture(name)))
        for (const auto &[column, text] : row)
            data[column].push_back(std::stod(text));
    return data;
}

// The centres of the filled ellipses and rectangles, in drawing order.
inline std::vector<DSPoint> markCentres(const DSRecordingContext &context)
{
    std::vector<DSPoint> centres;
    for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill)) {
        const DSRect box = fill.path.boundingBox();
        centres.push_back({box.midX(), box.midY()});
    }
    return centres;
}

inline std::vector<QString> textsOf(const DSRecordingContext &context)
{
    std::vector<QString> texts;
    for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
        texts.push_back(text.text);
    return texts;
}

template <class View>
class ModelPainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
        host.context = vrw.get();
        document = std::make_unique<DSStatDocumentWindow>(&host);
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        table = document->active_table();
        pane.setDocument(document.get());
        view = std::make_unique<View>();
        view->setOwner(&pane);
        view->setFrame(ds_rect_make(0, 0, 480, 360));
    }

    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Columns of the table, which gets as many rows as the first column.
    void columnsFrom(const std::map<std::string, std::vector<double>> &data)
    {
        ds_object_cast<DSDataTable>(table)->setNum_records(qint64(data.begin()->second.size()));
        for (const auto &[name, values] : data)
            columns[name] = addNumericColumn(table, QString::fromStdString(name), values);
    }

    // A model of the outcome column on the explanatory columns, fitted, the
    // table's active model and the outcome its active outcome.
    DSOutcomeVariable *fit(const char *outcomeColumn, const std::vector<const char *> &explanatory, qint64 code,
                           qint64 scatterplotType, bool categoricalOutcome = false)
    {
        model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        model->setName(QStringLiteral("Model"));
        table->insertRegressionModel(model, table->sortedRegressionModels().size());
        model->setTable(table);
        variables.clear();
        for (const char *name : explanatory) {
            DSExplanatoryColumnVariable *variable = model->insertNewExplanatoryVariableWithColumn(columns.at(name));
            variable->setTreat_as_categories(columns.at(name)->treat_as_categories());
            variables.push_back(variable);
        }
        auto *outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(columns.at(outcomeColumn));
        model->insertOutcomeVariable(outcome, 0);
        outcome->setModel(model);
        if (categoricalOutcome) {
            columns.at(outcomeColumn)->setTreat_as_categories(true);
            outcome->setTreat_as_categories(true);
            outcome->updateCategories();
        }
        outcome->setBinary_model(code);
        outcome->setCardinal_model(code);
        outcome->setCategory_model(code);
        model->setResidual_scatterplot_type(scatterplotType);
        model->setResidual_binary_graph_type(12);
        table->setActive_model(model);
        model->setActive_outcome(outcome);
        document->managedObjectContext()->processPendingChanges();
        refit();
        return outcome;
    }

    void refit()
    {
        model->setNeeds_regression(true);
        DSError error;
        EXPECT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error))
            << error.localizedDescription.toStdString();
        if constexpr (requires { view->setNeedsUpdate(); })
            view->setNeedsUpdate();
    }

    DSRecordingContext draw()
    {
        DSRecordingContext context;
        view->drawRect(view->bounds(), pane.style(), false, &context);
        return context;
    }

    void keep(const QString &name)
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        ASSERT_TRUE(view->writePNGToURL(path, false));
        std::cout << "picture: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    FittingHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSTable *table = nullptr;
    ModelPane pane;
    std::unique_ptr<View> view;
    std::map<std::string, DSNumericDataColumn *> columns;
    DSRegressionModel *model = nullptr;
    QList<DSExplanatoryVariable *> variables;
};
