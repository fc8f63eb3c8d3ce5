// The Excel 2007 importer on workbooks written here part by part: number
// formats and the kinds they give, the date systems, booleans and errors,
// sparse headers, inline and shared strings, sheet names from the
// relationships, and the failures: not a zip, broken XML, references
// outside their lists.
#include "ImportTestSupport.h"
#include "ZipTestSupport.h"

#include "import/DSDataImporterXLSX.h"
#include "import/DSXLSXWorkbook.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSObjectPool.h"

#include <QCborMap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using ::testing::ElementsAre;

struct Sheet
{
    QString name;
    QByteArray rows;  // the "row" elements
};

QByteArray workbookXml(const QList<Sheet> &sheets, const char *date1904 = "false")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    xml += QByteArray("<workbookPr date1904=\"") + date1904 + "\"/><sheets>";
    for (qsizetype i = 0; i < sheets.size(); ++i)
        xml += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(sheets[i].name).arg(i + 1).toUtf8();
    return xml + "</sheets></workbook>";
}

// Relationship i names sheet file `files[i]`.
QByteArray relationshipsXml(const QList<int> &files)
{
    QByteArray xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (qsizetype i = 0; i < files.size(); ++i)
        xml += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"worksheet\" Target=\"worksheets/sheet%2.xml\"/>")
                   .arg(i + 1)
                   .arg(files[i])
                   .toUtf8();
    return xml + "</Relationships>";
}

// Cell style i has number format ids[i]; format 164 is "0.0" and 165 "yyyy-mm-dd hh:mm".
QByteArray stylesXml(const QList<int> &ids)
{
    QByteArray xml = "<styleSheet><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
                     "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts>"
                     "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
    for (int id : ids)
        xml += QStringLiteral("<xf numFmtId=\"%1\" fontId=\"0\"/>").arg(id).toUtf8();
    return xml + "</cellXfs></styleSheet>";
}

QByteArray sheetXml(const QByteArray &rows, const QByteArray &dimension = "A1:D9")
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"" +
           dimension + "\"/><sheetData>" + rows + "</sheetData></worksheet>";
}

QByteArray sharedStringsXml(const QStringList &strings)
{
    QByteArray xml = "<sst>";
    for (const QString &s : strings)
        xml += "<si><t>" + s.toUtf8() + "</t></si>";
    return xml + "</sst>";
}

// Styles used below: 0 general, 1 m/d/yy (14), 2 h:mm (20), 3 [h]:mm:ss
// (46), 4 0.00% (10), 5 "0.0" (164), 6 date and time (165).
const QList<int> k_styles{0, 14, 20, 46, 10, 164, 165};

class XLSXImportTest : public ::testing::Test
{
protected:
    void SetUp() override { ds_import_test_model(); }

    QUrl write(const QString &name, const QList<Sheet> &sheets, const QStringList &shared = {},
               const char *date1904 = "false", const QByteArray &dimension = "A1:D9")
    {
        QList<QPair<QString, QByteArray>> parts{{"xl/workbook.xml", workbookXml(sheets, date1904)},
                                                {"xl/styles.xml", stylesXml(k_styles)},
                                                {"xl/sharedStrings.xml", sharedStringsXml(shared)}};
        QList<int> files;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            files.append(int(i + 1));
            parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheetXml(sheets[i].rows, dimension)});
        }
        parts.append({"xl/_rels/workbook.xml.rels", relationshipsXml(files)});
        return files_.write(name, ds_make_xlsx(parts));
    }
    QList<DSDataTable *> import(const QUrl &url)
    {
        run = std::make_unique<ImportRun>(std::make_shared<DSDataImporterXLSX>(QList<QUrl>{url}));
        run->run();
        return run->tables();
    }
    template <class T>
    T *column(DSDataTable *table, qint64 i)
    {
        return ds_object_cast<T>(table->sortedColumns().value(i));
    }

    ImportFiles files_;
    std::unique_ptr<ImportRun> run;
};

