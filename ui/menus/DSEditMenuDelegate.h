#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

// The clipboard items of a document window's Edit menu. Cut, Copy, Paste
// and Select All act on what has the keyboard focus in the window:
// - a text field (a line, a text view, the field of a spin or combo box):
//   its own editing;
// - the records grid: blocks of cells as a spreadsheet copies them, as
//   tab-separated text (which a spreadsheet pastes into cells) together
//   with "text/csv"; a paste types the clipboard's block into the cells
//   from the current one, as one undo step, and a cut empties the cells it
//   copied;
// - any other list or outline: its selected rows' texts, tab-separated.
// An item is enabled only when its target can do what it names; the items
// are checked when the menu opens, when the focus moves and when the
// clipboard changes.
//
// Main thread only.
class DSEditMenuDelegate : public QObject
{
    Q_OBJECT

public:
    // The window (not owned) is the one whose focus the items follow.
    explicit DSEditMenuDelegate(QWidget *window, QObject *parent = nullptr);

    // Adds the four items, with the desktop's shortcuts, to the menu.
    void addClipboardItems(QMenu *menu);

    enum class Command
    {
        Cut,
        Copy,
        Paste,
        SelectAll,
    };
    // Does what the item of the command names to the target the focus is.
    void run(Command command);
    // Enables each item after what its target can do now.
    void validateItems();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the items act on: the window's focus, or what had it before the
    // menu bar took it.
    QWidget *target() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_target;
    QPointer<QAction> m_cut;
    QPointer<QAction> m_copy;
    QPointer<QAction> m_paste;
    QPointer<QAction> m_selectAll;
};
