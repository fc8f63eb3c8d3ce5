#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSColumnFitter.h"

#include "charts/DSStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/sterna/sterna.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QHeaderView>
#include <QEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTreeView>

#include <cmath>

namespace {

ds_corr_s noCovariateCorrelation()
{
    ds_corr_s record{};
    record.correlation = record.covariance = record.p_value = record.r_squared = record.z_score = NAN;
    return record;
}

// The style's formatter of each statistic column.
const char *covariateFormatterKey(const QString &identifier)
{
    if (identifier == QLatin1String("correlation"))
        return "CovariateCorrelationFormatter";
    if (identifier == QLatin1String("covariance"))
        return "CovariateCovarianceFormatter";
    if (identifier == QLatin1String("r-squared"))
        return "CovariateRSquaredFormatter";
    if (identifier == QLatin1String("p-value"))
        return "CovariatePValueFormatter";
    return nullptr;
}

} // namespace

const QStringList &DSCovariateOutlineDelegate::columnIdentifiers()
{
    static const QStringList identifiers = {QStringLiteral("enabled"),     QStringLiteral("name"),
                                            QStringLiteral("correlation"), QStringLiteral("r-squared"),
                                            QStringLiteral("covariance"),  QStringLiteral("p-value")};
    return identifiers;
}

DSCovariateOutlineDelegate::DSCovariateOutlineDelegate(DSCovariateViewDelegate *owner)
    : DSStatDocumentOutlineDelegate(owner), m_owner(owner)
{
}

DSCovariateOutlineDelegate::~DSCovariateOutlineDelegate() = default;

DSTable *DSCovariateOutlineDelegate::active_table() const
{
    return m_owner->active_table();
}

void DSCovariateOutlineDelegate::attachOutline(QTreeView *outline)
{
    setTable(outline);
    outline->setModel(this);
    DSColumnFitter::attach(outline, outline->header());
    outline->viewport()->installEventFilter(this);
    QObject::connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { selectionDidChange(); });
}

void DSCovariateOutlineDelegate::reloadData()
{
    m_owner->refreshFilteredColumns();
    m_listedColumns.clear();
    for (qint64 row = 0; row < m_owner->numberOfFilteredColumns(); ++row)
        m_listedColumns.append(m_owner->filteredColumnAtIndex(row));
    m_mask = active_table() ? m_owner->getMask() : nullptr;
    m_statistics.clear();
    reloadRows();
}

DSColumn *DSCovariateOutlineDelegate::columnOfItem(const QModelIndex &item) const
{
    if (!item.isValid())
        return nullptr;
    // Only columns are listed.
    const int row = topLevelRowOfItem(item);
    return liveItem(itemOfTopLevelRow(row), m_owner->filteredColumnAtIndex(row), m_listedColumns);
}

QList<const void *> DSCovariateOutlineDelegate::topLevelItemsNow() const
{
    return QList<const void *>(m_listedColumns.cbegin(), m_listedColumns.cend());
}

QList<const void *> DSCovariateOutlineDelegate::childrenNow(const void *item) const
{
    DSColumn *column = liveItem(item, m_owner->filteredColumnAtIndex(rowOfTopLevelItem(item)), m_listedColumns);
    return isColumnExpandable(column) ? keysOfCategories(*summaryOfColumn(column)) : QList<const void *>();
}

DSCovariateOutlineDelegate::Category DSCovariateOutlineDelegate::categoryOfItem(const QModelIndex &item) const
{
    if (!item.isValid() || item.internalId() == 0)
        return nullptr;
    DSColumn *column = columnOfItem(item);
    const auto summary = column ? summaryOfColumn(column) : nullptr;
    return summary ? categoryOfChild(*summary, keyOfChild(item), item.row()) : nullptr;
}

QModelIndex DSCovariateOutlineDelegate::itemOfColumn(const DSColumn *column) const
{
    if (!column)
        return {};
    // The column's place in the pane's list is its row unless rows changed
    // since the last announcement; a row shows its column only where the
    // pane lists it now.
    const qint64 position = m_owner->filteredIndexOfColumnIndex(column->index());
    const int row = itemOfTopLevelRow(int(position)) == column ? int(position) : rowOfTopLevelItem(column);
    return row >= 0 && columnOfItem(index(row, 0)) == column ? index(row, 0) : QModelIndex();
}