// Each format's first cell decides the column's kind: format 14 on serial
// 36892 is 2001-01-01 at 00:00 with a day's interval, h:mm a time of day,
// [h]:mm:ss a duration in seconds, 0.00% the percent style.
TEST_F(XLSXImportTest, FormatsDecideKinds)
{
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                            "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
                            "<c r=\"E1\" t=\"s\"><v>4</v></c><c r=\"F1\" t=\"s\"><v>5</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>36892</v></c><c r=\"B2\" s=\"2\"><v>0.75</v></c>"
                            "<c r=\"C2\" s=\"3\"><v>0.5</v></c><c r=\"D2\" s=\"4\"><v>0.125</v></c>"
                            "<c r=\"E2\" s=\"5\"><v>2.25</v></c><c r=\"F2\" s=\"6\"><v>36892.5104166667</v></c></row>"
                            "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>36893.9</v></c><c r=\"B3\" s=\"2\"><v>36893.25</v></c>"
                            "<c r=\"C3\" s=\"3\"><v>1.25</v></c><c r=\"D3\"><v>1</v></c>"
                            "<c r=\"E3\" s=\"5\" t=\"s\"><v>6</v></c><c r=\"F3\" s=\"1\"><v>1.5</v></c></row>";
    const QList<DSDataTable *> tables =
        import(write("f.xlsx", {{"Formats", rows}}, {"date", "clock", "dur", "pct", "dec", "stamp", "7.5"}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    DSDataTable *table = tables[0];
    EXPECT_EQ(table->name(), "Formats");
    EXPECT_EQ(table->num_records(), 2);
    EXPECT_THAT(ds_column_names(table),
                ElementsAre("0 date DSTimeDataColumn", "1 clock DSTimeDataColumn", "2 dur DSNumericDataColumn",
                            "3 pct DSNumericDataColumn", "4 dec DSNumericDataColumn", "5 stamp DSTimeDataColumn"));
    auto *date = column<DSTimeDataColumn>(table, 0);
    EXPECT_FALSE(date->isTimeOfDay());
    EXPECT_THAT(ds_time_values(date), ElementsAre(0, 86400));  // floored to the day
    EXPECT_THAT(ds_time_intervals(date), ElementsAre(86400, 86400));
    auto *clock = column<DSTimeDataColumn>(table, 1);
    EXPECT_TRUE(clock->isTimeOfDay());
    EXPECT_THAT(ds_time_values(clock), ElementsAre(64800, 21600));
    EXPECT_THAT(ds_time_intervals(clock), ElementsAre(60, 60));
    auto *dur = column<DSNumericDataColumn>(table, 2);
    EXPECT_TRUE(dur->isDuration());
    EXPECT_THAT(ds_column_values(dur), ElementsAre(43200, 108000));
    auto *pct = column<DSNumericDataColumn>(table, 3);
    EXPECT_EQ(pct->number_formatter()->number_style(), 3);
    EXPECT_THAT(ds_column_values(pct), ElementsAre(0.125, 1));
    auto *dec = column<DSNumericDataColumn>(table, 4);
    EXPECT_EQ(dec->number_formatter()->maximum_fractional_digits(), 1);
    EXPECT_THAT(ds_column_values(dec), ElementsAre(2.25, 7.5));  // a text reads as its number
    // 2001-01-01 12:15, to the minute; serial 1.5 in the 1900 system is
    // 1900-01-01, the day 1900-02-29 took from it given back.
    auto *stamp = column<DSTimeDataColumn>(table, 5);
    EXPECT_THAT(ds_time_values(stamp), ElementsAre(44100, -3187296000.0));
    EXPECT_THAT(ds_time_intervals(stamp), ElementsAre(60, 86400));
}

// The 1904 date system puts the same serial 1,462 days later. A serial
// outside Excel's calendar (negative, or past 9999-12-31) is no time.
TEST_F(XLSXImportTest, Date1904AddsDays)
{
    const QByteArray rows = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                            "<row><c r=\"A2\" s=\"1\"><v>36892</v></c></row>"
                            "<row><c r=\"A3\" s=\"1\"><v>1e40</v></c></row>"
                            "<row><c r=\"A4\" s=\"1\"><v>-5</v></c></row>";
    for (const char *flag : {"true", "1", "TRUE", "false"}) {
        const QList<DSDataTable *> tables = import(write(QStringLiteral("d%1.xlsx").arg(flag), {{"S", rows}}, {}, flag));
        ASSERT_EQ(tables.size(), 1) << flag;
        const double days = std::string(flag) == "false" ? 0 : 1462;
        EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(tables[0], 0)), {days * 86400, NAN, NAN}))
            << flag;
    }
}

