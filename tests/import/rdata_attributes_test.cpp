// What R keeps beside a table's values, and R files as other systems leave
// them (fixtures/rfiles/make_r_attributes.R), against R's own reading of
// each, imported as the window imports a file: the row names that name the
// rows, a time series' times, a zoo or xts index, haven's labels and labels
// kept without a class, time differences, date-times of a zone, an ASCII
// file with Windows line ends, bit64's integers, texts in Windows-1252 and
// a list that is no table.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

#include <QCborMap>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QString attributeFixture(const QString &name)
{
    return ds_import_fixture(QStringLiteral("rfiles/") + name);
}

std::unique_ptr<ImportRun> importAttributeFile(const QString &name)
{
    ds_import_test_model();
    auto run = std::make_unique<ImportRun>(
        std::make_shared<DSDataImporterMultiple>(QList<QUrl>{QUrl::fromLocalFile(attributeFixture(name))}));
    run->run();
    return run;
}

// The header of a CSV file R wrote.
QStringList referenceHeader(const QString &path)
{
    QStringList names;
    const auto rows = ds_read_csv_fixture(path);
    if (!rows.empty())
        for (const std::string &name : rows[0])
            names << QString::fromStdString(name);
    return names;
}

QStringList sortedColumnNames(DSDataTable *table)
{
    QStringList names;
    for (DSColumn *column : table->sortedColumns())
        names << column->name();
    return names;
}

// A note the import gives of a column of an object of a file.
QString columnNote(const char *file, const char *object, const char *column, const char *what)
{
    return QStringLiteral("“%1”: column “%2” of “%3” %4.")
        .arg(QLatin1String(file), QString::fromUtf8(column), QString::fromUtf8(object), QString::fromUtf8(what));
}

QString rowNamesNote(const char *file, const char *object)
{
    return columnNote(file, object, "row.names", "holds its row names");
}

QString timesNote(const char *object)
{
    return columnNote("ts.RData", object, "time", "holds its times, as R's time() gives them");
}

QString indexNote(const char *object)
{
    return columnNote("zoo.RData", object, "Index", "holds its index");
}

QString labelledNote(const char *column, const char *what)
{
    return columnNote("labelled.rds", "labelled", column, what);
}

QString xtsIndexNote(const char *object)
{
    return columnNote("xts.RData", object, "Index", "holds its index");
}

// The note of date-times of a zone shown on its clock; `twice` of them
// (the first in row `row`) where its clocks were turned back.
QString zoneNote(const char *file, const char *object, const char *column, const char *zone, int twice = 0,
                 int row = 0)
{
    QString note = QStringLiteral("holds times of the zone “%1”, shown on its clock as R prints them").arg(QLatin1String(zone));
    if (twice > 0)
        note += QStringLiteral("; %1 of them (the first in row %2) %3 in the time its clocks showed twice when they "
                               "were turned back, where a time shown stands for two instants")
                    .arg(twice)
                    .arg(row)
                    .arg(twice == 1 ? QStringLiteral("falls") : QStringLiteral("fall"));
    return columnNote(file, object, column, note.toUtf8().constData());
}

QString durationNote(const char *column, const char *units)
{
    return columnNote("difftime.rds", "difftime", column,
                      (QStringLiteral("holds time differences in %1, read as durations").arg(QLatin1String(units)))
                          .toUtf8()
                          .constData());
}

struct AttributeCase
{
    const char *file;
    // Each table's name and R's reading of it: "name=file.csv".
    QStringList tables;
    QStringList notes;
};