QModelIndex DSCovariateOutlineDelegate::itemOfCategory(const DSColumnCategory *category) const
{
    const QModelIndex parent = category ? itemOfColumn(category->column()) : QModelIndex();
    if (!parent.isValid() || !isColumnExpandable(category->column()))
        return {};
    const auto summary = summaryOfColumn(category->column());
    for (const auto &listed : summary->nonempty_categories())
        if (listed->index() == category->index())
            return index(int(listed->nonempty_index()), 0, parent);
    return {};
}

bool DSCovariateOutlineDelegate::isColumnExpandable(const DSColumn *column)
{
    return column && column->treat_as_categories() && !ds_kind_cast<DSIndicatorColumn>(column)
           && !ds_kind_cast<DSTimeColumn>(column);
}

std::shared_ptr<DSColumnSummary> DSCovariateOutlineDelegate::summaryOfColumn(DSColumn *column) const
{
    if (!column->temp_summary()) {
        const DSTable *owner = column->table();
        const double significance = owner ? 1 - owner->confidence_level() : NAN;
        column->setTemp_summary(column->summaryForMask(ds_mask_data(m_mask), ds_mask_length(m_mask), significance));
    }
    return column->temp_summary();
}

int DSCovariateOutlineDelegate::rowCount(const QModelIndex &parent) const
{
    return announcedRowCount(parent);
}

int DSCovariateOutlineDelegate::columnCount(const QModelIndex &) const
{
    return int(columnIdentifiers().size());
}

bool DSCovariateOutlineDelegate::hasChildren(const QModelIndex &parent) const
{
    // Answered without a summary: painting the open indicators of many rows
    // must not count each column's categories.
    if (!parent.isValid())
        return rowCount() > 0;
    if (const std::optional<int> count = announcedChildCount(parent))
        return *count > 0;
    return parent.internalId() == 0 && parent.column() == 0 && isColumnExpandable(columnOfItem(parent));
}

QString DSCovariateOutlineDelegate::columnIdentifier(int section) const
{
    return columnIdentifiers().value(section);
}

QVariant DSCovariateOutlineDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles = {QString(),
                                       QStringLiteral("Name"),
                                       QStringLiteral("Correlation"),
                                       QStringLiteral("R²"),
                                       QStringLiteral("Covariance"),
                                       QStringLiteral("P-value")};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return titles.value(section);
}

ds_corr_s DSCovariateOutlineDelegate::CorrelationStructForColumn(DSColumn *column, const Category &category,
                                                                 DSColumn *covariate,
                                                                 const Category &covariateCategory,
                                                                 const uint8_t *mask, qint64 length)
{
    if (!column || !covariate)
        return noCovariateCorrelation();
    if (covariateCategory && category)
        return category->calculateCategoryCorrelation(covariateCategory.get(), mask, length);
    if (covariateCategory) {
        if (ds_kind_cast<DSTimeColumn>(column) || column->treat_as_categories())
            return noCovariateCorrelation();
        return column->calculateCategoryCorrelation(covariateCategory.get(), mask, length);
    }
    if (category) {
        if (covariate->treat_as_categories())
            return noCovariateCorrelation();
        return covariate->calculateCategoryCorrelation(category.get(), mask, length);
    }
    if (column->treat_as_categories() || covariate->treat_as_categories())
        return noCovariateCorrelation();
    // A kind without values (a text column) answers a count of 0 and a
    // covariance of 0, which is no covariance at all.
    const ds_corr_s record = column->calculateCorrelation(covariate, mask, length);
    return record.count > 0 ? record : noCovariateCorrelation();
}

