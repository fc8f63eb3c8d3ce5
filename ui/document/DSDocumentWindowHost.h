#pragma once

#include "model/DSAppServices.h"
#include "model/DSError.h"

#include <QApplication>

class DSDatabaseServerListDelegate;
class DSDocumentContext;
class DSStatDocument;
class DSTutorialDelegate;
class QMenu;
class QObject;

// What the document windows need of the application beyond what the
// documents do, handed to the document controller at start-up (the
// application object is one): the fitting context and the action count of
// DSAppServices, and the windows it shows beside the documents.
class DSDocumentWindowHost : public DSAppServices
{
public:
    virtual ~DSDocumentWindowHost() = default;
    // A document window opened: the welcome window goes away.
    virtual void orderOutSplashWindow() = 0;
    // The data side shows no estimation commands.
    virtual void hideEstimationCommand(QObject *sender) = 0;
    // The document refreshed (its bottom line or its model changed; null: a
    // document closed): the estimation-command window shows the front
    // document's command again.
    virtual void refreshEstimationCommandForDocument(DSStatDocument *document) { (void)document; }
    // The estimation-command window comes to the front; whether it shows.
    virtual void showEstimationCommand(QObject *sender) { (void)sender; }
    virtual bool isEstimationCommandVisible() const { return false; }
    // Whether the tutorial runs on the document (its menus' import commands
    // wait until it has ended).
    virtual bool tutorialRunsOn(const QObject *document) const
    {
        (void)document;
        return false;
    }
    // The tutorial's controller when the tutorial runs on the document, else
    // null: the panes read its step and move it on through this.
    virtual DSTutorialDelegate *tutorialFor(const QObject *document) const
    {
        (void)document;
        return nullptr;
    }
    // The tutorial's step on the document, 0 when it runs on another one or
    // on none: the pictures the tutorial points at read it.
    virtual qint64 tutorialStepFor(const QObject *document) const
    {
        (void)document;
        return 0;
    }

    // The application's auxiliary windows, as the document's menus and
    // panes open them; nothing without an application.
    virtual void showPreferences(QObject *sender) { (void)sender; }
    // Starts the tutorial on its sample document; false, with the error
    // set, when the sample cannot be opened.
    virtual bool beginTutorial(QObject *sender, DSError *error)
    {
        (void)sender;
        if (error)
            *error = ds_make_error(1, QStringLiteral("The tutorial is not available."));
        return false;
    }
    virtual void openFeedbackURL(QObject *sender) { (void)sender; }
    // Opens the user guide or the support page in the desktop's browser;
    // false when nothing opened it.
    virtual bool openUserManualPDF(QObject *sender)
    {
        (void)sender;
        return true;
    }
    virtual bool openSupportURL(QObject *sender)
    {
        (void)sender;
        return true;
    }
    // The column-format inspector: whether its window is visible, ordering
    // it front or out, and reloading it after a document refreshed.
    virtual bool isFormattingOptionsVisible() const { return false; }
    virtual void showFormattingOptions(QObject *sender) { (void)sender; }
    virtual void hideFormattingOptions(QObject *sender) { (void)sender; }
    virtual void refreshFormattingOptionsForDocument(DSDocumentContext *document) { (void)document; }
    // Orders the inspector out when it is visible, to the front otherwise.
    void showHideFormattingOptions(QObject *sender)
    {
        if (isFormattingOptionsVisible())
            hideFormattingOptions(sender);
        else
            showFormattingOptions(sender);
    }

    // The application's menu of that outlet name ("export_summary_image_menu"
    // and the other picture export menus), which panes install copies of;
    // null when the application has no such menu.
    virtual const QMenu *menuOutlet(const QString &name) const
    {
        (void)name;
        return nullptr;
    }

    // The saved-servers window's controller, or null when there is none.
    virtual DSDatabaseServerListDelegate *server_delegate() const { return nullptr; }
    // The system beep of a refused action.
    virtual void beep() { QApplication::beep(); }
};