const AttributeCase k_attributeCases[] = {
    {"rownames.RData",
     {"duncan=rownames.duncan.R.csv", "kept=rownames.kept.R.csv", "explicit=rownames.explicit.R.csv",
      "counted=rownames.counted.R.csv", "named=rownames.named.R.csv", "grid=rownames.grid.R.csv"},
     {rowNamesNote("rownames.RData", "duncan"), rowNamesNote("rownames.RData", "kept"),
      rowNamesNote("rownames.RData", "named"), rowNamesNote("rownames.RData", "grid")}},
    {"duncan.rds", {"duncan=rownames.duncan.R.csv"}, {rowNamesNote("duncan.rds", "duncan")}},
    {"ts.RData",
     {"sales=ts.sales.R.csv", "monthly=ts.monthly.R.csv", "births=ts.births.R.csv", "rates=ts.rates.R.csv"},
     {timesNote("sales"), timesNote("monthly"), timesNote("births"), timesNote("rates")}},
    {"zoo.RData",
     {"prices=zoo.prices.R.csv", "levels_z=zoo.levels_z.R.csv", "months_z=zoo.months_z.R.csv",
      "stamps=zoo.stamps.R.csv"},
     {indexNote("prices"), indexNote("levels_z"), indexNote("months_z"), indexNote("stamps")}},
    {"labelled.rds",
     {"labelled=labelled.R.csv"},
     {labelledNote("answer", "keeps its value labels as category labels and its label “Answer” as its title"),
      labelledNote("sex", "keeps its value labels as category labels and its label “Sex” as its title"),
      labelledNote("q", "keeps its value labels as category labels and its label “Question 1” as its title"),
      labelledNote("q", "counts 9, which SPSS declared missing, as missing"),
      labelledNote("score", "keeps its label “Score (points)” as its title"),
      labelledNote("group", "keeps its label “Group” as its title")}},
    {"crlf.RData", {"people=crlf.R.csv"}, {}},
    {"crlf.rds", {"crlf=crlf.R.csv"}, {}},
    {"xts.RData",
     {"daily=xts.daily.R.csv", "ticks=xts.ticks.R.csv", "tokyo=xts.tokyo.R.csv", "months_x=xts.months_x.R.csv",
      "returns_old=xts.returns_old.R.csv", "tokyo_old=xts.tokyo_old.R.csv"},
     {xtsIndexNote("daily"), zoneNote("xts.RData", "ticks", "Index", "America/New_York", 2, 3), xtsIndexNote("ticks"),
      zoneNote("xts.RData", "tokyo", "Index", "Asia/Tokyo"), xtsIndexNote("tokyo"), xtsIndexNote("months_x"),
      xtsIndexNote("returns_old"), zoneNote("xts.RData", "tokyo_old", "Index", "Asia/Tokyo"),
      xtsIndexNote("tokyo_old")}},
    {"zones.rds",
     {"zones=zones.R.csv"},
     {zoneNote("zones.rds", "zones", "berlin", "Europe/Berlin", 2, 1),
      columnNote("zones.rds", "zones", "nowhere",
                 "holds times of the zone “Mars/Olympus_Mons”, which this system does not know: they show in GMT")}},
    {"plain_labels.rds",
     {"plain_labels=plain_labels.R.csv"},
     {columnNote("plain_labels.rds", "plain_labels", "relation",
                 "keeps its value labels as category labels and its label “Relation to the head” as its title"),
      columnNote("plain_labels.rds", "plain_labels", "rooms",
                 "keeps its value labels as category labels and its label “Rooms” as its title"),
      columnNote("plain_labels.rds", "plain_labels", "tenure", "keeps its value labels as category labels")}},
    {"integer64_wide.rds",
     {"integer64_wide=integer64_wide.R.csv"},
     {columnNote("integer64_wide.rds", "integer64_wide", "ids",
                 "holds 64-bit integers; 2 of them are beyond what a double holds exactly (2^53), so the column is "
                 "read as text, every digit kept")}},
    {"windows1252.rds",
     {"windows1252=windows1252.R.csv"},
     {QStringLiteral("6 texts of “windows1252.rds” are not UTF-8 and were read as Windows-1252.")}},
    {"windows1252_v2.rds",
     {"windows1252_v2=windows1252.R.csv"},
     {QStringLiteral("6 texts of “windows1252_v2.rds” are not UTF-8 and were read as Windows-1252.")}},
    {"difftime.rds",
     {"difftime=difftime.R.csv"},
     {durationNote("days", "days"), durationNote("hours", "hours"), durationNote("mins", "minutes"),
      durationNote("secs", "seconds"), durationNote("weeks", "weeks"), durationNote("clock", "seconds")}},
};

class RDataAttributeTest : public ::testing::TestWithParam<AttributeCase>
{
};

// Every table holds R's columns in R's order, the row-identifying one
// first, each cell as R reads it; the notes say what was kept in another
// form.
TEST_P(RDataAttributeTest, EveryCellAndNoteAsRHoldsThem)
{
    const AttributeCase &c = GetParam();
    const auto run = importAttributeFile(QString::fromUtf8(c.file));
    const QList<DSDataTable *> tables = run->tables();
    ASSERT_EQ(tables.size(), c.tables.size()) << run->errorText().toStdString();
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QStringList expected = c.tables[t].split(u'=');
        SCOPED_TRACE(expected[0].toStdString());
        EXPECT_EQ(tables[t]->name(), expected[0]);
        const QString reference = attributeFixture(expected[1]);
        EXPECT_EQ(sortedColumnNames(tables[t]), referenceHeader(reference));
        ds_expect_table_matches_csv(tables[t], reference);
    }
    EXPECT_EQ(run->importer->asyncNotes(), c.notes);
}