// Excel 2010 and later repeat "workbookPr" in the workbook's extension list
// without the flag; only the workbook's own properties set the system.
TEST_F(XLSXImportTest, Date1904SurvivesExtensionLists)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rows = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                            "<row><c r=\"A2\" s=\"1\"><v>36892</v></c></row>";
    const struct
    {
        const char *name, *workbook;
        double days;
    } cases[] = {
        {"x14.xlsx",
         "<workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "<extLst><ext uri=\"{C}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
         "<x14:workbookPr defaultImageDpi=\"32767\"/></ext>"
         "<ext uri=\"{D}\" xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
         "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>",
         1462},
        {"x14off.xlsx",
         "<workbookPr/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><extLst><ext uri=\"{C}\">"
         "<x14:workbookPr xmlns:x14=\"urn:x14\" date1904=\"1\"/></ext></extLst>",
         0},
    };
    for (const auto &c : cases) {
        const QByteArray workbook = "<workbook xmlns=\"" + main +
                                    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                                    c.workbook + "</workbook>";
        const QList<DSDataTable *> tables =
            import(files_.write(c.name, ds_make_xlsx({{"xl/workbook.xml", workbook},
                                                      {"xl/styles.xml", stylesXml(k_styles)},
                                                      {"xl/worksheets/sheet1.xml", sheetXml(rows)},
                                                      {"xl/_rels/workbook.xml.rels", relationshipsXml({1})}})));
        ASSERT_EQ(tables.size(), 1) << c.name << " " << run->errorText().toStdString();
        EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(tables[0], 0)), {c.days * 86400}))
            << c.name;
    }
}

// A title of one cell above a wider row of names is no header: the names
// below it are, and the table is as wide as its data. A single column's
// name, and a row above numbers, stay the header as the first row.
TEST_F(XLSXImportTest, TitleRowsAboveTheHeader)
{
    const auto text = [](const char *ref, const char *value) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, value).toUtf8();
    };
    const auto number = [](const char *ref, double value) {
        return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref).arg(value).toUtf8();
    };
    const QByteArray titled = "<row r=\"1\">" + text("A1", "Sales report") + "</row><row r=\"2\"/>" +
                              "<row r=\"3\">" + text("A3", "by region") + "</row>" + "<row r=\"4\">" +
                              text("A4", "a") + text("B4", "b") + text("C4", "c") + "</row><row r=\"5\">" +
                              number("A5", 1) + number("B5", 2) + number("C5", 3) + "</row><row r=\"6\">" +
                              number("A6", 4) + number("C6", 6) + number("D6", 7) + "</row>";
    const QByteArray single = "<row>" + text("A1", "x") + "</row><row>" + number("A2", 1) + "</row><row>" +
                              number("A3", 2) + "</row>";
    const QByteArray overNumbers = "<row>" + text("A1", "T") + "</row><row>" + number("A2", 1) + number("B2", 2) +
                                   "</row><row>" + number("A3", 3) + "</row>";
    const QList<DSDataTable *> tables =
        import(write("t.xlsx", {{"Titled", titled}, {"Single", single}, {"OverNumbers", overNumbers}}));
    ASSERT_EQ(tables.size(), 3) << run->errorText().toStdString();
    EXPECT_EQ(tables[0]->num_records(), 2);
    EXPECT_THAT(ds_column_names(tables[0]), ElementsAre("0 a DSNumericDataColumn", "1 b DSNumericDataColumn",
                                                        "2 c DSNumericDataColumn", "3  DSNumericDataColumn"));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(tables[0], 1)), {2, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(tables[0], 3)), {NAN, 7}));
    EXPECT_THAT(ds_column_names(tables[1]), ElementsAre("0 x DSNumericDataColumn"));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(tables[1], 0)), {1, 2}));
    EXPECT_EQ(tables[2]->num_records(), 2);
    EXPECT_THAT(ds_column_names(tables[2]), ElementsAre("0 T DSNumericDataColumn", "1  DSNumericDataColumn"));
}

