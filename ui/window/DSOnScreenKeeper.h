#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QEvent;
class QScreen;
class QWidget;

// Keeps every window of the application wholly on the screen it belongs
// to: as a window, sheet, popover or alert shows, and whenever a shown one
// is resized, it is shrunk to the available geometry of the screen its
// parent window is on (its own without a parent) and moved in. A window
// larger than its minimum size allows keeps its top-left corner on screen.
//
// One instance filters the application's events (install()); main thread.
class DSOnScreenKeeper : public QObject
{
public:
    // Installs the keeper on the application once; later calls do nothing.
    static void install();

    // The window's frame brought within the available geometry of its
    // screen now (a window that is no top-level window is left alone).
    static void keepOnScreen(QWidget *window);
    // The frame moved (and shrunk to at least minimum) to lie within
    // available; a frame already within is returned as it is.
    static QRect fittedFrame(const QRect &frame, const QRect &available, const QSize &minimum);
    // Where a new window of that frame size goes beside the front window:
    // down and right of the front window's frame by the height of a title
    // bar, back at the top left of available when that would leave it.
    static QPoint cascadedOrigin(const QRect &frontFrame, const QSize &frameSize, const QRect &available);
    // Where a window of that frame size goes over the front window: centred
    // across it, a third of the way down, within available.
    static QPoint centredOrigin(const QRect &frontFrame, const QSize &frameSize, const QRect &available);
    // Places a window that is not shown over the front window (the centre
    // of the primary screen's available area without one), wholly on the
    // front window's screen; a shown window stays where the user put it.
    static void placeOver(QWidget *window, const QWidget *front);
    // The frame's margins around the window's contents: the window's own
    // once the window manager framed it, else its parent window's (the
    // frame it will get), else none.
    static QMargins frameMarginsOf(const QWidget *window);
    // The screen a window belongs to: its parent window's, else its own,
    // else the primary screen.
    static QScreen *screenOf(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
