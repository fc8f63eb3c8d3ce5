/*
 * Runs the tutorial as a step counter with a window that mirrors it. stepForward and
 * skipAheadToStep change m_step, then refresh the tutorial window and after it the sample
 * document. refreshView works out everything shown from the step and the name of the active
 * column, so it can be called again at the same step. The document is not owned and may close at
 * any time, so m_document is tested for null and for a closed document before its contents are
 * used.
 */
#include "ui/windows/DSTutorialDelegate.h"

#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "model/DSUserDefaults.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/sheets/DSFileMenuDelegate.h"
#include "ui/windows/DSTutorialNib.h"
#include "ui/windows/ds_tutorial_steps.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

DSDocumentContext *DSTutorialDelegate::document() const
{
    return m_document;
}

DSTutorialDelegate::DSTutorialDelegate()
{
    DSTutorialNib::registerNib();
}

DSTutorialDelegate::~DSTutorialDelegate() = default;

DSTutorialDelegate *DSTutorialDelegate::tutorialOf(DSDocumentContext *document)
{
    // The lookup goes through the document's host, so a null document, or one without a host,
    // simply has no tutorial.
    return document && document->host() ? document->host()->tutorialFor(document->statDocument()) : nullptr;
}

DSTutorialDelegate *DSTutorialDelegate::atStep(DSDocumentContext *document, qint64 step)
{
    DSTutorialDelegate *tutorial = tutorialOf(document);
    return tutorial && tutorial->current_step() == step ? tutorial : nullptr;
}

QWidget *DSTutorialDelegate::window() const
{
    return m_ui.window;
}

void DSTutorialDelegate::didLoadNib()
{
    m_ui = DSTutorialNib::bind(top_level_objects());
    // Both buttons move one step on: the explore button, visible at step 43 only, leads to the
    // closing step.
    for (QPushButton *button : {m_ui.nextButton, m_ui.exploreButton})
        connect(button, &QPushButton::clicked, this, [this, button] { stepForward(button); });
    QPushButton *import = m_ui.importButton;
    connect(import, &QPushButton::clicked, this, [this, import] { importData(import); });
    // Showing the window must not take the keyboard focus from the document window, where the user
    // carries out most steps.
    m_ui.window->setAttribute(Qt::WA_ShowWithoutActivating);
    DSNibController::didLoadNib();
}

void DSTutorialDelegate::teardown()
{
    // The old widgets must not be reached once they are gone.
    m_ui = {};
    DSNibController::teardown();
}

void DSTutorialDelegate::setDocument(DSDocumentContext *document)
{
    m_document = document;
}

void DSTutorialDelegate::documentDidClose(const DSDocumentContext *document)
{
    // The tutorial forgets its sample before closing it itself, so only
    // the user's close ends the run here.
    if (!document || document != m_document.get())
        return;
    // The step number is kept; only reset returns it to 1.
    m_document = nullptr;
    if (QWidget *window = this->window())
        window->hide();
}

void DSTutorialDelegate::closeDocument()
{
    DSDocumentContext *document = m_document.get();
    // Cleared before close(), so that a documentDidClose arriving for this document no longer
    // matches and leaves the tutorial window open. The local pointer is what remains to close it
    // with.
    m_document = nullptr;
    if (document && !document->is_closed())
        document->close();
}

void DSTutorialDelegate::reset()
{
    m_step = 1;
    // With the sample gone, the refresh below shows step 1 without a column name, and a new run
    // needs setDocument again.
    closeDocument();
    refreshView(nullptr);
}

void DSTutorialDelegate::refreshDocument(QObject *sender)
{
    if (m_document && !m_document->is_closed())
        m_document->refreshView(sender);
}

void DSTutorialDelegate::stepForward(QObject *sender)
{
    ++m_step;
    refreshView(sender);
    refreshDocument(sender);
}

void DSTutorialDelegate::skipAheadToStep(qint64 step)
{
    // The step is taken as given, without a range check.
    m_step = step;
    refreshView(nullptr);
    refreshDocument(nullptr);
}

QString DSTutorialDelegate::activeColumnName() const
{
    // A closed document, a missing table or no active column all end in a null name.
    DSTable *table = m_document && !m_document->is_closed() ? m_document->active_table() : nullptr;
    DSColumn *column = table ? table->active_column() : nullptr;
    return column ? column->name() : QString();
}

void DSTutorialDelegate::refreshView(QObject *)
{
    QWidget *window = this->window();
    if (!window)
        return;
    // The name is passed for both the text and the button, so both can depend on which column is
    // active.
    const QString name = activeColumnName();
    const QString text = ds_tutorial_text(m_step, name);
    if (m_step == k_ds_tutorial_last_step)
        window->setWindowTitle(QStringLiteral("Thanks for all the fish!"));
    else
        window->setWindowTitle(QStringLiteral("%1 Tutorial, Step %2/%3")
                                   .arg(QStringLiteral("Ostrel"))
                                   .arg(m_step)
                                   .arg(k_ds_tutorial_numbered_steps));
    // Reaching step 43 is enough to count as finished; the user need not press a button there.
    if (m_step == k_ds_tutorial_numbered_steps)
        DSUserDefaults::standardUserDefaults().setBool(true, QStringLiteral("did_finish_tutorial"));
    m_ui.textField->setText(text.isNull() ? QString() : text);
    const QString button = ds_tutorial_button(m_step, name);
    m_ui.nextButton->setText(button);
    // Without a button text there is nothing to press, and the tutorial moves on when the user's
    // action in the document calls stepForward or skipAheadToStep.
    m_ui.nextButton->setVisible(!button.isNull());
    const bool end = m_step == k_ds_tutorial_numbered_steps;
    m_ui.exploreButton->setVisible(end);
    m_ui.importButton->setVisible(end);
    if (text.isNull())
        window->hide();
}

void DSTutorialDelegate::importData(QObject *)
{
    if (QWidget *window = this->window())
        window->hide();
    const QList<QUrl> chosen = DSFileMenuDelegate::chooseAnyForDocument(m_document, false);
    // When nothing is chosen, the sample document stays open and the step is unchanged, but the
    // tutorial window stays hidden. Of several chosen files only the first is opened, and that
    // happens before the sample closes.
    if (chosen.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (m_openFile)
        m_openFile(chosen.first());
    closeDocument();
}

