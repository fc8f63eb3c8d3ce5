/*
 * Keeps one tool window showing the command text for the front document. A refresh, or a click on
 * a syntax button, ends in the same path: frontDocument() picks the document, shownFor() turns it
 * into text or a reason for its absence, and show() rebuilds the buttons and fills the field.
 * commandForDocument() takes the text from the active model or from the bottom-line test,
 * depending on which side the table shows. The chosen syntax is shared by all of these and
 * outlives the window's widgets.
 */
#include "ui/windows/DSEstimationCommandDelegate.h"

#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "regression/DSRegressionModel.h"
#include "stats/DSBottomLineReporter.h"
#include "ui/windows/DSEstimationCommandNib.h"
#include "stats/DSStatisticalTest.h"
#include "ui/document/DSDocumentContext.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include <utility>

namespace {

// What the empty text field says: no document window in front, or nothing
// in front with a command.
const char k_noDocument[] = "No model: no document window is in front.";
const char k_noCommand[] = "No model or test with a command is shown in the front window.";

// A document whose window has closed lingers until deleted later: nothing
// of it is read any more.
bool isOpen(const DSStatDocument *document)
{
    // A document that is not a DSDocumentContext has no closed state to ask for and counts as open
    // as long as it exists.
    const auto *context = dynamic_cast<const DSDocumentContext *>(document);
    return document && !(context && context->is_closed());
}

} // namespace

DSEstimationCommandDelegate::DSEstimationCommandDelegate()
{
    DSEstimationCommandNib::registerNib();
}

DSEstimationCommandDelegate::~DSEstimationCommandDelegate() = default;

QWidget *DSEstimationCommandDelegate::window() const
{
    return m_window;
}

void DSEstimationCommandDelegate::didLoadNib()
{
    m_ui = DSEstimationCommandNib::bind(top_level_objects());
    m_window = m_ui.window;
    // The selector is built as a separate top-level widget; inserting it at index 0 puts it above
    // the text and makes the window its owner.
    if (auto *layout = qobject_cast<QBoxLayout *>(m_window->layout()))
        layout->insertWidget(0, m_ui.proSyntaxView);
    // Owned by the matrix, so the group goes away together with the widgets it serves.
    m_syntaxButtons = new QButtonGroup(m_ui.proSyntaxMatrix);
    QObject::connect(m_syntaxButtons, &QButtonGroup::buttonClicked, this,
                     [this](QAbstractButton *button) { setEstimationCommandSyntax(button); });
    QObject::connect(m_ui.clipboardCopyButton, &QPushButton::clicked, this, [this] { copyEstimationCommand(); });
    DSNibController::didLoadNib();
}

QString DSEstimationCommandDelegate::commandForDocument(DSStatDocument *document) const
{
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return QString();
    DSRegressionModel *model = table->active_model();
    DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    // The model side decides alone: without an outcome the answer is empty, and the summary's test
    // is not used in its place.
    if (table->showModel()) {
        if (!outcome)
            return QString();
        switch (m_syntax) {
        case DSBottomLineReporter::syntaxStata:
            return model->StataEstimationCommandForOutcome(outcome);
        case DSBottomLineReporter::syntaxSPSS:
            return model->SPSSEstimationCommandForOutcome(outcome);
        case DSBottomLineReporter::syntaxSAS:
            return model->SASEstimationCommandForOutcome(outcome);
        case DSBottomLineReporter::syntaxR:
            return model->REstimationCommandForOutcome(outcome);
        default:
            return QString();
        }
    }
    if (!table->showTable() || !table->showSummary() || table->build_model_unlocked())
        return QString();
    BottomLine *bottomLine = m_bottomLine ? m_bottomLine(document) : nullptr;
    if (!bottomLine)
        return QString();
    const DSColumnSelection *columns = table->column_selection(), *covariates = table->covariate_selection();
    DSBottomLineReporter *reporter = bottomLine->reporterForColumns(columns, covariates);
    // Holding the shared pointer here keeps the test alive until the reporter has built its text
    // from it.
    const auto test = bottomLine->shownTest();
    if (!reporter || !test)
        return QString();
    return reporter->estimationCommandForResult(m_syntax, test.get(), columns, covariates);
}

