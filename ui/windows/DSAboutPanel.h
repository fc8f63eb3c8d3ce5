#pragma once

#include <QString>

class QWidget;

// Help ▸ About Ostrel: the application's icon, name and version, and the
// versions of the libraries it runs on (Qt, SQLite, ICU, zlib, oneTBB,
// Boost, libpq, MariaDB Connector/C, libsecret), as the desktop's About
// boxes show them.
class DSAboutPanel
{
public:
    // Shows the panel, named "about_box", window-modal on the window
    // (application-modal without one); it deletes itself when closed.
    static void show(QWidget *window);
    // The panel's text (rich text).
    static QString text();
};
