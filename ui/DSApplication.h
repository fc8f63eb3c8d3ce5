#pragma once

#include <QApplication>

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
    DSApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Presents the message of a step that ran out of memory for the
    // document window of the widget (or the active window), once at a time:
    // a second failure while the first message shows adds none.
    static void presentOutOfMemory(QObject *receiver, const QString &message);
};
