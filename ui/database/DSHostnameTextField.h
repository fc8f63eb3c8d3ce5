#pragma once

#include <QLineEdit>
#include <QTimer>

class DSHostResolver;
class DSReachabilityDelegate;

// A text field for a server's host name that finds out, while the user
// types, whether the host can be reached, and reports each state to its
// reachability delegate (DSReachabilityDelegate lists the eight states).
//
// While checking, a check runs 1 second after checking starts and after
// the last edit, then again every 10 seconds; each check cancels the one
// before it, so at most one resolution runs. Resolutions go through the
// standard DSHostResolver and answer on the main thread; nothing blocks.
// Stopped, the field has no timer and no resolution, but edits still
// report state 1.
//
// Main thread only. The delegate is not owned and must outlive checking.
class DSHostnameTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit DSHostnameTextField(QWidget *parent = nullptr);
    ~DSHostnameTextField() override;

    DSReachabilityDelegate *reachability_delegate() const { return m_delegate; }
    void setReachability_delegate(DSReachabilityDelegate *delegate) { m_delegate = delegate; }

    // Reports state 0 and schedules the first check in 1 second.
    void startCheckingReachability();
    // Cancels a running resolution and the timer: no further states.
    void stopCheckingReachability();
    bool isChecking() const { return m_timer.isActive(); }
    // Drops the running resolution, if any.
    void cancelCheck();
    // A check now: state 0 for an empty text, 3 for a text that names no
    // host, else 2 while the resolution runs.
    void updateHostname();

private:
    void setState(int state);
    void textDidChange();
    void didResolve(int reachability);

    DSReachabilityDelegate *m_delegate = nullptr;
    QTimer m_timer;
    DSHostResolver *m_resolver = nullptr;  // the resolver of the running check
    int m_checking_host = -1;              // its resolution id; -1 with none
};