QAbstractButton *DSEstimationCommandDelegate::newButtonWithTitle(const QString &title)
{
    auto *button = new QRadioButton(title);
    QFont font = button->font();
    // Scales the default font by 11/13, so 13 points become 11 and 10 points become about 8.5.
    font.setPointSizeF(font.pointSizeF() * 11 / 13);
    button->setFont(font);
    return button;
}

DSStatDocument *DSEstimationCommandDelegate::frontDocument() const
{
    // A lookup that is set has the last word: when it answers null, there is no front document and
    // the last refreshed one is not tried.
    if (m_mainDocument)
        return m_mainDocument();
    return isOpen(m_lastDocument) ? m_lastDocument.data() : nullptr;
}

DSEstimationCommandDelegate::Shown DSEstimationCommandDelegate::shownFor(DSStatDocument *front) const
{
    if (!front)
        return {QString(), QString::fromLatin1(k_noDocument)};
    QString text = commandForDocument(front);
    const QString absence = text.isEmpty() ? QString::fromLatin1(k_noCommand) : QString();
    return {std::move(text), absence};
}

void DSEstimationCommandDelegate::refreshViewForDocument(DSStatDocument *document)
{
    // 0 means that no package was chosen yet; a choice made earlier is kept.
    if (m_syntax == 0)
        m_syntax = DSBottomLineReporter::syntaxR;
    if (!m_mainDocument)
        m_lastDocument = document;
    // Whichever document refreshed, the front one's text is what shows: a
    // document behind it refreshes for its own reasons (a preference, an
    // import landing there) and must not put its text in the front one's
    // place.
    show(shownFor(frontDocument()));
}

void DSEstimationCommandDelegate::show(const Shown &shown)
{
    // Without a window there is nothing to fill, but the callers have already stored the syntax
    // and document for a later refresh.
    if (!m_window)
        return;
    const QList<QAbstractButton *> old = m_syntaxButtons->buttons();
    // The button clicked may be among them, still inside its signal: it
    // goes when control is back in the event loop.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        // Leaving the group first keeps the old button out of later id lookups, and hiding it
        // keeps it from standing beside its replacement until it is deleted.
        m_syntaxButtons->removeButton(*it);
        (*it)->hide();
        (*it)->deleteLater();
    }
    const std::pair<const char *, qint64> packages[] = {{"Stata", DSBottomLineReporter::syntaxStata},
                                                        {"SPSS", DSBottomLineReporter::syntaxSPSS},
                                                        {"SAS", DSBottomLineReporter::syntaxSAS},
                                                        {"R", DSBottomLineReporter::syntaxR}};
    for (const auto &[title, code] : packages) {
        QAbstractButton *button = newButtonWithTitle(QString::fromLatin1(title));
        // The syntax code doubles as the button's id, which setEstimationCommandSyntax() reads
        // back.
        m_syntaxButtons->addButton(button, int(code));
        m_ui.proSyntaxMatrix->layout()->addWidget(button);
        // At once, not in a posted event, where the window is shown already.
        button->show();
        // Checking from code does not emit buttonClicked, so this does not lead back into
        // setEstimationCommandSyntax().
        button->setChecked(code == m_syntax);
    }
    m_ui.proSyntaxView->show();
    m_ui.textField->setPlainText(shown.text);
    m_ui.textField->setPlaceholderText(shown.absence);
    m_ui.clipboardCopyButton->setEnabled(!shown.text.isEmpty());
}

void DSEstimationCommandDelegate::setEstimationCommandSyntax(QAbstractButton *sender)
{
    // A button outside the group gives -1, as does a missing group; the syntax then stays as it
    // was and the text is only read again.
    const int code = m_syntaxButtons ? m_syntaxButtons->id(sender) : -1;
    if (code > 0)
        m_syntax = code;
    show(shownFor(frontDocument()));
}

void DSEstimationCommandDelegate::copyEstimationCommand()
{
    const QString text = m_window ? m_ui.textField->toPlainText() : QString();
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // setText() reports no failure, so reading the text back is the only way to notice one.
    if (clipboard->text() != text)
        QApplication::beep();
}
