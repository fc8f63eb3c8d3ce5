#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QCompleter;

// Colours the custom SQL of the database import sheet as the user types:
// reserved words purple, the current database's table and column names
// blue, comparison symbols dark gray, numbers orange, anything else black.
// The colours are the layout's own formats, laid over the text: they never
// change the text or its undo history. Read-only text is left uncoloured.
//
// It also completes reserved words: Ctrl+Space in the text view
// offers every reserved word that begins with the word before the cursor.
//
// Main thread only. The text view is not owned; the highlighter is its
// child and colours its document.
class SQLSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // How classifyToken sorts a token; the codes are stable.
    enum TokenClass {
        Other = 0,
        Operator = 1,
        ReservedWord = 2,
        Number = 3,
        TableName = 4,
        ColumnName = 5,
    };

    // Colours view's document in view's fixed-width bold font and takes
    // over its completion keys.
    explicit SQLSyntaxHighlighter(QPlainTextEdit *view);
    ~SQLSyntaxHighlighter() override;

    // The view, or null once it has begun to be destroyed.
    QPlainTextEdit *textView() const { return qobject_cast<QPlainTextEdit *>(m_view.data()); }
    const QSet<QString> &tableNames() const { return m_tableNames; }
    const QSet<QString> &columnNames() const { return m_columnNames; }
    // Replace the name sets; call recolour() afterwards.
    void setTableNames(const QSet<QString> &names) { m_tableNames = names; }
    void setColumnNames(const QSet<QString> &names) { m_columnNames = names; }

    // The 219 reserved words, upper case, in their fixed order.
    static const QStringList &reservedWords();
    // The class of one token: reserved words whatever their case, then
    // table and column names exactly as written, then operators, numbers.
    TokenClass classifyToken(const QString &token) const;
    // The colour a class is shown in.
    static QColor colorForClass(TokenClass tokenClass);
    // Every reserved word that begins with partial, ignoring case; none for
    // an empty partial word.
    static QStringList completions(const QString &partial);

    // Colours the whole text again (after the names change, the view turns
    // read-only or editable, or a recent query is loaded).
    void recolour() { rehighlight(); }
    // Offers the completions of the word before the cursor in a pop-up;
    // false, and nothing shown, when there are none.
    bool complete();
    QCompleter *completer() const { return m_completer; }

protected:
    void highlightBlock(const QString &text) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insertCompletion(const QString &word);
    // The start of the word that ends at the cursor.
    int partialWordStart() const;

    // Kept as a widget: the view's own events still come while it is
    // destroyed, when it is no longer a text view.
    QPointer<QWidget> m_view;
    QSet<QString> m_tableNames;
    QSet<QString> m_columnNames;
    QCompleter *m_completer = nullptr;
};