INSTANTIATE_TEST_SUITE_P(RFiles, RDataAttributeTest, ::testing::ValuesIn(k_attributeCases),
                         [](const ::testing::TestParamInfo<AttributeCase> &info) {
                             return ds_case_name_of_file(info.param.file);
                         });

// The kinds R's classes give: a zoo or xts series' dates and date-times
// index a time column (by days where every one is a midnight, as an xts
// series' dates and months are, whichever xts layout keeps their class;
// by seconds for date-times of a zone); time differences
// and hms's times are durations; a time series' times and a numeric index
// are numbers; row names are texts.
TEST(RDataAttributes, ColumnKindsFollowRClasses)
{
    const auto zoo = importAttributeFile(QStringLiteral("zoo.RData"));
    ASSERT_EQ(zoo->tables().size(), 4) << zoo->errorText().toStdString();
    const struct { int table; double interval; } k_indexes[] = {{0, 86400}, {3, 1}};
    for (const auto &index : k_indexes) {
        auto *time = ds_object_cast<DSTimeDataColumn>(ds_column_named(zoo->tables()[index.table], "Index"));
        ASSERT_NE(time, nullptr) << index.table;
        EXPECT_EQ(ds_time_intervals(time)[0], index.interval);
    }
    EXPECT_NE(ds_object_cast<DSNumericDataColumn>(ds_column_named(zoo->tables()[1], "Index")), nullptr);

    // An xts index, whatever the layout that holds its class: dates (by
    // days) for dates and months, date-times (by seconds) for a zone's.
    const auto xts = importAttributeFile(QStringLiteral("xts.RData"));
    ASSERT_EQ(xts->tables().size(), 6) << xts->errorText().toStdString();
    for (DSDataTable *table : xts->tables()) {
        auto *time = ds_object_cast<DSTimeDataColumn>(ds_column_named(table, "Index"));
        ASSERT_NE(time, nullptr) << table->name().toStdString();
        const double interval = table->name().startsWith(QLatin1String("t")) ? 1 : 86400;
        EXPECT_EQ(ds_time_intervals(time), std::vector<double>(size_t(table->num_records()), interval))
            << table->name().toStdString();
    }

    const auto waits = importAttributeFile(QStringLiteral("difftime.rds"));
    ASSERT_EQ(waits->tables().size(), 1) << waits->errorText().toStdString();
    for (const char *name : {"days", "hours", "mins", "secs", "weeks", "clock"}) {
        auto *numeric = ds_object_cast<DSNumericDataColumn>(ds_column_named(waits->tables()[0], name));
        ASSERT_NE(numeric, nullptr) << name;
        EXPECT_TRUE(numeric->isDuration()) << name;
    }
    EXPECT_FALSE(ds_object_cast<DSNumericDataColumn>(ds_column_named(waits->tables()[0], "id"))->isDuration());

    const auto series = importAttributeFile(QStringLiteral("ts.RData"));
    ASSERT_EQ(series->tables().size(), 4) << series->errorText().toStdString();
    EXPECT_NE(ds_object_cast<DSNumericDataColumn>(ds_column_named(series->tables()[0], "time")), nullptr);

    const auto rows = importAttributeFile(QStringLiteral("rownames.RData"));
    ASSERT_EQ(rows->tables().size(), 6) << rows->errorText().toStdString();
    auto *kept = ds_object_cast<DSTextDataColumn>(ds_column_named(rows->tables()[1], "row.names"));
    ASSERT_NE(kept, nullptr) << "a subset's row numbers are texts that name the rows";
    EXPECT_EQ(ds_text_values(kept), (std::vector<std::string>{"2", "4", "5"}));
}

// Expects each column the CSV file names (column, value, label; R's
// reading of the "labels" attributes) to be labelled with exactly those
// labels and treated as categories: numbers by number, the texts of
// `textColumn` by text.
void expectLabelsAsR(DSDataTable *table, const QString &labelsCsv, const char *textColumn)
{
    const auto labels = ds_read_csv_fixture(attributeFixture(labelsCsv));
    ASSERT_GT(labels.size(), 1u);
    QMap<QString, QCborMap> expected;
    for (size_t r = 1; r < labels.size(); ++r) {
        const QString column = QString::fromStdString(labels[r][0]);
        const QString value = QString::fromStdString(labels[r][1]);
        const bool text = column == QLatin1String(textColumn);
        bool number = false;
        const double x = value.toDouble(&number);
        const QCborValue key = text ? QCborValue(value) : QCborValue(x);
        ASSERT_TRUE(number || text);
        expected[column].insert(key, QString::fromStdString(labels[r][2]));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        DSColumn *column = ds_column_named(table, it.key().toUtf8().constData());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->category_labels(), it.value()) << it.key().toStdString();
        EXPECT_TRUE(column->treat_as_categories()) << it.key().toStdString();
    }
}

