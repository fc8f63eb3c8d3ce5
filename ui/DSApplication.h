#pragma once

#include <QApplication>
#include <QString>

// The application object of the process: a QApplication whose event
// delivery is the last edge of every user action. An action that runs out
// of memory where nothing nearer caught it (a control's handler, a pane's
// paint) ends there with the message "There is not enough memory to finish
// this step." presented on the document window the event was for (or on
// its own), instead of ending the process with the user's unsaved work; the
// document stays as the action left it, which the models' own checks keep
// sound (nothing half-written is taken for data).
class DSApplication : public QApplication
{
public:
    // Also bounds the allocator's arenas, starts the worker pool's threads
    // (ds_start_workers()) and Qt's painting pool's threads for the life of
    // the process, and reads the documents' entity model.
    // Where a limit on the user's processes (ulimit -u) leaves little room,
    // the pools are held to what it leaves, before their threads start.
    DSApplication(int &argc, char **argv);

    // Asked before the application is made: "There are not enough threads
    // to start Ostrel: …" when the limit on the user's processes leaves too
    // few threads to start for the window system, a paint and an import;
    // else empty.
    static QString threadShortage();

    // Also the gate of the statistics queue (DSStatisticsQueue, which the
    // application runs asynchronously): every event but a paint of a widget
    // that shows only what is computed already holds the queue while it is
    // handled. A widget's layout request that comes while a job runs is
    // asked again once the job ends, so that the window repaints meanwhile.
    bool notify(QObject *receiver, QEvent *event) override;

    // Whether the event may be handled while a statistics job runs: the
    // window's update requests and its windows' paints (they only dispatch
    // the widgets' paints), the ticks of Qt's animations and the deletion of
    // one that ended (its parent told it is gone), and the paints of
    // widgets that read nothing a job computes on: Qt's own plain widgets
    // (labels, buttons, bars, frames, a scroll area's scroll-bar holders;
    // not item views, whose models may compute), and widgets marked with
    // markPaintsFromCaches(), whose own timers (an item view's delayed
    // layout) run beside a job too.
    static bool mayRunBesideStatistics(QObject *receiver, const QEvent *event);
    // Marks the widget (an item view: also its viewport and its header) as
    // one whose painting reads only computed statistics and the document's
    // names and settings, never column values.
    static void markPaintsFromCaches(QWidget *widget);

    // Presents the message of a step that ran out of memory for the
    // document window of the widget (or the active window), once at a time:
    // a second failure while the first message shows adds none.
    static void presentOutOfMemory(QObject *receiver, const QString &message);

    // Presents a message in the document window a window belongs to; false
    // when it belongs to none. Document windows install it when they open,
    // as the application knows no document.
    using DocumentMessagePresenter = bool (*)(QWidget *window, const QString &message);
    static void setDocumentMessagePresenter(DocumentMessagePresenter presenter);
};
