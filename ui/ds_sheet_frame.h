#pragma once

class QFrame;
class QWidget;

// Makes a window that only reports progress show as a sheet does: with no
// title bar, so that a window manager draws no buttons on it (openbox
// offers to minimise and maximise any dialog that has one, and a close
// there would do nothing a fit can act on), and with a frame of its own
// around its content, drawn the same with a window manager or without
// one. The window keeps the flags that are not about its frame (not
// taking the focus). Returns the frame, which fills the window; the caller
// lays the content out in it.
//
// Main thread only.
QFrame *ds_make_sheet_frame(QWidget *window);