// A text in a number or date column is read only where all of it is a value
// of the column's kind; any other is missing, counted in the import's notes
// with its first cell, never read by its leading digits (the texts are few
// among the 44 records: no more than 1 in 20 of the filled cells).
TEST_F(XLSXImportTest, TextInNumberAndDateColumns)
{
    const auto text = [](const char *ref, const char *value) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, value).toUtf8();
    };
    QByteArray rows = "<row r=\"1\">" + text("A1", "kg") + text("B1", "day") + "</row>" +
                      "<row r=\"2\"><c r=\"A2\"><v>2.5</v></c><c r=\"B2\" s=\"1\"><v>36892</v></c></row>" +
                      "<row r=\"3\">" + text("A3", "3 kg") + text("B3", "2001-01-02") + "</row>" +
                      "<row r=\"4\">" + text("A4", " 12 ") + text("B4", "12") + "</row>" +
                      "<row r=\"5\">" + text("A5", "1e3x") + text("B5", "2000-01-01 08:30") + "</row>";
    std::vector<double> kg{2.5, NAN, 12, NAN}, days{0, 86400, NAN, -366 * 86400.0 + 30600};
    for (int r = 6; r <= 45; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" s=\"1\"><v>" +
                QByteArray::number(36892 + r) + "</v></c></row>";
        kg.push_back(r);
        days.push_back(r * 86400.0);
    }
    const QList<DSDataTable *> tables = import(write("kinds.xlsx", {{"S", rows}}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(tables[0], 0)), kg));
    EXPECT_TRUE(ds_same_values(ds_time_values(column<DSTimeDataColumn>(tables[0], 1)), days));
    EXPECT_THAT(run->importer->asyncNotes(),
                ElementsAre("“kinds.xlsx”, sheet “S”, column “kg”: 2 cells hold text that is not a number (the "
                            "first, “3 kg”, in A3); they are missing.",
                            "“kinds.xlsx”, sheet “S”, column “day”: 1 cell holds text that is not a date or time "
                            "(the first, “12”, in B4); it is missing."));
}

