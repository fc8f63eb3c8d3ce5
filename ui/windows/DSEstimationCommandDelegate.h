#pragma once

#include "ui/windows/DSEstimationCommandNib.h"
#include "ui/DSNibController.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <QWidget>

class DSBottomLineReporter;
class DSColumnSelection;
class DSStatDocument;
class DSStatisticalTest;
class QAbstractButton;
class QButtonGroup;

// The one estimation-command window of the application: the command with
// which R, SAS, SPSS or Stata reproduces what the front document shows (the
// active model's outcome, or the bottom-line test of the summary pane), a
// row of radio buttons that picks the package and a button that copies the
// text. The chosen package lives as long as the application (0 until the
// first refresh, which picks R).
//
// With the application's lookup of the front document, the window shows
// that document alone: a document behind it that refreshes does not put
// its text there, and with no document in front the window says there is
// no model. What it shows is a copy of the text, read at each refresh; it
// then keeps no document, so a document that closes leaves nothing behind.
//
// Main thread only.
class DSEstimationCommandDelegate : public DSNibController
{
public:
    // What the window reads off a document's bottom-line pane: the reporter
    // its chain picks for a selection, and the test it shows (or none).
    class BottomLine
    {
    public:
        virtual ~BottomLine() = default;
        virtual DSBottomLineReporter *reporterForColumns(const DSColumnSelection *columns,
                                                         const DSColumnSelection *covariates) = 0;
        virtual std::shared_ptr<const DSStatisticalTest> shownTest() const = 0;
    };
    // The bottom-line pane of a document, or null (the pane registers it).
    using BottomLineLookup = std::function<BottomLine *(DSStatDocument *)>;
    // The document of the application's main window, or null.
    using MainDocumentLookup = std::function<DSStatDocument *()>;

    DSEstimationCommandDelegate();
    ~DSEstimationCommandDelegate() override;

    QString nibName() const override { return QStringLiteral("EstimationCommand"); }
    QWidget *window() const override;

    // A document refreshed (null: one closed): rebuilds the package
    // selector and the text for the front document, whichever refreshed,
    // enabling Copy exactly when there is text. Without a lookup of the
    // front document, the document refreshed is taken for it.
    virtual void refreshViewForDocument(DSStatDocument *document);
    // syntax := the checked button's code, then the front document's text
    // again (without a lookup, that of the document of the last refresh
    // while it is open).
    void setEstimationCommandSyntax(QAbstractButton *sender);
    // Puts the shown text on the clipboard as plain text; a beep when the
    // clipboard does not take it.
    void copyEstimationCommand();
    // A new radio button of the small control size with that title; the
    // caller owns it.
    static QAbstractButton *newButtonWithTitle(const QString &title);

    // The command text for the document in the current syntax: the model's
    // when the table shows a model with an outcome, the bottom-line
    // reporter's for the summary pane, else a null text.
    QString commandForDocument(DSStatDocument *document) const;

    qint64 syntax() const { return m_syntax; }
    void setSyntax(qint64 syntax) { m_syntax = syntax; }
    void setBottomLineLookup(BottomLineLookup lookup) { m_bottomLine = std::move(lookup); }
    void setMainDocumentLookup(MainDocumentLookup lookup) { m_mainDocument = std::move(lookup); }

    // The window's widgets, all null until it is built; valid while
    // window() lives.
    const DSEstimationCommandNib::Outlets &outlets() const { return m_ui; }

protected:
    // Binds the widgets, puts the selector above the text and connects the
    // buttons.
    void didLoadNib() override;

private:
    // What the window shows: the command text, or, where there is none,
    // the words the empty field shows instead.
    struct Shown
    {
        QString text;
        QString absence;
    };
    Shown shownFor(DSStatDocument *front) const;
    void show(const Shown &shown);
    // The front document: the lookup's, or without one the document of the
    // last refresh while it is open.
    DSStatDocument *frontDocument() const;

    qint64 m_syntax = 0;
    BottomLineLookup m_bottomLine;
    MainDocumentLookup m_mainDocument;
    // Only without a lookup: the document of the last refresh, null once
    // it is destroyed (and not read once its window has closed).
    QPointer<DSStatDocument> m_lastDocument;
    DSEstimationCommandNib::Outlets m_ui{};
    // The window while it lives (it owns the widgets).
    QPointer<QWidget> m_window;
    QButtonGroup *m_syntaxButtons = nullptr;
};