double DSCovariateOutlineDelegate::PValueForColumn(DSColumn *column, const Category &category, DSColumn *covariate,
                                                   const Category &covariateCategory, const uint8_t *mask,
                                                   qint64 length)
{
    if (!column || !covariate)
        return NAN;
    auto *time = ds_kind_cast<DSTimeColumn>(column);
    const qint64 unit = time && column->temp_summary() ? column->temp_summary()->time_unit() : -1;
    // The statistic is computed first: it writes its degrees of freedom.
    qint64 df = 0;
    double chiSquare = NAN;
    if (covariateCategory) {
        if (category)
            return NAN;
        if (time)
            chiSquare = time->calculateTimeIndependence(covariate, {covariateCategory}, &df, unit, mask, length);
        else if (column->treat_as_categories())
            chiSquare = column->calculateIndependence(covariate, {covariateCategory}, &df, mask, length);
    } else if (category) {
        chiSquare = covariate->calculateIndependence(column, {category}, &df, mask, length);
    } else if (time) {
        chiSquare = time->calculateTimeIndependence(covariate, {}, &df, unit, mask, length);
    } else if (column->treat_as_categories()) {
        chiSquare = column->calculateIndependence(covariate, {}, &df, mask, length);
    } else if (auto *numeric = ds_kind_cast<DSNumericColumn>(column); numeric && covariate->treat_as_categories()) {
        qint64 df1 = 0, df2 = 0;
        const double f = numeric->calculateANOVA(covariate, {}, &df1, &df2, mask, length);
        return std::isnan(f) ? NAN : ds_p_value_f(f, df1, df2);
    }
    return std::isnan(chiSquare) ? NAN : ds_p_value_chi_square(chiSquare, df);
}

double DSCovariateOutlineDelegate::pValueOfRow(const ds_corr_s &record, DSColumn *column, const Category &category,
                                               DSColumn *covariate, const Category &covariateCategory,
                                               const uint8_t *mask, qint64 length)
{
    if (!std::isnan(record.correlation))
        return record.p_value;
    return PValueForColumn(column, category, covariate, covariateCategory, mask, length);
}

DSCovariateOutlineDelegate::RowStatistics DSCovariateOutlineDelegate::statisticsForItem(const QModelIndex &item) const
{
    const quint64 key = keyOfItem(item);
    if (const auto found = m_statistics.constFind(key); found != m_statistics.cend())
        return *found;
    correlateShownRowsFrom(item);
    if (const auto found = m_statistics.constFind(key); found != m_statistics.cend())
        return *found;
    const RowSides sides = sidesOfItem(item);
    ds_corr_s record = noCovariateCorrelation();
    if (sides.active && sides.covariate)
        record = CorrelationStructForColumn(sides.active, sides.activeCategory, sides.covariate,
                                            sides.covariateCategory, ds_mask_data(m_mask), ds_mask_length(m_mask));
    return keepStatistics(item, record);
}

DSCovariateOutlineDelegate::RowSides DSCovariateOutlineDelegate::sidesOfItem(const QModelIndex &item) const
{
    DSTable *owner = active_table();
    return {owner ? owner->active_column() : nullptr, owner ? owner->active_column_category() : nullptr,
            columnOfItem(item), categoryOfItem(item)};
}

quint64 DSCovariateOutlineDelegate::keyOfItem(const QModelIndex &item)
{
    return (quint64(item.internalId()) << 32) | quint64(item.row());
}

DSCovariateOutlineDelegate::RowStatistics DSCovariateOutlineDelegate::keepStatistics(const QModelIndex &item,
                                                                                   const ds_corr_s &record) const
{
    const RowSides sides = sidesOfItem(item);
    RowStatistics statistics{record, NAN};
    if (sides.active && sides.covariate)
        statistics.p_value = pValueOfRow(record, sides.active, sides.activeCategory, sides.covariate,
                                         sides.covariateCategory, ds_mask_data(m_mask), ds_mask_length(m_mask));
    // The colouring reads the p-value back from the row's object.
    if (sides.covariateCategory)
        sides.covariateCategory->setTemp_p_value(statistics.p_value);
    else if (sides.covariate)
        sides.covariate->setTemp_p_value(statistics.p_value);
    m_statistics.insert(keyOfItem(item), statistics);
    return statistics;
}

void DSCovariateOutlineDelegate::correlateShownRowsFrom(const QModelIndex &item) const
{
    // Pearson's r of two columns, none treated as categories and no
    // category on either side: the rows from this one to the last one
    // shown (the outline paints from the top) get theirs in one pass.
    DSTable *owner = active_table();
    auto *active = owner ? ds_kind_cast<DSNumericColumn>(owner->active_column()) : nullptr;
    if (!active || owner->active_column_category() || active->treat_as_categories() || item.internalId() != 0)
        return;
    int last = rowCount() - 1;
    if (const QTreeView *outline = table()) {
        const QModelIndex bottom = outline->indexAt(QPoint(0, outline->viewport()->height() - 1));
        if (bottom.isValid())
            last = topLevelRowOfItem(bottom);
    }
    QList<QModelIndex> rows;
    QList<DSColumn *> covariates;
    for (int row = item.row(); row <= last; ++row) {
        const QModelIndex shown = index(row, 0);
        DSColumn *covariate = columnOfItem(shown);
        if (!covariate || covariate->treat_as_categories() || m_statistics.contains(keyOfItem(shown)))
            continue;
        rows.append(shown);
        covariates.append(covariate);
    }
    if (covariates.size() < 2)
        return;
    const QList<ds_corr_s> records =
        active->calculateCorrelations(covariates, ds_mask_data(m_mask), ds_mask_length(m_mask));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keepStatistics(rows[i], records[i].count > 0 ? records[i] : noCovariateCorrelation());
}

