/*
 * Routes four clipboard commands to whatever has the focus in one window. target finds the widget,
 * targetOf sorts it into a kind, and both validateItems and run branch on that kind, so a new kind
 * has to be handled in both. A text field does its own editing and the grid its own cell copying,
 * while for other lists the rows are gathered and put on the clipboard here. An application-wide
 * event filter sends a list's copy key through run as well.
 */
#include "ui/menus/DSEditMenuDelegate.h"

#include "model/util/ds_cell_text.h"
#include "ui/ds_value_role.h"
#include "ui/panes/DSRecordsTableView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// What the focus is, as the items see it: one checked cast per kind.
struct Target
{
    // At most one of these is set; all stay null when the focus is nothing the items can act on.
    QLineEdit *line = nullptr;
    QTextEdit *text = nullptr;
    QPlainTextEdit *plain = nullptr;
    DSRecordsTableView *grid = nullptr;
    QAbstractItemView *list = nullptr;
};

Target targetOf(QWidget *focus)
{
    Target target;
    if (!focus)
        return target;
    if ((target.line = qobject_cast<QLineEdit *>(focus)))
        return target;
    if (auto *combo = qobject_cast<QComboBox *>(focus)) {
        // A combo box that is not editable has no line edit, so the target stays empty and the
        // items are disabled.
        target.line = combo->lineEdit();
        return target;
    }
    if (qobject_cast<QAbstractSpinBox *>(focus)) {
        // The spin box's text is edited in a child line edit, which is the widget that has the
        // clipboard slots.
        target.line = focus->findChild<QLineEdit *>();
        return target;
    }
    if ((target.text = qobject_cast<QTextEdit *>(focus)) || (target.plain = qobject_cast<QPlainTextEdit *>(focus)))
        return target;
    // The grid is itself an item view, so it must be tested before the general list case, which
    // would otherwise take it.
    if ((target.grid = dynamic_cast<DSRecordsTableView *>(focus)))
        return target;
    target.list = qobject_cast<QAbstractItemView *>(focus);
    return target;
}

bool clipboardHasText()
{
    // The platform may give no data object at all, so the pointer is checked before it is asked
    // for text.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The selected rows of a list, each by its first cell, in the order the
// list shows them: parents before their children, siblings by row. A row
// counts whichever of its cells is selected.
QModelIndexList selectedRows(const QAbstractItemView *list)
{
    // The selection holds one index per cell, so a row with three selected cells turns up three
    // times; reducing each to its first cell and checking for it keeps the row once.
    QModelIndexList rows;
    const QModelIndexList cells = list->selectionModel() ? list->selectionModel()->selectedIndexes() : QModelIndexList();
    for (const QModelIndex &cell : cells)
        if (const QModelIndex row = cell.siblingAtColumn(0); !rows.contains(row))
            rows << row;
    // The row numbers from the top level down to the index. The second child of the first
    // top-level row has the path {0, 1}, which sorts after its parent {0} and before the next
    // top-level row {1}.
    const auto path = [](QModelIndex index) {
        QList<int> rows;
        for (; index.isValid(); index = index.parent())
            rows.prepend(index.row());
        return rows;
    };
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex &a, const QModelIndex &b) { return path(a) < path(b); });
    return rows;
}

