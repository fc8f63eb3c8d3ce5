#include "ui/menus/DSEditMenuDelegate.h"

#include "model/util/ds_cell_text.h"
#include "ui/panes/DSRecordsTableView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// What the focus is, as the items see it: one checked cast per kind.
struct Target
{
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
        target.line = combo->lineEdit();
        return target;
    }
    if (qobject_cast<QAbstractSpinBox *>(focus)) {
        target.line = focus->findChild<QLineEdit *>();
        return target;
    }
    if ((target.text = qobject_cast<QTextEdit *>(focus)) || (target.plain = qobject_cast<QPlainTextEdit *>(focus)))
        return target;
    if ((target.grid = dynamic_cast<DSRecordsTableView *>(focus)))
        return target;
    target.list = qobject_cast<QAbstractItemView *>(focus);
    return target;
}

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The texts of a list's selected rows, each row's shown columns
// tab-separated, in row order.
QList<QStringList> selectedRowTexts(const QAbstractItemView *list)
{
    QModelIndexList cells = list->selectionModel() ? list->selectionModel()->selectedIndexes() : QModelIndexList();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.parent() == b.parent() ? std::pair(a.row(), a.column()) < std::pair(b.row(), b.column())
                                        : a.parent().row() < b.parent().row();
    });
    QList<QStringList> rows;
    QModelIndex lastRow;
    for (const QModelIndex &cell : cells) {
        const QModelIndex row = cell.siblingAtColumn(0);
        if (rows.isEmpty() || row != lastRow)
            rows << QStringList();
        lastRow = row;
        rows.last() << cell.data(Qt::DisplayRole).toString();
    }
    return rows;
}

bool canSelectAll(const QAbstractItemView *list)
{
    const auto mode = list->selectionMode();
    return list->model() && list->model()->rowCount(list->rootIndex()) > 0
           && (mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection);
}

} // namespace

DSEditMenuDelegate::DSEditMenuDelegate(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_window && now->window() == m_window)
            validateItems();
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &DSEditMenuDelegate::validateItems);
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
    validateItems();
}

void DSEditMenuDelegate::validateItems()
{
    // A closed window's views may show what is gone.
    if (!m_cut || !m_copy || !m_paste || !m_selectAll || !m_window || !m_window->isVisible())
        return;
    const Target t = targetOf(m_window ? m_window->focusWidget() : nullptr);
    bool cut = false, copy = false, paste = false, all = false;
    if (t.line) {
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
        cut = copy && t.grid->canPasteCells();
        paste = t.grid->canPasteCells();
        all = canSelectAll(t.grid);
    } else if (t.list) {
        copy = t.list->selectionModel() && t.list->selectionModel()->hasSelection();
        all = canSelectAll(t.list);
    }
    m_cut->setEnabled(cut);
    m_copy->setEnabled(copy);
    m_paste->setEnabled(paste);
    m_selectAll->setEnabled(all);
}

void DSEditMenuDelegate::run(Command command)
{
    const Target t = targetOf(m_window ? m_window->focusWidget() : nullptr);
    // A text field's own slots are named after the command.
    static const char *const slots[] = {"cut", "copy", "paste", "selectAll"};
    if (QWidget *field = t.line ? static_cast<QWidget *>(t.line) : t.text ? static_cast<QWidget *>(t.text)
                                                                           : static_cast<QWidget *>(t.plain)) {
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
        QApplication::clipboard()->setText(ds_cells_to_tsv(selectedRowTexts(t.list)));
    } else if (t.list && command == Command::SelectAll) {
        t.list->selectAll();
    }
    validateItems();
}
