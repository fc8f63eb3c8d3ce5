#pragma once

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

// Runs the steps of a preparation of the fitting library (its context, its
// kernel families), and each model's fit of an outcome, on a thread of its
// own while the window's thread waits for them. A preparation still running after messageDelay() (2 s) shows a
// small window "Preparing the model-fitting kernels…" with a bar of the
// steps done: the very first build of a user's kernels compiles them for
// seconds (PoCL keeps what it compiled in its cache, so later builds take
// well under a second, on a busy machine too, and show nothing). The
// window stays until the event loop's next turn, so the preparations of
// one fit (the context and the common kernels, then the model's family)
// show as one. A fit still computing after fitMessageDelay() (0.3 s) shows
// "Fitting the model…" the same way, with a busy bar; either message comes
// with the busy cursor.
//
// A run still going after 0.3 s shows the busy cursor, and the window's
// thread handles every event but the user's input (which waits in the
// queue), so that the windows paint, whether or not its message shows yet;
// before, it only waits. The calls that
// expect the fit's command to have finished (processing the store's pending
// changes, naming the command's undo step, refreshing the panes) are held
// back meanwhile (DSCommandWait). A
// fit asked for meanwhile (a picture's refresh) of another model waits for
// the running computation, then runs at once on the window's thread, so
// that no two threads touch the context at once; one of the model whose fit
// waits is that fit (DSRegressionModel::runRegressionIfNeededForMask).
//
// Main thread only.
class DSFittingPreparation
{
public:
    // The runner ds_set_fitting_step_runner takes (answers the first status
    // other than 0, else 0).
    static int run(int count, const std::function<int(int)> &step);
    // Runs one fit's computation as a step of its own, with its message.
    static int runFit(const std::function<int()> &fit);
    // Returns once no preparation or fit computes on the worker (at once on
    // another thread than the window's).
    static void waitForLibrary();
    // Installs run() as the fitting library's step runner, and runFit()
    // and waitForLibrary() as its fit runner.
    static void install();

    // The messages the window shows.
    static const char *const message;
    static const char *const fitMessage;
    // The message window while one is shown, else null (for the tests).
    static QWidget *window();
    // How long a preparation runs before its message shows, in
    // milliseconds; settable for the tests.
    static int messageDelay();
    static void setMessageDelay(int milliseconds);
    // The same for a fit.
    static int fitMessageDelay();
    static void setFitMessageDelay(int milliseconds);
};
