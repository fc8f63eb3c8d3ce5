#include "ui/panes/DSModelOutlines.h"

#include "ui/document/DSColumnFitter.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelExplanatoryVariableMenuDelegate.h"
#include "ui/panes/DSModelOutcomeVariableMenuDelegate.h"
#include "ui/panes/DSOutcomeOutlineDelegate.h"
#include "ui/panes/DSOutcomeOutlineView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Puts the view into the container, filling it, with the window's
// column-visibility menu of that name on its header.
void place(QTreeView *view, QWidget *container, const QString &headerMenuName)
{
    QLayout *layout = container->layout();
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view);
    QHeaderView *header = view->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QWidget::customContextMenuRequested, view, [view, headerMenuName](const QPoint &at) {
        if (QMenu *menu = view->window()->findChild<QMenu *>(headerMenuName))
            menu->popup(view->header()->mapToGlobal(at));
    });
}

// Widths a user can change: the check boxes' column as wide as the open
// indicators of two levels and a box, a name as wide as a bracketed
// category name, a statistic's column as wide as its title or a number of
// the formatters' few digits, an interval's as two of them, a picture's as
// the picture; the last column takes what is left.
void sizeColumns(QTreeView *view, const DSModelOutlineDelegate *rows)
{
    view->setIndentation(14);
    QHeaderView *header = view->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    const QFontMetrics metrics = view->fontMetrics();
    const int number = metrics.horizontalAdvance(QStringLiteral("-0.0000")) + 12;
    for (int section = 0; section < rows->columnCount(); ++section) {
        const QString identifier = rows->columnIdentifier(section);
        int width = std::max(number, header->sectionSizeHint(section));
        if (identifier == QLatin1String("enabled"))
            width = 2 * view->indentation() + 24;
        else if (identifier == QLatin1String("variable"))
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("[variable = 00]")) + view->indentation());
        else if (identifier == QLatin1String("coefficient"))
            // Small coefficients are written in scientific notation.
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("-0.000E-000")) + 12);
        else if (identifier == QLatin1String("model"))
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("Negative binomial")) + 12);
        else if (identifier.startsWith(QLatin1String("confidence-interval-")))
            width = std::max(header->sectionSizeHint(section),
                             metrics.horizontalAdvance(QStringLiteral("[-0.0000, -0.0000]")) + 12);
        else if (identifier == QLatin1String("preview"))
            width = DSExplanatoryOutlineDelegate::preview_image_width / 2 + 12;
        view->setColumnWidth(section, width);
    }
}

// The names' column grows to show its longest name whole, as far as the
// outline's width allows beside the other columns (the last, which takes
// what is left, keeps the width of a number): a name is cut only where
// there is no room.
void fitNames(QTreeView *view, const DSModelOutlineDelegate *rows)
{
    QHeaderView *header = view->header();
    int names = -1, others = 0;
    for (int section = 0; section < rows->columnCount(); ++section) {
        if (rows->columnIdentifier(section) == QLatin1String("variable"))
            names = section;
        else if (!header->isSectionHidden(section) && section != header->count() - 1)
            others += header->sectionSize(section);
    }
    if (names < 0)
        return;
    // Public as the item view's, the tree's own measure.
    const int wanted = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(names);
    const int shown = header->sectionSize(names);
    const int room = view->viewport()->width() - others - view->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000"));
    if (wanted > shown && room > shown)
        view->setColumnWidth(names, std::min(wanted, room));
}

// The columns that keep the widths sizeColumns gives them: the check
// boxes, the names (fitNames) and the pictures. Every other column grows
// to show its values whole (DSColumnFitter).
QSet<int> ownWidths(const DSModelOutlineDelegate *rows)
{
    QSet<int> sections;
    for (int section = 0; section < rows->columnCount(); ++section) {
        const QString identifier = rows->columnIdentifier(section);
        if (identifier == QLatin1String("enabled") || identifier == QLatin1String("variable")
            || identifier == QLatin1String("preview"))
            sections.insert(section);
    }
    return sections;
}

// Makes one outline in its container: the view under its name, its data
// source, the column widths, the host it calls back and its variable menu;
// the delegate is left in rows.
template <class Menu, class View, class Delegate>
View *makeOutline(DSStatDocumentViewDelegate *pane, DSModelOutlineHost *host, QWidget *container,
                  const QString &name, std::unique_ptr<Delegate> &rows)
{
    auto *view = new View(container);
    view->setObjectName(name);
    place(view, container, name + QStringLiteral("_column_menu"));
    rows = std::make_unique<Delegate>(pane);
    rows->attachOutline(view);
    sizeColumns(view, rows.get());
    // A number wider than its column's few digits ("(3.427E-11)") widens
    // it, so that every value shows whole.
    DSColumnFitter::attach(view, view->header(), ownWidths(rows.get()));
    // Names change with the model shown and its variables.
    const Delegate *data = rows.get();
    const auto fit = [view, data] { fitNames(view, data); };
    QObject::connect(data, &QAbstractItemModel::modelReset, view, fit);
    QObject::connect(data, &QAbstractItemModel::rowsInserted, view, fit);
    QObject::connect(data, &QAbstractItemModel::dataChanged, view, fit);
    view->setModel_delegate(host);
    auto *menu = new Menu(pane->document(), view);
    view->setOutline_menu(menu->makeVariableMenu(view));
    return view;
}

} // namespace

DSModelOutlines::DSModelOutlines(DSStatDocumentViewDelegate *pane, DSModelOutlineHost *host,
                                 QWidget *outcomeContainer, QWidget *explanatoryContainer)
{
    if (outcomeContainer)
        m_outcomeView = makeOutline<DSModelOutcomeVariableMenuDelegate, DSOutcomeOutlineView>(
            pane, host, outcomeContainer, QStringLiteral("outcome_table"), m_outcomes);
    if (m_outcomeView)
        m_outcomeView->setAccessibleName(QStringLiteral("Outcome variables"));
    if (explanatoryContainer)
        m_explanatoryView = makeOutline<DSModelExplanatoryVariableMenuDelegate, DSExplanatoryOutlineView>(
            pane, host, explanatoryContainer, QStringLiteral("explanatory_table"), m_explanatory);
    if (m_explanatoryView)
        m_explanatoryView->setAccessibleName(QStringLiteral("Explanatory variables"));
}

DSModelOutlines::~DSModelOutlines()
{
    // The views outlive this object in their window: they let go of their
    // data sources first.
    if (m_outcomeView)
        m_outcomeView->setModel(nullptr);
    if (m_explanatoryView)
        m_explanatoryView->setModel(nullptr);
}

DSOutcomeOutlineView *DSModelOutlines::outcome_table() const
{
    return m_outcomeView;
}

DSExplanatoryOutlineView *DSModelOutlines::explanatory_table() const
{
    return m_explanatoryView;
}

void DSModelOutlines::reloadOutcomes()
{
    if (m_outcomes)
        m_outcomes->reloadData();
}

void DSModelOutlines::reloadExplanatory()
{
    if (m_explanatory)
        m_explanatory->reloadData();
}

QList<DSOutcomeVariable *> DSModelOutlines::selectedOutcomeVariables() const
{
    return m_outcomes ? m_outcomes->selectedOutcomeVariables() : QList<DSOutcomeVariable *>{};
}

QList<DSExplanatoryVariable *> DSModelOutlines::selectedExplanatoryVariables() const
{
    return m_explanatory ? m_explanatory->selectedExplanatoryVariables() : QList<DSExplanatoryVariable *>{};
}
