/*
 * Feeds the covariate cell tests from one text fixture: its lines become table columns, a
 * covariate divides the rows into cells, and a painter's cells are drawn into a bitmap that is
 * saved as a PNG. Columns are added to the test's own table, so selections and splits refer to
 * columns living there. The picture stacks cells downward from the top with y growing upward, and
 * the legend takes the height that the drawn cells leave.
 */
#include "covariate_cell_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSNumericDataColumn.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSBitmapContext.h"

#include <QDir>

#include <algorithm>
#include <iostream>

std::vector<std::vector<std::string>> CovariateCellTest::fixture(const char *kind)
{
    std::vector<std::vector<std::string>> lines;
    // line[0] is a std::string, so the comparison is by content; the empty check must come first
    // because line[0] needs a field.
    for (auto &line : ds_fixture_lines("covariate_cells.txt"))
        if (!line.empty() && line[0] == kind)
            lines.push_back(line);
    return lines;
}

DSNumericDataColumn *CovariateCellTest::mtcars(const char *name)
{
    for (const auto &line : fixture("column"))
        if (line.at(1) == name)
            return numbers(QString::fromLatin1(name), ds_fixture_list<double>(line.at(2)));
    // The failure is not fatal: the test is marked failed but goes on with an empty column instead
    // of a null pointer.
    ADD_FAILURE() << "fixtures/covariate_cells.txt has no column " << name;
    return numbers(QString::fromLatin1(name), {});
}

DSColumnSelection CovariateCellTest::select(const std::vector<DSColumn *> &columns)
{
    DSColumnSelection selection(table);
    for (DSColumn *column : columns)
        selection.addColumn(column);
    return selection;
}

qint64 CovariateCellTest::cellsOf(DSColumn *covariate, std::vector<int32_t> &index, QStringList &labels,
                                  const QList<std::shared_ptr<DSColumnCategory>> &selected)
{
    qint64 cells = 0;
    // The helper reports its own cell count through the last argument, and populateIndex must run
    // after it because it takes the helper. The two counts have to agree.
    const auto helper = DSCovariateCellularPainter::helperForCovariate(covariate, selected, nullptr, 0, &cells);
    const qint64 count =
        DSCovariateCellularPainter::populateIndex(index, &labels, covariate, selected, helper, nullptr, 0);
    EXPECT_EQ(count, cells);
    return count;
}

CovariateCellTest::Split CovariateCellTest::splitMtcars(const char *column, const char *covariate)
{
    Split split;
    split.column = mtcars(column);
    split.covariate = mtcars(covariate);
    // Must be set before cellsOf, which builds the helper from the covariate as it stands then.
    split.covariate->setTreat_as_categories(true);
    split.count = cellsOf(split.covariate, split.index, split.labels);
    return split;
}

QVariant CovariateCellTest::writeCellsPNG(DSCovariateCellPainter &painter, const DSColumnSelection &columns,
                                          const QVariantList &objects, const QStringList &labels, double width,
                                          const QString &name)
{
    // The covariate picture's minimum height: the cells, the legend's
    // extra room and the margins.
    const double extra = painter.extraHeightForColumns(columns, style.get(), nullptr, 0);
    // Three objects with an extra height of 0 give 180 + 60 + 40 = 280 points. Bounds then run
    // from y = 10 to 240, leaving 40 points above the cells and, with all three drawn, 50 for the
    // legend.
    const double height = 60 * double(objects.size()) + 50 + 10 + std::max(extra, 40.0);
    DSBitmapContext bitmap(int(2 * width), int(2 * height), false);
    bitmap.setFillColor({1, 1, 1, 1});
    // Filled before the scaling, so the rectangle is in pixels; everything after scaleCTM is in
    // points.
    bitmap.fillRect(ds_rect_make(0, 0, 2 * width, 2 * height));
    bitmap.scaleCTM(2, 2);
    const DSRect bounds = ds_rect_make(0, 10, width, height - 50);
    const auto title = style->textStyleForKey(QStringLiteral("CovariateCellTitleTextStyle"));
    double k = 0;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (!painter.willDrawCellForObject(objects[i]))
            continue;
        // Counts drawn cells only, so a skipped object leaves no gap and its 60 points go to the
        // legend. Labels still use i, the position in the full list.
        ++k;
        const DSRect cell = ds_rect_make(bounds.minX(), bounds.maxY() - 60 * k, bounds.width(), 60);
        const double y = cell.maxY() - 19;
        ds_draw_text_line(painter.labelForObject(objects[i], i, labels), DSTextAlignLeft, title->font(),
                          &title->color(), &bitmap, 10, y, ds_affine_identity());
        const QString secondary = painter.secondaryLabelForObject(objects[i], columns.columnAtIndex(0), style.get());
        ds_draw_text_line(secondary, DSTextAlignRight, title->font(), &title->color(), &bitmap, cell.maxX() - 10, y,
                          ds_affine_identity());
        painter.drawCellForObject(objects[i], columns.columnAtIndex(0), style.get(),
                                  painter.innerBoundsForCellBounds(cell), false, &bitmap);
    }
    const DSRect legend = ds_rect_make(bounds.minX(), bounds.minY(), bounds.width(), bounds.height() - 60 * k);
    const QVariant answer = painter.drawLegendForObjectArray(objects, columns, style.get(), legend,
                                                             DSRect::infinite(), false, &bitmap);
    const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".png"));
    bitmap.makeImage().save(path);
    std::cout << "picture: " << path.toStdString() << '\n';
    return answer;
}
