#pragma once

#include "ui/DSNibController.h"
#include "ui/document/DSDocumentContextPointer.h"
#include "ui/windows/DSTutorialNib.h"

#include <QString>
#include <QUrl>

#include <functional>

class DSDocumentContext;
class QWidget;

// The tutorial: 43 numbered steps and a closing one on the read-only sample
// document, one instruction at a time in a small floating window. Some steps
// wait for the window's button; most wait for the user to do in the
// document window what the text says, and the panes of that document move
// the tutorial on (stepForward) or back (skipAheadToStep) when they see it
// done. Only the sample document runs the tutorial; every other document
// finds no tutorial (DSDocumentWindowHost::tutorialFor) and never moves it.
//
// Main thread only. One for the application.
class DSTutorialDelegate : public DSNibController
{
public:
    DSTutorialDelegate();
    ~DSTutorialDelegate() override;

    QString nibName() const override { return QStringLiteral("Tutorial"); }
    QWidget *window() const override;
    QWidget *tutorial_window() const { return window(); }

    // The tutorial running on the document, or null: every other document
    // finds none, so its panes never move the tutorial.
    static DSTutorialDelegate *tutorialOf(DSDocumentContext *document);
    // The tutorial running on the document when it is at the step, else
    // null: a pane's gate for that step.
    static DSTutorialDelegate *atStep(DSDocumentContext *document, qint64 step);

    // 1 after creation and after reset().
    qint64 current_step() const { return m_step; }
    // The sample document the tutorial runs on (not owned), or null.
    DSDocumentContext *document() const;
    virtual void setDocument(DSDocumentContext *document);
    // The document's window side was torn down: when it is the sample's
    // and the user closed it, the run ends and the window goes. The
    // application tells the tutorial (the document window's closed()).
    void documentDidClose(const DSDocumentContext *document);

    // Back to step 1; closes the sample document's window.
    virtual void reset();
    // One step on, then the window and the document refresh.
    void stepForward(QObject *sender);
    // To the step (also backwards), then the window and the document refresh.
    void skipAheadToStep(qint64 step);
    // Shows the current step: its text, its button (hidden without one), the
    // explore and import buttons at step 43 only, and the title "Ostrel
    // Tutorial, Step n/43" ("Thanks for all the fish!" at step 44). Step 43
    // stores "did_finish_tutorial" = YES. A step without text orders the
    // window out.
    void refreshView(QObject *sender);
    // The user chose to import a file at step 43: the window goes, and a
    // chosen file opens in its own window while the sample's closes; no
    // file chosen beeps.
    void importData(QObject *sender);

    // How importData() opens the chosen file; the application sets it.
    void setOpenFile(std::function<void(const QUrl &)> open) { m_openFile = std::move(open); }

    // The window's widgets, all null until it is built.
    const DSTutorialNib::Outlets &outlets() const { return m_ui; }

    // Forgets the widgets, then the base releases them.
    void teardown() override;

protected:
    void didLoadNib() override;

private:
    // The name of the sample's summary's active column, or a null text.
    QString activeColumnName() const;
    void refreshDocument(QObject *sender);
    void closeDocument();

    DSTutorialNib::Outlets m_ui{};
    qint64 m_step = 1;
    DSDocumentContextPointer m_document;
    std::function<void(const QUrl &)> m_openFile;
};
