#pragma once

#include <QWidget>

#include <memory>

class DSAppDelegate;
class DSDocumentController;

// The main interface: builds the splash (welcome) window with its open
// button and rating link, and the pictures' export menus that the panes
// copy, and sets the application object's outlets to them; then joins the
// application object to the document machinery.
class MainMenu
{
public:
    // Answers the splash window, which the application object keeps.
    static std::unique_ptr<QWidget> build(DSAppDelegate &owner);
    // The application opens documents through the documents' machinery, the
    // welcome window's open button runs its open panel, and the welcome
    // window carries the application's menus (New, Open, Preferences, the
    // tutorial, the guide, Quit), which are reachable here before any
    // document window is open, and opens the files dropped on it. The
    // document machinery must outlive the application object's use of it.
    static void connectDocuments(DSAppDelegate &owner, DSDocumentController &documents);
};
