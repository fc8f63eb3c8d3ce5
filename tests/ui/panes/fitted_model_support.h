#pragma once
// The fixture of the tests on models fitted in a real document window: a
// fitting context, a shown document window and its active table, numeric
// columns of fixture data, and the steps that put a model and its outcomes
// in the table.
#include "../../charts/model_painter_support.h"
#include "../sheets/shown_document_support.h"

#include <initializer_list>

class FittedModelTest : public ShownDocumentTest<FittingHost>
{
protected:
    void SetUp() override
    {
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
        host.context = vrw.get();
        ShownDocumentTest::SetUp();
    }

    // Numeric columns of the data: the named ones in that order, or all of
    // them in name order. The table gets as many rows as the first column.
    void addColumns(const std::map<std::string, std::vector<double>> &data,
                    std::initializer_list<const char *> names = {})
    {
        table->setNum_records(qint64(data.begin()->second.size()));
        if (names.size() == 0)
            for (const auto &[name, values] : data)
                columns[name] = addNumericColumn(table, QString::fromStdString(name), values);
        for (const char *name : names)
            columns[name] = addNumericColumn(table, QString::fromLatin1(name), data.at(name));
    }

    // A model named "Model" after the table's others, in model; the table's
    // active model stays as it is.
    DSRegressionModel *insertModel()
    {
        model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        model->setName(QStringLiteral("Model"));
        table->insertRegressionModel(model, table->sortedRegressionModels().size());
        model->setTable(table);
        return model;
    }

    // An outcome of the named column after model's others; its kinds of
    // model are left to the test.
    DSOutcomeVariable *insertOutcome(const char *column)
    {
        auto *outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(columns.at(column));
        model->insertOutcomeVariable(outcome, model->sortedOutcomeVariables().size());
        outcome->setModel(model);
        return outcome;
    }

    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    std::map<std::string, DSNumericDataColumn *> columns;
    DSRegressionModel *model = nullptr;
};
