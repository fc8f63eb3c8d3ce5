#include "ui/window/DSUndoActionNamer.h"

#include "platform/dispatch/DSCommandWait.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace {

// The property that marks a menu already watched.
constexpr char k_watched[] = "ds_undo_names_watched";

DSUndoManager *undoManagerOf(const DSStatDocumentWindow *document)
{
    DSManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    return context ? context->undoManager() : nullptr;
}

// A title as a step's name: no mnemonic ('&&' stays one '&'), no ellipsis.
QString plainTitle(QString title)
{
    title.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    title.remove(QLatin1Char('&'));
    title.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    title = title.trimmed();
    for (const QString &ellipsis : {QStringLiteral("…"), QStringLiteral("...")})
        if (title.endsWith(ellipsis))
            title.chop(ellipsis.size());
    return title.trimmed();
}

// The menu that lists the item.
const QMenu *menuOf(const QAction *item)
{
    for (const QObject *owner : item->associatedObjects())
        if (const auto *menu = qobject_cast<const QMenu *>(owner))
            return menu;
    return nullptr;
}

// The menu a menu hangs from: itself unless it is a submenu.
QMenu *rootMenu(QMenu *menu)
{
    while (auto *parent = qobject_cast<QMenu *>(menu->parentWidget()))
        menu = parent;
    return menu;
}

// Whether an item's title already says what its submenu's title does, by a
// word of it ("Natural Logarithm ln(x)" under "Take Logarithm"): the submenu
// is then left out of the step's name rather than said twice. Short words
// ("to", "by", "as") do not count.
bool repeatsSubmenu(const QString &title, const QString &submenu)
{
    static const QRegularExpression words(QStringLiteral("[^\\p{L}]+"));
    const QStringList said = title.toLower().split(words, Qt::SkipEmptyParts);
    for (const QString &word : submenu.toLower().split(words, Qt::SkipEmptyParts))
        if (word.size() >= 4 && said.contains(word))
            return true;
    return false;
}

} // namespace

DSUndoActionNamer::DSUndoActionNamer(DSStatDocumentWindow *document) : QObject(document), m_document(document)
{
    if (DSUndoManager *undo = undoManagerOf(document)) {
        m_settledSerial = undo->lastSerial();
        connect(undo, &DSUndoManager::stepsChanged, this, &DSUndoActionNamer::noteStepsChanged);
    }
    // A closed document (also one being destroyed) names nothing more.
    connect(document, &DSStatDocumentWindow::closed, this, [this] {
        qApp->removeEventFilter(this);
        if (DSUndoManager *undo = undoManagerOf(m_document))
            disconnect(undo, nullptr, this, nullptr);
        m_document = nullptr;
    });
    qApp->installEventFilter(this);
}

DSUndoActionNamer::~DSUndoActionNamer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void DSUndoActionNamer::watchMenu(QMenu *menu)
{
    if (!menu || menu->property(k_watched).toBool())
        return;
    menu->setProperty(k_watched, true);
    // A submenu's items are told of by its parent menus too.
    connect(menu, &QMenu::triggered, this, &DSUndoActionNamer::itemChosen);
}

void DSUndoActionNamer::watchButton(QAbstractButton *button)
{
    // The panes' command buttons, each a step of its own.
    static const QStringList commands = {QStringLiteral("add_column_button"),      QStringLiteral("add_rows_button"),
                                         QStringLiteral("drop_rows_button"),       QStringLiteral("build_model_button"),
                                         QStringLiteral("prediction_add_button"), QStringLiteral("prediction_delete_button")};
    if (button->property(k_watched).toBool() || !commands.contains(button->objectName()) ||
        button->window() != m_document->document_window())
        return;
    button->setProperty(k_watched, true);
    // A button that shows a symbol ("+") is named by what a screen reader says.
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        commandChosen(plainTitle(button->accessibleName().isEmpty() ? button->text() : button->accessibleName()));
    });
}

void DSUndoActionNamer::titleEditItems(QAction *undo, QAction *redo)
{
    m_undoItem = undo;
    m_redoItem = redo;
    refreshEditItems();
}

QString DSUndoActionNamer::stepName(const QAction *item)
{
    if (!item)
        return {};
    const QString title = plainTitle(item->text());
    const QMenu *menu = menuOf(item);
    if (title.isEmpty() || !menu || !qobject_cast<const QMenu *>(menu->parentWidget()))
        return title;
    const QString submenu = plainTitle(menu->title());
    return submenu.isEmpty() || repeatsSubmenu(title, submenu) ? title : submenu + QLatin1Char(' ') + title;
}

bool DSUndoActionNamer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !m_document)
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        watchButton(button);
        return false;
    }
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu)
        return false;
    QMenu *root = rootMenu(menu);
    QWidget *owner = root->parentWidget();
    // The menu bar's menus are handed over; a context menu of this window
    // is watched here.
    if (owner && !qobject_cast<QMenuBar *>(owner) && owner->window() == m_document->document_window())
        watchMenu(root);
    return false;
}

void DSUndoActionNamer::itemChosen(QAction *item)
{
    if (item != m_undoItem && item != m_redoItem)
        commandChosen(stepName(item));
}

void DSUndoActionNamer::commandChosen(const QString &name)
{
    if (name.isEmpty())
        return;
    const quint64 since = m_settledSerial;
    DSCommandWait::invokeAfter(this, [this, since, name] {
        DSUndoManager *undo = undoManagerOf(m_document);
        if (!undo)
            return;
        // The command's changes become its step now, if they have not yet.
        m_document->managedObjectContext()->processPendingChanges();
        undo->nameStepSince(since, name);
    });
}

void DSUndoActionNamer::noteStepsChanged()
{
    refreshEditItems();
    if (std::exchange(m_settling, true))
        return;
    DSCommandWait::invokeAfter(this, [this] {
        m_settling = false;
        if (DSUndoManager *undo = undoManagerOf(m_document))
            m_settledSerial = undo->lastSerial();
    });
}

void DSUndoActionNamer::refreshEditItems()
{
    const DSUndoManager *undo = undoManagerOf(m_document);
    const auto title = [](const QString &verb, const QString &name) {
        return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
    };
    if (m_undoItem) {
        m_undoItem->setText(title(QStringLiteral("Undo"), undo ? undo->undoActionName() : QString()));
        m_undoItem->setEnabled(undo && undo->canUndo());
    }
    if (m_redoItem) {
        m_redoItem->setText(title(QStringLiteral("Redo"), undo ? undo->redoActionName() : QString()));
        m_redoItem->setEnabled(undo && undo->canRedo());
    }
}
