// The texts that read a delimited file as the window read it, run as
// pasted (R's and PSPP's) on numbers written with their signs: percents,
// accounting negatives, currency signs and grouped thousands, with either
// decimal mark. Each reads every cell's number to the last bit: a percent
// is its number times 0.01, as the window takes it, not its number divided
// by 100, which differs in the last bit for one cell in ten or so.
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pasted_numbers {

struct Case
{
    const char *file;
    qint64 syntax;
};

class PastedNumbers : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { ds_import_test_model(); }
};

// The R text writes each number with all 17 digits; PSPP writes it in its
// E format with 17 significant digits.
QString written(qint64 syntax, const QString &name)
{
    return syntax == ds_syntax_r ? QStringLiteral("sprintf(\"%.17g\", %1)").arg(name) : name;
}

TEST_P(PastedNumbers, EveryNumberToTheLastBit)
{
    const Case &c = GetParam();
    QString program;
    if (c.syntax == ds_syntax_spss) {
        DS_FIND_ORACLE(pspp, "pspp");
        program = pspp;
    } else {
        DS_FIND_ORACLE(rscript, "Rscript");
        program = rscript;
    }
    const QString file = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/csv/") + QLatin1String(c.file);
    ImportRun run(std::make_shared<DSDataImporterMultiple>(QList<QUrl>{QUrl::fromLocalFile(file)}));
    run.run();
    ASSERT_EQ(run.tables().size(), 1) << run.errorText().toStdString();
    DSDataTable *table = run.tables()[0];
    const DSCommandTable read(table);
    QList<DSNumericDataColumn *> numbers;
    QStringList names;
    QString formats;
    for (DSColumn *column : table->sortedColumns())
        if (auto *number = ds_object_cast<DSNumericDataColumn>(column)) {
            numbers << number;
            const QString name = read.name(column->name(), c.syntax);
            names << written(c.syntax, name);
            formats += QStringLiteral("formats %1 (e40.16).\n").arg(name);
        }
    ASSERT_EQ(numbers.size(), 4);
    const QString text = read.preamble(c.syntax) + (c.syntax == ds_syntax_spss ? formats : QString());
    QString failure;
    const std::vector<QStringList> lines =
        ds_run_text_writing(program, c.syntax, text, names, file, QFileInfo(file).fileName(), &failure);
    if (lines.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    ASSERT_EQ(qint64(lines.size()), table->num_records());
    for (qsizetype j = 0; j < numbers.size(); ++j) {
        SCOPED_TRACE(numbers[j]->name().toStdString());
        const std::vector<double> ours = ds_column_values(numbers[j]);
        for (size_t r = 0; r < ours.size(); ++r) {
            ASSERT_GT(lines[r].size(), j);
            ASSERT_FALSE(std::isnan(ours[r])) << "record " << r + 1;
            bool ok = false;
            const double theirs = lines[r][j].toDouble(&ok);
            ASSERT_TRUE(ok) << "record " << r + 1 << ": " << lines[r][j].toStdString();
            EXPECT_EQ(theirs, ours[r]) << "record " << r + 1 << ": " << lines[r][j].toStdString();
        }
    }
}

const Case k_cases[] = {
    {"number_forms.csv", ds_syntax_r},
    {"number_forms.csv", ds_syntax_spss},
    {"number_forms_comma.csv", ds_syntax_r},
    {"number_forms_comma.csv", ds_syntax_spss},
};

INSTANTIATE_TEST_SUITE_P(Files, PastedNumbers, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return ds_case_name_of_file(info.param.file) +
                                    (info.param.syntax == ds_syntax_spss ? "_PSPP" : "_R");
                         });

} // namespace pasted_numbers