// haven's value labels label the values as R's "labels" attribute pairs
// them (numbers by number, texts by text), its variable label is the
// column's title, and the values SPSS declared missing count as missing
// while the cells keep them; a factor's levels and an unmarked
// Windows-1252 factor's levels label its codes.
TEST(RDataAttributes, LabelsTitlesAndDeclaredMissingAsHavenKeepsThem)
{
    const auto run = importAttributeFile(QStringLiteral("labelled.rds"));
    ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
    DSDataTable *table = run->tables()[0];
    expectLabelsAsR(table, QStringLiteral("labelled.labels.csv"), "sex");
    const auto titles = ds_read_csv_fixture(attributeFixture(QStringLiteral("labelled.titles.csv")));
    ASSERT_EQ(titles.size(), size_t(table->columns().size()) + 1);
    for (size_t r = 1; r < titles.size(); ++r) {
        DSColumn *column = ds_column_named(table, titles[r][0].c_str());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->title(), titles[r][1] == "NA" ? QString() : QString::fromStdString(titles[r][1]))
            << titles[r][0];
    }
    auto *q = ds_object_cast<DSNumericDataColumn>(ds_column_named(table, "q"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ds_column_values(q)[2], 9.0) << "the cell keeps the value SPSS declared missing";
    EXPECT_TRUE(q->apply_missing_values_predicate());

    const auto legacy = importAttributeFile(QStringLiteral("windows1252.rds"));
    ASSERT_EQ(legacy->tables().size(), 1) << legacy->errorText().toStdString();
    DSColumn *town = ds_column_named(legacy->tables()[0], "town");
    ASSERT_NE(town, nullptr);
    QCborMap levels;
    levels.insert(QCborValue(1.0), QStringLiteral("Köln"));
    levels.insert(QCborValue(2.0), QStringLiteral("Málaga"));
    EXPECT_EQ(town->category_labels(), levels);
}

// Value labels kept in a plain "labels" attribute, without haven's class,
// label their values as haven's do; labels without names label nothing,
// and a factor keeps its levels as its labels.
TEST(RDataAttributes, PlainLabelsAttributesAreValueLabels)
{
    const auto run = importAttributeFile(QStringLiteral("plain_labels.rds"));
    ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
    DSDataTable *table = run->tables()[0];
    expectLabelsAsR(table, QStringLiteral("plain_labels.labels.csv"), "tenure");
    EXPECT_EQ(ds_column_named(table, "relation")->title(), QStringLiteral("Relation to the head"));
    DSColumn *floor = ds_column_named(table, "floor");
    EXPECT_TRUE(floor->category_labels().isEmpty());
    EXPECT_FALSE(floor->treat_as_categories());
    QCborMap levels;
    levels.insert(QCborValue(1.0), QStringLiteral("north"));
    levels.insert(QCborValue(2.0), QStringLiteral("south"));
    EXPECT_EQ(ds_column_named(table, "area")->category_labels(), levels);
}

// bit64's integers are numbers while a double holds every one of a column
// (2^53 included); a column with one beyond is text of every value's
// digits, as bit64 prints them, none rounded.
TEST(RDataAttributes, Integers64BeyondADoubleKeepEveryDigit)
{
    const auto run = importAttributeFile(QStringLiteral("integer64_wide.rds"));
    ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
    auto *ids = ds_object_cast<DSTextDataColumn>(ds_column_named(run->tables()[0], "ids"));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ds_text_values(ids), (std::vector<std::string>{"9007199254740993", "1", "-9223372036854775807"}));
    auto *small = ds_object_cast<DSNumericDataColumn>(ds_column_named(run->tables()[0], "small"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(ds_column_values(small)[0], 9007199254740992.0);
}

// A list is no table: the message names what it holds.
TEST(RDataAttributes, AListIsRefusedNamingWhatItHolds)
{
    const auto run = importAttributeFile(QStringLiteral("mixed_list.rds"));
    EXPECT_TRUE(run->tables().isEmpty());
    EXPECT_EQ(run->errorText(), QStringLiteral("1 “mixed_list.rds” holds a list of 2 items (“m”: a 2 × 3 matrix; "
                                               "“f”: a factor), which cannot be imported as a table."));
}

} // namespace