// A text longer than a cell holds (32,767 characters), shared or inline,
// refuses the workbook naming it, before the rest is read.
TEST_F(XLSXImportTest, CellsPastExcelsLengthAreRefused)
{
    const QString longText(40000, u'x');
    const QByteArray header = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>";
    const QByteArray shared = header + "<row><c r=\"A2\" t=\"s\"><v>0</v></c></row>";
    const QByteArray inlined =
        header + "<row><c r=\"A2\" t=\"inlineStr\"><is><t>" + longText.toUtf8() + "</t></is></c></row>";
    for (const auto &[name, rows, strings] : {std::tuple{"shared.xlsx", shared, QStringList{longText}},
                                              std::tuple{"inline.xlsx", inlined, QStringList{}}}) {
        EXPECT_TRUE(import(write(QString::fromLatin1(name), {{"S", rows}}, strings)).isEmpty()) << name;
        EXPECT_EQ(run->errorText(), QStringLiteral("1 A cell of the workbook holds more than 32,767 characters, more "
                                                   "than a spreadsheet cell holds: “%1”")
                                        .arg(QLatin1String(name)));
    }
    // At the limit it imports.
    const QString most(32767, u'y');
    const QList<DSDataTable *> tables = import(write("most.xlsx", {{"S", shared}}, {most}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    EXPECT_EQ(ds_text_values(column<DSTextDataColumn>(tables[0], 0))[0], most.toStdString());
}

// A boolean first value gives a numeric column of FALSE/TRUE categories;
// error cells are missing whatever their value (#GETTING_DATA too), a
// column of errors alone is a numeric one, all missing, and the notes name
// them; a header with cells in A and C gives three slots, the middle one
// unnamed; a value right of the header widens the table with an unnamed
// column, as wide as the sheet's data.
TEST_F(XLSXImportTest, BooleansErrorsAndSparseHeaders)
{
    const QByteArray rows =
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>flag</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>x</t></is></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>empty</t></is></c><c r=\"E1\" t=\"inlineStr\"><is><t>err</t></is></c></row>"
        "<row><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"str\"><v>mid</v></c><c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"E2\" t=\"e\"><v>#GETTING_DATA</v></c><c r=\"F2\"><v>99</v></c></row>"
        "<row><c r=\"A3\" t=\"b\"><v>0</v></c><c r=\"C3\"><v>4</v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"E3\" t=\"e\"><v>#NUM!</v></c></row>"
        "<row><c r=\"C4\" t=\"e\"><v>#VALUE!</v></c><c r=\"D4\" t=\"inlineStr\"><is><t>  </t></is></c></row>";
    const QList<DSDataTable *> tables = import(write("b.xlsx", {{"S", rows}}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    DSDataTable *table = tables[0];
    EXPECT_EQ(table->num_records(), 3);
    EXPECT_THAT(ds_column_names(table), ElementsAre("0 flag DSNumericDataColumn", "1  DSTextDataColumn",
                                                    "2 x DSNumericDataColumn", "3 empty DSNumericDataColumn",
                                                    "4 err DSNumericDataColumn", "5  DSNumericDataColumn"));
    auto *flag = column<DSNumericDataColumn>(table, 0);
    EXPECT_TRUE(flag->treat_as_categories());
    EXPECT_EQ(flag->category_labels(), (QCborMap{{0.0, QStringLiteral("FALSE")}, {1.0, QStringLiteral("TRUE")}}));
    EXPECT_TRUE(ds_same_values(ds_column_values(flag), {1, 0, NAN}));
    EXPECT_THAT(ds_text_values(column<DSTextDataColumn>(table, 1)), ElementsAre("mid", "", ""));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(table, 2)), {NAN, 4, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(table, 3)), {NAN, NAN, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(table, 4)), {NAN, NAN, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(table, 5)), {99, NAN, NAN}));
    EXPECT_THAT(run->importer->asyncNotes(),
                ElementsAre("“b.xlsx”, sheet “S”, column “x”: 2 cells hold an error value (the first, “#DIV/0!”, in "
                            "C2); they are missing.",
                            "“b.xlsx”, sheet “S”, column “empty”: 1 cell holds an error value (the first, “#N/A”, in "
                            "D3); it is missing.",
                            "“b.xlsx”, sheet “S”, column “err”: 2 cells hold an error value (the first, "
                            "“#GETTING_DATA”, in E2); they are missing."));
}

// Sheet names come from the relationships, whatever the part numbers say;
// a sheet with only a header, or without header cells, adds no table.
TEST_F(XLSXImportTest, SheetsByRelationship)
{
    const QByteArray data = "<row><c t=\"inlineStr\"><is><t>v</t></is></c></row><row><c><v>1</v></c></row>";
    const QByteArray other = "<row><c t=\"inlineStr\"><is><r><t>w</t></r><r><t>2</t></r></is></c></row>"
                             "<row><c><v>2</v></c></row>";
    const QList<QPair<QString, QByteArray>> parts{
        {"xl/workbook.xml", workbookXml({{"First", {}}, {"HeaderOnly", {}}, {"Second", {}}, {"NoHeader", {}}})},
        {"xl/_rels/workbook.xml.rels", relationshipsXml({3, 1, 2, 4})},
        {"xl/worksheets/sheet3.xml", sheetXml(data)},
        {"xl/worksheets/sheet1.xml", sheetXml("<row><c t=\"inlineStr\"><is><t>h</t></is></c></row>")},
        {"xl/worksheets/sheet2.xml", sheetXml(other)},
        {"xl/worksheets/sheet4.xml", sheetXml("<row/><row><c><v>1</v></c></row>")},
    };
    const QList<DSDataTable *> tables = import(files_.write("r.xlsx", ds_make_xlsx(parts)));
    ASSERT_EQ(tables.size(), 2) << run->errorText().toStdString();
    EXPECT_EQ(tables[0]->name(), "First");
    EXPECT_THAT(ds_column_names(tables[0]), ElementsAre("0 v DSNumericDataColumn"));
    EXPECT_EQ(tables[1]->name(), "Second");
    EXPECT_THAT(ds_column_names(tables[1]), ElementsAre("0 w2 DSNumericDataColumn"));
    // Without relationships the numbered parts are taken in order, the
    // first one possibly named "sheet.xml".
    const QList<DSDataTable *> numbered = import(files_.write(
        "n.xlsx", ds_make_xlsx({{"xl/workbook.xml", workbookXml({{"Only", {}}})},
                                {"xl/worksheets/sheet.xml", sheetXml(data)}})));
    ASSERT_EQ(numbered.size(), 1) << run->errorText().toStdString();
    EXPECT_EQ(numbered[0]->name(), "Only");
    // Package relationships that do not parse, or name a part the archive
    // lacks, leave the workbook where it usually is.
    for (const QByteArray &rels :
         {QByteArray("<Relationships><Relationship"),
          QByteArray("<Relationships><Relationship Id=\"r\" Type=\"a/officeDocument\" Target=\"no.xml\"/>"
                     "</Relationships>")}) {
        const QList<DSDataTable *> found = import(files_.write(
            "p.xlsx", ds_make_xlsx({{"_rels/.rels", rels},
                                    {"xl/workbook.xml", workbookXml({{"Only", {}}})},
                                    {"xl/worksheets/sheet1.xml", sheetXml(data)}})));
        ASSERT_EQ(found.size(), 1) << rels.constData() << " " << run->errorText().toStdString();
        EXPECT_EQ(found[0]->name(), "Only");
    }
}

// Rows of styled cells without a value above the table are no header, and
// after the last record no records; between records they stay, as records
// of missing values. A value right of the header is a record's too.
TEST_F(XLSXImportTest, StyledEmptyRowsAroundTheTable)
{
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" s=\"5\"/><c r=\"B1\" s=\"5\"/></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>a</t></is></c>"
                            "<c r=\"B3\" t=\"inlineStr\"><is><t>b</t></is></c></row>"
                            "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c r=\"B4\" s=\"5\"/></row>"
                            "<row r=\"5\"><c r=\"A5\" s=\"5\"/><c r=\"B5\" s=\"5\"/></row>"
                            "<row r=\"6\"><c r=\"A6\" s=\"5\"/><c r=\"B6\"><v>2</v></c></row>"
                            "<row r=\"7\"><c r=\"A7\" s=\"5\"/></row><row r=\"8\"/>"
                            "<row r=\"9\"><c r=\"C9\"><v>9</v></c></row>"
                            "<row r=\"10\"><c r=\"A10\" s=\"5\"/></row><row r=\"11\"/>";
    const QList<DSDataTable *> tables = import(write("s.xlsx", {{"S", rows}}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    EXPECT_EQ(tables[0]->num_records(), 6);
    EXPECT_THAT(ds_column_names(tables[0]), ElementsAre("0 a DSNumericDataColumn", "1 b DSNumericDataColumn",
                                                        "2  DSNumericDataColumn"));
    const std::vector<std::vector<double>> values{
        {1, NAN, NAN, NAN, NAN, NAN}, {NAN, NAN, 2, NAN, NAN, NAN}, {NAN, NAN, NAN, NAN, NAN, 9}};
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_TRUE(ds_same_values(ds_column_values(column<DSNumericDataColumn>(tables[0], i)), values[size_t(i)])) << i;
    // A sheet of styled rows alone holds no table.
    EXPECT_TRUE(import(write("e.xlsx", {{"E", "<row><c r=\"A1\" s=\"5\"/></row><row/>"}})).isEmpty());
    EXPECT_EQ(run->errorText(), "");
}

// A header cell names its column as the sheet shows it: a date or time in
// ISO form at its format's finest unit, a number in at most 15 digits, a
// boolean as TRUE or FALSE.
TEST_F(XLSXImportTest, HeaderCellsAsShown)
{
    const QByteArray rows = "<row><c r=\"A1\" s=\"1\"><v>44197</v></c><c r=\"B1\" s=\"6\"><v>44197.3541666667</v></c>"
                            "<c r=\"C1\" s=\"2\"><v>0.75</v></c><c r=\"D1\"><v>0.10000000000000001</v></c>"
                            "<c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" s=\"3\"><v>1.5</v></c></row>"
                            "<row><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>3</v></c>"
                            "<c r=\"D2\"><v>4</v></c><c r=\"E2\"><v>5</v></c><c r=\"F2\"><v>6</v></c></row>";
    const QList<DSDataTable *> tables = import(write("h.xlsx", {{"H", rows}}));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    QStringList names;
    for (DSColumn *column : tables[0]->sortedColumns())
        names.append(column->name());
    // 1.5 days in [h]:mm:ss is a duration, shown as its number.
    EXPECT_EQ(names, (QStringList{"2021-01-01", "2021-01-01T08:30", "18:00", "0.1", "TRUE", "1.5"}));
}

// The escapes of ECMA-376 in texts: a UTF-16 code unit in four hex digits
// between "_x" and "_".
TEST(XLSXTextEscapes, DecodeToTheirCharacters)
{
    const struct
    {
        const char *text, *decoded;
    } cases[] = {
        {"line one_x000D_\nline two", "line one\r\nline two"},
        {"_x0009_tab", "\ttab"},
        {"keep_x005F_x000D_", "keep_x000D_"},
        {"caf_x00E9_ and caf_x00e9_", "caf\u00e9 and caf\u00e9"},
        {"_xD83D__xDE00_", "\U0001F600"},
        {"_xD83D_ alone", "\uFFFD alone"},
        {"_xDE00_", "\uFFFD"},
        {"nul_x0000_", "nul\uFFFD"},
        {"_x00G0_ _x000D _X000D_ x000D_ _x", "_x00G0_ _x000D _X000D_ x000D_ _x"},
        {"plain", "plain"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        DSXLSXWorkbook::decodeEscapes(&text);
        EXPECT_EQ(text, c.decoded) << c.text;
    }
}

// What fails, and how: an archive that does not open, a part that does not
// parse, or a reference outside its list, is the error "Error parsing XLSX
// file: <file>". Nothing is kept.
TEST_F(XLSXImportTest, FailuresKeepNoTables)
{
    const QUrl notZip = files_.write("n.xlsx", "name,value\n1,2\n");
    EXPECT_TRUE(import(notZip).isEmpty());
    EXPECT_EQ(run->errorText(), "1 Error parsing XLSX file: n.xlsx");
    EXPECT_EQ(run->importer->asyncProgress(), 1);

    const QByteArray good = "<row><c t=\"inlineStr\"><is><t>v</t></is></c></row><row><c><v>1</v></c></row>";
    const struct
    {
        const char *what;
        QList<QPair<QString, QByteArray>> parts;
    } cases[] = {
        {"broken sheet XML", {{"xl/workbook.xml", workbookXml({{"A", {}}})}, {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}}},
        {"broken workbook XML", {{"xl/workbook.xml", "<workbook><sheets>"}, {"xl/worksheets/sheet1.xml", sheetXml(good)}}},
        {"broken styles", {{"xl/workbook.xml", workbookXml({{"A", {}}})}, {"xl/styles.xml", "<styleSheet"}}},
        {"a shared string outside the list",
         {{"xl/workbook.xml", workbookXml({{"A", {}}})},
          {"xl/sharedStrings.xml", sharedStringsXml({"a"})},
          {"xl/worksheets/sheet1.xml", sheetXml(good + "<row><c t=\"s\"><v>7</v></c></row>")}}},
        {"more sheet parts than names",
         {{"xl/workbook.xml", workbookXml({{"A", {}}})},
          {"xl/worksheets/sheet1.xml", sheetXml(good)},
          {"xl/worksheets/sheet2.xml", sheetXml(good)}}},
        {"a relationship to a missing part",
         {{"xl/workbook.xml", workbookXml({{"A", {}}})}, {"xl/_rels/workbook.xml.rels", relationshipsXml({5})}}},
        {"a column past XFD", {{"xl/workbook.xml", workbookXml({{"A", {}}})}, {"xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")}}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(import(files_.write("bad.xlsx", ds_make_xlsx(c.parts))).isEmpty()) << c.what;
        EXPECT_EQ(run->errorText(), "1 Error parsing XLSX file: bad.xlsx") << c.what;
    }
    // One bad file of two keeps no table of the good one.
    const QUrl goodFile = write("good.xlsx", {{"S", good}});
    run = std::make_unique<ImportRun>(
        std::make_shared<DSDataImporterXLSX>(QList<QUrl>{goodFile, files_.write("bad.xlsx", "<x/>")}));
    run->run();
    EXPECT_TRUE(run->tables().isEmpty());
}

// Progress runs from 0 to 1 over the sheets, every 100 rows; an abort set
// during the run ends it with no tables and no error.
TEST_F(XLSXImportTest, ProgressAndAbort)
{
    QByteArray rows = "<row><c t=\"inlineStr\"><is><t>n</t></is></c></row>";
    for (int i = 0; i < 450; ++i)
        rows += QStringLiteral("<row><c><v>%1</v></c></row>").arg(i).toUtf8();
    const QUrl url = write("p.xlsx", {{"A", rows}, {"B", rows}}, {}, "false", "A1:A451");
    const QList<DSDataTable *> tables = import(url);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[1]->num_records(), 450);
    EXPECT_TRUE(std::is_sorted(run->progress.begin(), run->progress.end()));
    EXPECT_GE(run->progress.size(), 6u);
    EXPECT_EQ(run->progress.back(), 1);

    auto importer = std::make_shared<DSDataImporterXLSX>(QList<QUrl>{url});
    run = std::make_unique<ImportRun>(importer);
    importer->setProgressObserver([&](double p) {
        if (p > 0.2)
            importer->setAsyncAbort(true);
    });
    run->run();
    EXPECT_TRUE(run->tables().isEmpty());
    EXPECT_EQ(run->errorText(), "");
}

} // namespace

namespace {

// A carriage return written as the escape _x000D_ (as Excel writes it: a
// literal one would be a line end to XML) comes back as a carriage return
// wherever the text stands: a shared string of one run or of several (the
// escape cut between two runs' ends), an inline string of runs, a
// formula's text result, the header's names.
TEST_F(XLSXImportTest, CarriageReturnEscapesKeepTheirCharacter)
{
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>b_x000D_</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><r><t>x_x000D_</t></r>"
        "<r><t xml:space=\"preserve\">\ny</t></r></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"str\"><f>A1</f><v>_x000D_</v></c></row>";
    const QStringList shared{"a_x000D_", "one_x000D_\ntwo", "p_x000d_q"};
    const QList<DSDataTable *> tables = import(write("cr.xlsx", {{"S", rows}}, shared));
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    EXPECT_THAT(ds_column_names(tables[0]), ElementsAre("0 a\r DSTextDataColumn", "1 b\r DSTextDataColumn"));
    EXPECT_THAT(ds_text_values(column<DSTextDataColumn>(tables[0], 0)), ElementsAre("one\r\ntwo", "p\rq"));
    EXPECT_THAT(ds_text_values(column<DSTextDataColumn>(tables[0], 1)), ElementsAre("x\r\ny", "\r"));
}

} // namespace
