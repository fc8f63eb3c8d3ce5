#pragma once

#include <QString>

class QWidget;

// Help ▸ About Ostrel: the application's icon, name and version, and the
// versions of the libraries it runs on (Qt, SQLite, ICU, zlib, oneTBB,
// Boost, libpq, MariaDB Connector/C, libsecret), as the desktop's About
// boxes show them, and every library whose licence asks for its notice.
class DSAboutPanel
{
public:
    // Shows the panel, named "about_box", window-modal on the window
    // (application-modal without one); it deletes itself when closed.
    static void show(QWidget *window);
    // The panel's text (rich text).
    static QString text();
    // The libraries whose licences ask for their notice, with their
    // licences, and where the notices are (plain text).
    static QString noticesText();
};
