#pragma once

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

// Runs the steps of a preparation of the fitting library (its context, its
// kernel families) on a thread of its own while the window's thread waits
// for them. A preparation still running after messageDelay() (2 s) shows a
// small window "Preparing the model-fitting kernels…" with a bar of the
// steps done: the very first build of a user's kernels compiles them for
// seconds (PoCL keeps what it compiled in its cache, so later builds take
// well under a second, on a busy machine too, and show nothing). The
// window stays until the event loop's next turn, so the preparations of
// one fit (the context and the common kernels, then the model's family)
// show as one.
//
// While the message shows, the window's thread handles every event but the
// user's input (which waits in the queue), so that the windows paint; before,
// it only waits, as it does for the fit's own computation. The calls that
// expect the fit's command to have finished (processing the store's pending
// changes, naming the command's undo step, refreshing the panes) are held
// back meanwhile (DSCommandWait). A
// fit asked for meanwhile (a picture's paint) runs its own preparation at
// once on the window's thread, after the running one, so that no two
// threads touch the context at once.
//
// Main thread only.
class DSFittingPreparation
{
public:
    // The runner ds_set_fitting_step_runner takes (answers the first status
    // other than 0, else 0).
    static int run(int count, const std::function<int(int)> &step);
    // Installs run() as the fitting library's step runner.
    static void install();

    // The message the window shows.
    static const char *const message;
    // The message window while one is shown, else null (for the tests).
    static QWidget *window();
    // How long a preparation runs before its message shows, in
    // milliseconds; settable for the tests.
    static int messageDelay();
    static void setMessageDelay(int milliseconds);
};