QVariant DSCovariateOutlineDelegate::valueForItem(const QModelIndex &item, const QString &identifier) const
{
    DSColumn *column = columnOfItem(item);
    if (!column)
        return {};
    const Category category = categoryOfItem(item);
    DSTable *owner = active_table();
    if (identifier == QLatin1String("enabled"))
        return owner && owner->covariateSetContainsColumn(column);
    if (identifier == QLatin1String("name")) {
        if (category)
            return category->longValue();
        const QString title = column->title();
        return title.isEmpty() ? column->name() : QStringLiteral("%1 (%2)").arg(column->name(), title);
    }
    if (!covariateFormatterKey(identifier))
        return {};
    const RowStatistics statistics = statisticsForItem(item);
    if (identifier == QLatin1String("correlation"))
        return statistics.record.correlation;
    if (identifier == QLatin1String("covariance"))
        return statistics.record.covariance;
    if (identifier == QLatin1String("r-squared"))
        return statistics.record.r_squared;
    return statistics.p_value;
}

QVariant DSCovariateOutlineDelegate::placeholderValueForItem(const QModelIndex &, const QString &identifier) const
{
    return identifier == QLatin1String("preview") ? QVariant() : QVariant(QStringLiteral(""));
}

bool DSCovariateOutlineDelegate::isItemEnabled(const QModelIndex &item, const QString &identifier) const
{
    if (identifier != QLatin1String("enabled") || !item.isValid())
        return true;
    DSColumn *column = columnOfItem(item);
    DSTable *owner = active_table();
    if (!column || !owner || item.internalId() != 0)
        return false;
    if (ds_kind_cast<DSTextColumn>(column) && !column->treat_as_categories())
        return false;
    return owner->build_model_unlocked();
}

QColor DSCovariateOutlineDelegate::textColorForItem(const QModelIndex &item, const QString &identifier,
                                                    DSStyle *style) const
{
    const QTreeView *outline = table();
    const bool outlineDisabled = outline && !outline->isEnabled();
    DSTable *owner = active_table();
    if (identifier == QLatin1String("name")) {
        if (const Category category = categoryOfItem(item))
            return category->is_missing() || category->count() == 0 ? QColor(Qt::gray)
                                                                     : DSStatDocumentOutlineDelegate::textColorForItem(
                                                                           item, identifier, style);
        DSColumn *column = columnOfItem(item);
        if (owner && owner->build_model_unlocked() && ds_kind_cast<DSTextColumn>(column))
            return column->treat_as_categories() ? DSStatDocumentOutlineDelegate::textColorForItem(item, identifier,
                                                                                                    style)
                                                 : QColor(Qt::gray);
        return outlineDisabled ? QColor(Qt::gray) : DSStatDocumentOutlineDelegate::textColorForItem(item, identifier,
                                                                                                    style);
    }
    if (!item.isValid())
        return outlineDisabled ? QColor(Qt::lightGray)
                               : DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
    const double p = statisticsForItem(item).p_value;
    if (!std::isnan(p) && owner && !(p < 1 - owner->confidence_level()))
        return QColor(Qt::lightGray);
    return DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
}

bool DSCovariateOutlineDelegate::shouldFormatNumber(const QModelIndex &, const QString &identifier) const
{
    return identifier != QLatin1String("enabled");
}

const DSPlatformNumberFormatter *DSCovariateOutlineDelegate::numberFormatterForItem(const QModelIndex &item,
                                                                                  const QString &identifier,
                                                                                  DSStyle *style) const
{
    const char *key = covariateFormatterKey(identifier);
    if (key && style)
        if (const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QString::fromLatin1(key)))
            return formatter;
    return DSStatDocumentOutlineDelegate::numberFormatterForItem(item, identifier, style);
}

