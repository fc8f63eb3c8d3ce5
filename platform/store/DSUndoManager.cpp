/*
 * Keeps undo and redo as two stacks of groups, each a list of actions that take a change back.
 * Nested groupings fold into the outermost one, and a change registered outside any group becomes
 * a step of its own. While a group is undone or redone, the actions it registers are gathered in
 * m_collecting and become the step on the opposite stack. The checkpoint signal comes before a
 * group opens or closes and around a run, so changes a directly connected listener registers then
 * still land in the right step.
 */
#include "platform/store/DSUndoManager.h"

#include <algorithm>

#include <QDebug>

DSUndoManager::DSUndoManager(QObject *parent) : QObject(parent) {}

DSUndoManager::~DSUndoManager() = default;

void DSUndoManager::beginUndoGrouping()
{
    Q_EMIT checkpoint();
    if (m_level++ > 0)
        return;
    m_open = Group();
    m_open.serial = ++m_lastSerial;
    Q_EMIT stepsChanged();
}

void DSUndoManager::endUndoGrouping()
{
    if (m_level == 0) {
        qWarning("DSUndoManager::endUndoGrouping: no group is open");
        return;
    }
    // The level is still up here, so a change registered during this signal joins the group being
    // closed.
    Q_EMIT checkpoint();
    if (--m_level > 0)
        return;
    // The open group no longer stands in the way of undo and redo.
    Q_EMIT stepsChanged();
    if (!isUndoRegistrationEnabled() && m_open.actions.empty())
        return;
    // A group that changed nothing leaves the state where it was.
    if (m_open.mark == 0)
        m_open.mark = m_mark;
    // An empty group neither clears the redo stack nor hides it: it only
    // stands where an undo of the group would otherwise reach further back.
    if (!m_open.actions.empty())
        m_redoStack.clear();
    m_undoStack.push_back(std::move(m_open));
    m_open = Group();
    Q_EMIT stepsChanged();
}

bool DSUndoManager::canUndo() const
{
    return !m_undoStack.empty() && m_level == 0 && m_state == State::Normal;
}

bool DSUndoManager::canRedo() const
{
    return !m_redoStack.empty() && m_level == 0 && m_state == State::Normal;
}

void DSUndoManager::undo()
{
    if (!run(m_undoStack, m_redoStack, State::Undoing))
        return;
    Q_EMIT stepsChanged();
    Q_EMIT didUndo();
}

void DSUndoManager::redo()
{
    if (!run(m_redoStack, m_undoStack, State::Redoing))
        return;
    Q_EMIT stepsChanged();
    Q_EMIT didRedo();
}

bool DSUndoManager::nameStepSince(quint64 serial, const QString &name)
{
    // A caller notes a serial, runs a command, then names its step. If it noted 7 and the command
    // made step 8, that step gets the name; if nothing was registered, the top step is 7 or older
    // and stays as it is. The first name given wins.
    Group *step = m_level > 0 ? &m_open : m_undoStack.empty() ? nullptr : &m_undoStack.back();
    if (!step || step->serial <= serial || !step->name.isEmpty() || name.isEmpty())
        return false;
    step->name = name;
    Q_EMIT stepsChanged();
    return true;
}

QString DSUndoManager::undoActionName() const
{
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString DSUndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

bool DSUndoManager::run(std::vector<Group> &from, std::vector<Group> &to, State state)
{
    Q_EMIT checkpoint();
    if (m_level > 0 || m_state != State::Normal) {
        qWarning("DSUndoManager: cannot undo or redo while a group is open or another undo runs");
        return false;
    }
    // Tested after the checkpoint, because a change registered there adds an undo step and clears
    // the redo stack.
    if (from.empty())
        return false;
    Group group = std::move(from.back());
    from.pop_back();
    m_state = state;
    m_collecting = Group();
    // Undoing a group goes back to the state below it; redoing it, to its own.
    m_mark = state == State::Undoing ? undoStackMark() : group.mark;
    // The inverse step is the same command's, taken back.
    m_collecting.mark = group.mark;
    m_collecting.serial = group.serial;
    m_collecting.name = group.name;
    // The latest change is taken back first. Actions A, B, C run as C, B, A and register their
    // inverses in that order, so the opposite run restores A first.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    // The state is still Undoing or Redoing, so late registrations join m_collecting; in the
    // normal state they would clear the redo stack.
    Q_EMIT checkpoint();
    m_state = State::Normal;
    if (!m_collecting.actions.empty())
        to.push_back(std::move(m_collecting));
    m_collecting = Group();
    return true;
}

void DSUndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void DSUndoManager::enableUndoRegistration()
{
    if (m_disabled == 0) {
        qWarning("DSUndoManager::enableUndoRegistration: registration is not disabled");
        return;
    }
    --m_disabled;
}

void DSUndoManager::registerUndo(Action action, qint64 bytes)
{
    if (!isUndoRegistrationEnabled())
        return;
    Group *into = &m_collecting;
    Group single;
    if (m_state == State::Normal) {
        m_redoStack.clear();
        into = m_level > 0 ? &m_open : &single;
        if (into == &single)
            single.serial = ++m_lastSerial;
        // The first action gives a group its mark and later ones keep it: after mark 4, a group of
        // three actions gets 5, not 7.
        if (into->mark == 0)
            m_mark = into->mark = ++m_lastMark;
    }
    into->actions.push_back(std::move(action));
    into->bytes += qint64(sizeof(Action)) + std::max<qint64>(bytes, 0);
    if (into == &single) {
        m_undoStack.push_back(std::move(single));
        Q_EMIT stepsChanged();
    }
}

qint64 DSUndoManager::heldBytes() const
{
    qint64 total = m_open.bytes + m_collecting.bytes;
    for (const std::vector<Group> *stack : {&m_undoStack, &m_redoStack})
        for (const Group &group : *stack)
            total += group.bytes;
    return total;
}

void DSUndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open = Group();
    m_collecting = Group();
    // The current state becomes the base, as no step is left that could lead below it.
    m_baseMark = m_mark;
    Q_EMIT stepsChanged();
}
