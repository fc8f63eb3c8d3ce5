#pragma once

// The modes in which a test program's cases start the program again as a
// child process (OSTREL_MODEL_CHILD_MODE names the mode, and
// OSTREL_MODEL_CHILD_ARGS its arguments, one a line). Several supports
// with children of their own can share a program: each registers its modes
// before main and, in its test environment, does the ones it registered.
// A mode that no support of the program registered ends the child at once
// (status 2) instead of letting it run the parent's tests.

#include <QSet>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

inline QSet<QString> &ds_child_modes()
{
    static QSet<QString> modes;
    return modes;
}

// Registers MODES; returns true, to initialise a file's static with.
inline bool ds_add_child_modes(std::initializer_list<const char *> modes)
{
    for (const char *mode : modes)
        ds_child_modes().insert(QString::fromLatin1(mode));
    return true;
}

// The mode this process runs in: empty in a parent. Ends the process with
// status 2 when no support registered the mode.
inline QString ds_child_mode()
{
    const QString mode = qEnvironmentVariable("OSTREL_MODEL_CHILD_MODE");
    if (!mode.isEmpty() && !ds_child_modes().contains(mode)) {
        std::fprintf(stderr, "child: unknown mode %s\n", qPrintable(mode));
        std::exit(2);
    }
    return mode;
}