// The columns a list shows, in the order it shows them.
QList<int> shownColumns(const QAbstractItemView *list)
{
    QList<int> columns;
    const QAbstractItemModel *model = list->model();
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(list))
        header = tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(list))
        header = table->horizontalHeader();
    for (int visual = 0; model && visual < model->columnCount(list->rootIndex()); ++visual) {
        // The user may have moved columns: with logical column 2 dragged to the front, visual 0
        // gives 2. A view without a header of its own keeps the model's order.
        const int logical = header ? header->logicalIndex(visual) : visual;
        if (!header || !header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

// The selected rows of a list on the clipboard: as shown in the plain text
// (tab-separated, a row per line), and as values under the columns' titles
// in "text/csv", as the list's model answers them (ui/ds_value_role.h).
QMimeData *selectedRowsData(const QAbstractItemView *list)
{
    const QModelIndexList rows = selectedRows(list);
    const QList<int> columns = shownColumns(list);
    QList<QStringList> shown, values;
    QStringList titles;
    // The titles go only into the values, so the plain text starts with the first selected row and
    // the CSV with a heading line.
    for (const int column : columns)
        titles << list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    values << titles;
    for (const QModelIndex &row : rows) {
        QStringList texts, stored;
        for (const int column : columns) {
            const QModelIndex cell = row.siblingAtColumn(column);
            texts << cell.data(Qt::DisplayRole).toString();
            const QVariant value = cell.data(ds_value_role);
            // A cell for which the model has no separate value falls back to its shown text, which
            // keeps the columns aligned.
            stored << (value.isValid() ? value.toString() : texts.last());
        }
        shown << texts;
        values << stored;
    }
    // The caller owns this object until it hands it to the clipboard, which then takes ownership.
    auto *data = new QMimeData;
    data->setText(ds_cells_to_tsv(shown));
    data->setData(QStringLiteral("text/csv"), ds_cells_to_csv(values).toUtf8());
    return data;
}

bool canSelectAll(const QAbstractItemView *list)
{
    // Selecting everything needs at least one row under the view's root and a mode that allows
    // several separate rows; a single-selection list is refused.
    const auto mode = list->selectionMode();
    return list->model() && list->model()->rowCount(list->rootIndex()) > 0
           && (mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection);
}

} // namespace

DSEditMenuDelegate::DSEditMenuDelegate(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus that leaves the application or goes to another window is ignored, so the last
        // target in this window is kept.
        if (now && m_window && now->window() == m_window) {
            // The menu bar is not recorded, which leaves m_target at the widget that had the focus
            // before it; target relies on this.
            if (!qobject_cast<QMenuBar *>(now))
                m_target = now;
            validateItems();
        }
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &DSEditMenuDelegate::validateItems);
    // A list claims Ctrl+C for itself and would copy its current cell's
    // text alone: the window's lists copy as the menu's item does.
    qApp->installEventFilter(this);
}

