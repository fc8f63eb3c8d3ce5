// The Table menu's exports of the summary pane, chosen from the menu bar of
// a real window with the save panel answered: the covariate outline as
// comma-separated values, the summary and covariate pictures as PNG and
// PDF, their enabling, and unwritable files reported to the user.
#include "menu_test_support.h"

#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <cmath>

namespace {

// Splits one line of the exported CSV into its fields (quotes undone).
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            field += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

class TableExportTest : public MenuWindowTest
{
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        document->document_window()->resize(1200, 900);
        summary = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(summary);
        covariates = summary->covariate_delegate();
        ASSERT_TRUE(covariates);
        // Every statistic column of the covariate outline shown.
        table->setPrimitiveValue(qlonglong(31), QStringLiteral("covariate_table_column_mask"));
        chooseSummaryColumn(num);
    }

    void chooseSummaryColumn(DSColumn *column)
    {
        select(column ? QList<DSColumn *>{column} : QList<DSColumn *>{});
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        document->refreshView(nullptr);
    }

    QAction *tableItem(const QString &title) const
    {
        QMenu *menu = menuBarMenu(QStringLiteral("&Table"));
        open(menu);
        return item(menu, title);
    }

    // Chooses the Table menu's export and answers its save panel with the
    // file name.
    void exportTo(const QString &title, const QString &path) const
    {
        whenSavePanelShowsChoose(document->document_window(), path, QStringLiteral("export_panel"));
        chooseTableCommand(title);
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    DSSummaryViewDelegate *summary = nullptr;
    DSCovariateViewDelegate *covariates = nullptr;
};

TEST_F(TableExportTest, TheItemsAreEnabledByTheActiveColumnChartsAndCovariatePainter)
{
    const QString table_ = QStringLiteral("Export Covariate Table");
    const QString summary_ = QStringLiteral("Export Summary Image");
    const QString picture_ = QStringLiteral("Export Covariate Image");
    struct Case
    {
        const char *name;
        bool column;  // num is the only selected column
        bool charts;  // the table shows its summary charts
        bool covariateTable, summaryImage, covariateImage;
    };
    const Case cases[] = {{"a column with charts", true, true, true, true, true},
                          {"no active column", false, true, false, false, false},
                          {"charts hidden", true, false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        table->setShowSummaryCharts(c.charts);
        chooseSummaryColumn(c.column ? num : nullptr);
        EXPECT_EQ(tableItem(table_)->isEnabled(), c.covariateTable);
        EXPECT_EQ(tableItem(summary_)->isEnabled(), c.summaryImage);
        EXPECT_EQ(tableItem(picture_)->isEnabled(), c.covariateImage);
    }
    // Without an active table every export is disabled.
    table->setShowSummaryCharts(true);
    document->setActive_table(nullptr);
    EXPECT_FALSE(tableItem(table_)->isEnabled());
    EXPECT_FALSE(tableItem(picture_)->isEnabled());
}

TEST_F(TableExportTest, TheCovariateTableIsWrittenAsTheOutlineShowsIt)
{
    QTreeView *outline = covariates->covariates_table();
    ASSERT_TRUE(outline);
    ASSERT_GT(outline->model()->rowCount(), 0);
    const QString path = dir.filePath(QStringLiteral("covariates.csv"));
    exportTo(QStringLiteral("Export Covariate Table"), path);
    const QStringList lines = QString::fromUtf8(contents(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());

    // The header: the visible columns' titles.
    QStringList titles;
    QList<int> shown;
    for (int column = 0; column < outline->model()->columnCount(); ++column) {
        if (!outline->isColumnHidden(column)) {
            shown << column;
            titles << outline->model()->headerData(column, Qt::Horizontal).toString();
        }
    }
    EXPECT_EQ(csvFields(lines[0]), titles);
    EXPECT_TRUE(titles.contains(QStringLiteral("Correlation")));
    // One line a row, each cell as the outline displays it.
    ASSERT_EQ(lines.size(), outline->model()->rowCount() + 1);
    QMap<QString, QStringList> byName;
    for (int row = 0; row < outline->model()->rowCount(); ++row) {
        QStringList cells;
        for (int column : shown) {
            const QModelIndex cell = outline->model()->index(row, column);
            const QVariant check = cell.data(Qt::CheckStateRole);
            cells << (check.isValid() ? (check.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("yes")
                                                                                        : QStringLiteral("no"))
                                      : cell.data().toString());
        }
        const QStringList fields = csvFields(lines[row + 1]);
        EXPECT_EQ(fields, cells) << row;
        byName[fields.value(titles.indexOf(QStringLiteral("Name")))] = fields;
    }

    // The numbers against num (1..8), to the outline's rounding: when is
    // num's day, so r = 1 and the covariance is var(num) = 6 days in
    // seconds; cat (1, 2, 1, 2, ...) splits num into an analysis of variance
    // with F = 0.3 on 1 and 6 degrees of freedom, whose p-value is R's
    // pf(0.3, 1, 6, lower.tail = FALSE).
    struct Case
    {
        const char *covariate, *title;
        double expected, tolerance;
    };
    const Case cases[] = {{"when", "Correlation", 1, 5e-4},
                          {"when", "Covariance", 6 * 86400, 0.5},
                          {"cat", "P-value", 0.60364505651013634, 5e-4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.covariate) + " " + c.title);
        ASSERT_TRUE(byName.contains(QString::fromLatin1(c.covariate)));
        bool ok = false;
        const double value =
            byName[QString::fromLatin1(c.covariate)].value(titles.indexOf(QString::fromUtf8(c.title))).toDouble(&ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(value, c.expected, c.tolerance);
    }
}

TEST_F(TableExportTest, ThePicturesAreWrittenAsPNGOrPDF)
{
    struct Case
    {
        const char *item;
        const char *file;
        bool pdf;
    };
    const Case cases[] = {{"Export Summary Image", "summary.png", false},
                          {"Export Summary Image", "summary.pdf", true},
                          {"Export Covariate Image", "covariate.png", false},
                          {"Export Covariate Image", "covariate.pdf", true},
                          // No extension: the panel's first type, PNG.
                          {"Export Covariate Image", "bare", false}};
    QSignalSpy errors(document, &DSStatDocument::errorPresented);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        exportTo(QString::fromLatin1(c.item), dir.filePath(QString::fromLatin1(c.file)));
        const QString path = dir.filePath(QString::fromLatin1(c.file)) +
                             (QString::fromLatin1(c.file).contains(QLatin1Char('.')) ? QString() : QStringLiteral(".png"));
        ASSERT_TRUE(errors.isEmpty()) << errors.first().first().value<DSError>().localizedDescription.toStdString();
        const QByteArray bytes = contents(path);
        ASSERT_FALSE(bytes.isEmpty());
        if (c.pdf) {
            EXPECT_TRUE(bytes.startsWith("%PDF-"));
            EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
        } else {
            QImage image;
            ASSERT_TRUE(image.loadFromData(bytes, "PNG"));
            EXPECT_GT(image.width(), 100);
            EXPECT_GT(image.height(), 100);
            // Drawn: not one colour.
            const QRgb corner = image.pixel(0, 0);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; y += 3)
                for (int x = 0; x < image.width() && !drawn; x += 3)
                    drawn = image.pixel(x, y) != corner;
            EXPECT_TRUE(drawn);
            const QString kept = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR))
                                     .filePath(QStringLiteral("export_%1").arg(QFileInfo(path).fileName()));
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
    }
}

TEST_F(TableExportTest, AnUnwritableFileIsShownAsAnErrorNotWritten)
{
    QSignalSpy errors(document, &DSStatDocument::errorPresented);
    const QString folder = dir.filePath(QStringLiteral("no such folder"));
    const char *const items[] = {"Export Covariate Table", "Export Summary Image", "Export Covariate Image"};
    const char *const files[] = {"covariates.csv", "summary.png", "covariate.pdf"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(items[i]);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(files[i]);
        exportTo(QString::fromLatin1(items[i]), path);
        ASSERT_EQ(errors.size(), i + 1);
        const DSError error = errors.at(i).at(0).value<DSError>();
        EXPECT_TRUE(error.localizedDescription.contains(QString::fromLatin1(files[i])))
            << error.localizedDescription.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        // The alert shows on the window.
        auto *alert = document->document_window()->findChild<QMessageBox *>(QStringLiteral("error_alert"));
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), error.localizedDescription);
        delete alert;
    }
}

} // namespace
