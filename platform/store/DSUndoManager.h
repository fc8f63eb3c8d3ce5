#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Undo and redo stacks of groups of actions. A context registers one action
// each time it processes pending changes; undoing that action restores the
// values it records, and the context's processing of the restored values
// registers the redo action (as a redo manager would: registrations made
// while undoing go to the redo stack, and the other way round).
//
// Grouping: between beginUndoGrouping() and the matching endUndoGrouping()
// every registration joins one group, nested groups included; undo() undoes
// the last closed top-level group. Outside any group each registration is a
// group of its own. A top-level group closed with nothing in it still counts
// as a step: undoing it changes nothing, so a sheet that closes and undoes
// its own empty group never undoes an earlier step.
//
// checkpoint() is emitted before grouping changes, undo and redo, so a
// context processes what is pending first and the group gets exactly its
// own changes.
//
// stateMark() names the state the registered steps have brought the graph
// to, so a document can tell whether it stands where it was saved: every
// new step makes a new mark, and undoing or redoing back to a state gives
// that state's mark again. It moves as a step's first action is registered
// and, for undo and redo, before the step's actions run, so a change
// notification sent while they run already reads the state they lead to.
//
// Names: a step may carry the name of the command that made it ("Delete
// Column"), for the Edit menu's "Undo Delete Column"; undoing it makes a
// redo step of the same name, and redoing it an undo step again. Every
// step gets a serial as it begins (a group when it opens, a single
// registration as it is made), so the command's caller can name whatever
// step began after a serial it took beforehand (nameStepSince()).
class DSUndoManager : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit DSUndoManager(QObject *parent = nullptr);
    ~DSUndoManager() override;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }

    bool canUndo() const;
    bool canRedo() const;
    // Undoes the last top-level group and emits didUndo(); refused (with a
    // warning) while a group is open or during another undo or redo.
    void undo();
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // Registration is off while the disable count is above zero; nothing
    // registered then can be undone.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // Registers an action that undoes a change just made; bytes is the
    // memory its record holds beyond the action object itself (the values
    // it captures by reference), counted in heldBytes().
    void registerUndo(Action action, qint64 bytes = 0);
    // The memory the undo and redo stacks hold in their records, as
    // registered: a measure of what undo costs, not of the allocator.
    qint64 heldBytes() const;
    void removeAllActions();
    quint64 stateMark() const { return m_mark; }

    // The serial of the latest step begun; 0 before the first.
    quint64 lastSerial() const { return m_lastSerial; }
    // Gives the name to the step begun after `serial`: the open top-level
    // group when it began after it, else the last step of the undo stack
    // when that one did. A step that has a name keeps it. Returns whether a
    // step took the name.
    bool nameStepSince(quint64 serial, const QString &name);
    // The names of the steps undo() and redo() would take back; empty when
    // there is none or it has no name.
    QString undoActionName() const;
    QString redoActionName() const;

Q_SIGNALS:
    void checkpoint();
    // What canUndo(), canRedo() or the two names say may have changed.
    void stepsChanged();
    void didUndo();
    void didRedo();

private:
    enum class State { Normal, Undoing, Redoing };
    struct Group {
        std::vector<Action> actions;
        qint64 bytes = 0;
        // The state doing the group leads to; 0 until its first action.
        quint64 mark = 0;
        // When the step began (see lastSerial()), and the command it is of.
        quint64 serial = 0;
        QString name;
    };

    bool run(std::vector<Group> &from, std::vector<Group> &to, State state);
    // The mark of the state with every group of the undo stack done.
    quint64 undoStackMark() const { return m_undoStack.empty() ? m_baseMark : m_undoStack.back().mark; }

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_open;        // the group being filled while m_level > 0
    Group m_collecting;  // the inverse group filled during undo or redo
    int m_level = 0;
    int m_disabled = 0;
    State m_state = State::Normal;
    quint64 m_mark = 0;
    quint64 m_lastMark = 0;
    quint64 m_lastSerial = 0;
    // The state below the oldest step still on the undo stack.
    quint64 m_baseMark = 0;
};
