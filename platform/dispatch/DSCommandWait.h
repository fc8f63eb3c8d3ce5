#pragma once

#include <QObject>

#include <functional>

// A wait inside a command that turns the event loop so that the windows
// paint meanwhile (the first fit's kernel compile, which can take seconds).
// The calls queued for "when the event loop comes round" (processing the
// store's pending changes, freeing the objects no step holds, naming the
// command's undo step, refreshing the panes) expect the command to have
// finished: run inside the wait, they would cut its undo step in two, name
// the wrong step or free what the command still uses. While a wait is open
// they are put back in the queue, and run once the command has returned.
//
// Main thread only; waits nest.
class DSCommandWait
{
public:
    DSCommandWait();
    ~DSCommandWait();
    DSCommandWait(const DSCommandWait &) = delete;
    DSCommandWait &operator=(const DSCommandWait &) = delete;

    // Whether a command is waiting in a turned event loop.
    static bool active();

    // Queues function to run on context's thread at the event loop's next
    // turn outside every wait; dropped, uncalled, once context is destroyed.
    static void invokeAfter(QObject *context, std::function<void()> function);
};