bool DSCovariateOutlineDelegate::isCheckBoxCell(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() == 0 && columnIdentifier(index.column()) == QLatin1String("enabled");
}

QVariant DSCovariateOutlineDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString identifier = columnIdentifier(index.column());
    if (identifier == QLatin1String("enabled")) {
        // The check box is the cell: no text, and none under a category.
        if (role == Qt::CheckStateRole && isCheckBoxCell(index))
            return valueForItem(itemOfCell(index), identifier).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return {};
    }
    if (role == Qt::TextAlignmentRole)
        return identifier == QLatin1String("name") ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return DSStatDocumentOutlineDelegate::data(index, role);
}

bool DSCovariateOutlineDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !isCheckBoxCell(index) || !isItemEnabled(itemOfCell(index), QStringLiteral("enabled")))
        return false;
    DSTable *owner = active_table();
    DSColumn *column = columnOfItem(index);
    if (!owner || !column)
        return false;
    if (value.toInt() == Qt::Checked)
        owner->addColumnToCovariateSet(column);
    else
        owner->removeColumnFromCovariateSet(column);
    dataChanged(index, index, {Qt::CheckStateRole});
    m_owner->refreshView(table());
    // The tutorial's step 31 waits for exactly these three covariates.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() == 31) {
        QStringList names;
        for (const DSColumn *each : owner->sortedCovariateSet())
            names << each->name();
        names.sort();
        if (names == QStringList{QStringLiteral("fisherman"), QStringLiteral("material"), QStringLiteral("species")})
            tutorial->stepForward(table());
    }
    return true;
}

Qt::ItemFlags DSCovariateOutlineDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = DSStatDocumentOutlineDelegate::flags(index);
    if (isCheckBoxCell(index)) {
        flags |= Qt::ItemIsUserCheckable;
        // The check box greys as its own cell; the row stays selectable.
        if (!isItemEnabled(itemOfCell(index), QStringLiteral("enabled")))
            flags &= ~Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool DSCovariateOutlineDelegate::shouldSelectItem(const QModelIndex &, int clickedColumn) const
{
    // The tutorial tells when to choose a covariate: from step 23 on.
    if (const DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() < 23)
        return false;
    DSTable *owner = active_table();
    return !owner || !owner->build_model_unlocked() || clickedColumn != sectionOfIdentifier(QStringLiteral("enabled"));
}

bool DSCovariateOutlineDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Only clicks are looked at: the viewport also gets events while the
    // outline is being destroyed, when it is no longer a tree view.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    QTreeView *outline = table();
    if (!outline || watched != outline->viewport())
        return false;
    const QModelIndex cell = outline->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (!cell.isValid() || shouldSelectItem(itemOfCell(cell), cell.column()))
        return false;
    // A press in the check-box column checks or unchecks its column and
    // leaves the selection alone.
    if (type == QEvent::MouseButtonPress && isCheckBoxCell(cell)
        && isItemEnabled(itemOfCell(cell), QStringLiteral("enabled"))) {
        const bool checked = data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
        setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}

void DSCovariateOutlineDelegate::selectionDidChange()
{
    DSTable *owner = active_table();
    QTreeView *outline = table();
    if (m_owner->is_refreshing() || !owner || !outline)
        return;
    DSColumn *previous = owner->active_covariate();
    DSColumnSelection *selection = owner->covariate_selection();
    selection->removeAllColumns();
    for (const QModelIndex &row : itemsOfCells(outline->selectionModel()->selectedIndexes())) {
        if (const Category category = categoryOfItem(row))
            selection->addCategory(category);
        else if (DSColumn *column = columnOfItem(row))
            selection->addColumn(column, {});
    }
    DSSummaryViewDelegate *summary = m_owner->summary_delegate();
    if (summary && summary->is_refreshing())
        return;
    m_owner->refreshCovariateScatterplotAndButtons(outline);
    if (summary)
        summary->refreshTheBottomLine(outline);
    if (DSColumn *active = owner->active_covariate(); active && active != previous)
        m_owner->scrollCovariatePictureToTop();
    // The tutorial's step 23 waits for a covariate to be chosen.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_owner->document());
        tutorial && tutorial->current_step() == 23 && !selection->columns().isEmpty())
        tutorial->stepForward(outline);
}