bool DSEditMenuDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, the filter sees the events of every widget, so the event type
    // is tested first, and the cast to a key event is valid only after that test.
    if (event->type() == QEvent::KeyPress && m_window && watched->isWidgetType()
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        auto *widget = static_cast<QWidget *>(watched);
        // The grid is left out because it copies blocks of cells itself. The widget must have the
        // focus because run works on the window's focus, not on the watched widget.
        if (widget->window() == m_window && qobject_cast<QAbstractItemView *>(widget)
            && !dynamic_cast<DSRecordsTableView *>(widget) && widget->hasFocus()) {
            run(Command::Copy);
            // The event stops here; passed on, the list would overwrite the clipboard with its own
            // copy.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DSEditMenuDelegate::addClipboardItems(QMenu *menu)
{
    const auto item = [this, menu](const QString &title, QKeySequence::StandardKey key, Command command) {
        return menu->addAction(title, key, this, [this, command] { run(command); });
    };
    m_cut = item(QStringLiteral("Cu&t"), QKeySequence::Cut, Command::Cut);
    m_copy = item(QStringLiteral("&Copy"), QKeySequence::Copy, Command::Copy);
    m_paste = item(QStringLiteral("&Paste"), QKeySequence::Paste, Command::Paste);
    m_selectAll = item(QStringLiteral("Select &All"), QKeySequence::SelectAll, Command::SelectAll);
    m_cut->setObjectName(QStringLiteral("cut_item"));
    m_copy->setObjectName(QStringLiteral("copy_item"));
    m_paste->setObjectName(QStringLiteral("paste_item"));
    m_selectAll->setObjectName(QStringLiteral("select_all_item"));
    connect(menu, &QMenu::aboutToShow, this, &DSEditMenuDelegate::validateItems);
    // Must come after all four items are made, since validateItems returns early while one of them
    // is missing.
    validateItems();
}

void DSEditMenuDelegate::validateItems()
{
    // A closed window's views may show what is gone.
    if (!m_cut || !m_copy || !m_paste || !m_selectAll || !m_window || !m_window->isVisible())
        return;
    const Target t = targetOf(target());
    // Everything starts as false, so a command that a branch does not mention, or a focus of no
    // known kind, leaves its item disabled.
    bool cut = false, copy = false, paste = false, all = false;
    if (t.line) {
        // A field that masks its text allows neither copy nor cut, but it can still be pasted
        // into.
        const bool editable = !t.line->isReadOnly() && t.line->echoMode() == QLineEdit::Normal;
        copy = t.line->hasSelectedText() && t.line->echoMode() == QLineEdit::Normal;
        cut = copy && editable;
        paste = !t.line->isReadOnly() && clipboardHasText();
        all = !t.line->text().isEmpty();
    } else if (t.text || t.plain) {
        const bool selected = t.text ? t.text->textCursor().hasSelection() : t.plain->textCursor().hasSelection();
        const bool readOnly = t.text ? t.text->isReadOnly() : t.plain->isReadOnly();
        copy = selected;
        cut = selected && !readOnly;
        paste = !readOnly && clipboardHasText();
        all = !(t.text ? t.text->document()->isEmpty() : t.plain->document()->isEmpty());
    } else if (t.grid) {
        QList<int> rows, columns;
        t.grid->selectedBlock(&rows, &columns);
        copy = !rows.isEmpty();
        // A cut empties cells as well as copying them, so it needs both a selection and a grid
        // that accepts changes.
        cut = copy && t.grid->canPasteCells();
        paste = t.grid->canPasteCells();
        all = canSelectAll(t.grid);
    } else if (t.list) {
        // Lists are read only here: cut and paste stay false, and run ignores both for them.
        copy = t.list->selectionModel() && t.list->selectionModel()->hasSelection();
        all = canSelectAll(t.list);
    }
    m_cut->setEnabled(cut);
    m_copy->setEnabled(copy);
    m_paste->setEnabled(paste);
    m_selectAll->setEnabled(all);
}

QWidget *DSEditMenuDelegate::target() const
{
    // The menu bar takes the focus while a menu opened from the keyboard
    // (Alt+E) shows: the items act on what had it before.
    QWidget *focus = m_window ? m_window->focusWidget() : nullptr;
    // The remembered widget may have been deleted, which clears the guarded pointer, or moved to
    // another window; in both cases the menu bar itself is returned and no item applies.
    if (qobject_cast<QMenuBar *>(focus) && m_target && m_target->window() == m_window)
        return m_target;
    return focus;
}

void DSEditMenuDelegate::run(Command command)
{
    const Target t = targetOf(target());
    // A text field's own slots are named after the command.
    static const char *const slots[] = {"cut", "copy", "paste", "selectAll"};
    if (QWidget *field = t.line ? static_cast<QWidget *>(t.line) : t.text ? static_cast<QWidget *>(t.text)
                                                                           : static_cast<QWidget *>(t.plain)) {
        // The three field classes share no base with these slots, so the slot is called by name.
        // The command's number is the index: Paste is 2 and gives "paste". The enum and the array
        // must therefore keep the same order.
        QMetaObject::invokeMethod(field, slots[int(command)]);
    } else if (t.grid) {
        switch (command) {
        case Command::Cut:
            t.grid->cutCells();
            break;
        case Command::Copy:
            t.grid->copyCells();
            break;
        case Command::Paste:
            t.grid->pasteCells();
            break;
        case Command::SelectAll:
            t.grid->selectAll();
            break;
        }
    } else if (t.list && command == Command::Copy) {
        QApplication::clipboard()->setMimeData(selectedRowsData(t.list));
    } else if (t.list && command == Command::SelectAll) {
        t.list->selectAll();
    }
    // The command may have changed the selection or the text, so the items are checked again at
    // once.
    validateItems();
}
