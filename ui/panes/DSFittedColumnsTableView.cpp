#include "ui/panes/DSFittedColumnsTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

DSFittedColumnsTableView::DSFittedColumnsTableView(QWidget *parent) : DSTableView(parent)
{
    // A drag of the scroll bar's handle is reckoned by the range it starts
    // with: the range is made whole first, so that it does not grow under
    // the handle as the drag reaches the end.
    connect(horizontalScrollBar(), &QScrollBar::sliderPressed, this, [this] { measureEndColumns(); });
}

void DSFittedColumnsTableView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *previous = this->model())
        disconnect(previous, nullptr, this, nullptr);
    DSTableView::setModel(model);
    m_unmeasured.clear();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] { measureAgain(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (first > m_unmeasured.size()) {
            measureAgain();
            return;
        }
        m_unmeasured.insert(first, last - first + 1, true);
        viewport()->update();
    });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (first < m_unmeasured.size())
            m_unmeasured.remove(first, std::min<qsizetype>(last + 1, m_unmeasured.size()) - first);
    });
    // An imported table's columns come before its rows: the first rows
    // into an empty view measure its columns again.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        if (first == 0)
            measureAgain();
    });
    measureAgain();
}

int DSFittedColumnsTableView::fittedColumnWidth(int column) const
{
    const QFontMetrics metrics = fontMetrics();
    const int most = 40 * metrics.averageCharWidth();
    int width = horizontalHeader()->sectionSizeHint(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = std::min(model()->rowCount(), measuredRowCount);
    for (int row = 0; row < rows && width < most; ++row) {
        const QModelIndex cell = model()->index(row, column);
        // A cell's room is its column's width less the grid line.
        width = std::max(width, itemDelegateForIndex(cell)->sizeHint(option, cell).width() + (showGrid() ? 1 : 0));
    }
    return std::clamp(width, horizontalHeader()->minimumSectionSize(), most);
}

void DSFittedColumnsTableView::measureAgain()
{
    m_unmeasured = QList<bool>(model() ? model()->columnCount() : 0, true);
    viewport()->update();
}

int DSFittedColumnsTableView::unmeasuredColumnInView() const
{
    const QHeaderView *header = horizontalHeader();
    const int width = viewport()->width();
    if (width <= 0 || header->count() <= 0)
        return -1;
    // The sections at the viewport's two edges, whichever way the view is
    // laid out; an edge past the sections stands at the last one.
    const auto visualAt = [header](int position) {
        const int visual = header->visualIndexAt(position);
        return visual < 0 ? header->count() - 1 : visual;
    };
    const int left = visualAt(0), right = visualAt(width - 1);
    for (int visual = std::min(left, right); visual <= std::max(left, right); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column > 0 && column < m_unmeasured.size() && m_unmeasured[column] && !header->isSectionHidden(column))
            return column;
    }
    return -1;
}

bool DSFittedColumnsTableView::measureColumn(int column)
{
    if (column <= 0 || column >= m_unmeasured.size() || !m_unmeasured[column])
        return false;
    m_unmeasured[column] = false;
    if (model()->columnCount() > measuredColumnLimit)
        return false;
    const int width = fittedColumnWidth(column);
    if (width == columnWidth(column))
        return false;
    horizontalHeader()->resizeSection(column, width);
    return true;
}

bool DSFittedColumnsTableView::measureColumnsInView()
{
    // Each width set moves the columns after it, so the view is looked at
    // again after each.
    bool changed = false;
    for (int column = unmeasuredColumnInView(); column >= 0; column = unmeasuredColumnInView())
        changed = measureColumn(column) || changed;
    return changed;
}

void DSFittedColumnsTableView::measureEndColumns()
{
    // The columns that show at the end of the range and the one the
    // viewport's edge cuts there: the range ends where they begin.
    const QHeaderView *header = horizontalHeader();
    const int width = viewport()->width();
    if (width <= 0)
        return;
    bool changed = false;
    for (int visual = header->count() - 1, shown = 0; visual >= 0 && shown <= width; --visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        changed = measureColumn(column) || changed;
        shown += header->sectionSize(column);
    }
    if (changed)
        updateScrollRange();
}

void DSFittedColumnsTableView::paintEvent(QPaintEvent *event)
{
    // Measured before they are first drawn, so a column shows at its
    // fitted width from its first paint. A scroll or a move of the current
    // cell measured the columns it brought in before it placed the view.
    measureColumnsInView();
    DSTableView::paintEvent(event);
}

void DSFittedColumnsTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    {
        // The table view places the cell by the widths the columns have:
        // those it brings into view unmeasured may widen, and push the cell
        // out of sight, or the range may end short of where it belongs.
        const QScopedValueRollback placing(m_placing, true);
        DSTableView::scrollTo(index, hint);
        while (measureColumnsInView()) {
            updateScrollRange();
            DSTableView::scrollTo(index, hint);
        }
    }
    const QScrollBar *bar = horizontalScrollBar();
    m_showsEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
}

void DSFittedColumnsTableView::keyPressEvent(QKeyEvent *event)
{
    static constexpr int moveKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                       Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    const QModelIndex current = currentIndex();
    DSTableView::keyPressEvent(event);
    const bool moveKey = std::find(std::begin(moveKeys), std::end(moveKeys), event->key()) != std::end(moveKeys);
    if (moveKey && current.isValid() && currentIndex() == current && state() != EditingState)
        scrollTo(current);
}

void DSFittedColumnsTableView::updateScrollRange()
{
    {
        const QScopedValueRollback layingOut(m_layingOut, true);
        DSTableView::updateGeometries();
    }
    // The header stands where the scroll bar last moved it: at the end of
    // the range, its last section at the viewport's right edge by the
    // length the sections had then, which the widths set since have moved.
    QHeaderView *header = horizontalHeader();
    const QScrollBar *bar = horizontalScrollBar();
    const int offset = header->offset();
    if (horizontalScrollMode() == ScrollPerPixel)
        header->setOffset(bar->value());
    else if (bar->maximum() > 0 && bar->value() == bar->maximum())
        header->setOffsetToLastSection();
    else
        header->setOffsetToSectionPosition(bar->value());
    if (header->offset() != offset) {
        viewport()->update();
        updateEditorGeometries();
    }
}

void DSFittedColumnsTableView::updateGeometries()
{
    // The table view sets the range again on every change of a width or
    // of the viewport, and lays its viewport out meanwhile (which may ask
    // again): the end is kept once it has finished.
    if (m_layingOut)
        return DSTableView::updateGeometries();
    updateScrollRange();
    if (m_showsEnd && !m_placing)
        showEnd();
}

void DSFittedColumnsTableView::horizontalScrollbarValueChanged(int value)
{
    DSTableView::horizontalScrollbarValueChanged(value);
    if (m_placing)
        return;
    const QScrollBar *bar = horizontalScrollBar();
    m_showsEnd = bar->maximum() > 0 && value == bar->maximum();
    if (m_showsEnd && !m_layingOut)
        showEnd();
}

void DSFittedColumnsTableView::showEnd()
{
    const QScopedValueRollback placing(m_placing, true);
    measureEndColumns();
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}
