#include "ui/database/SQLSyntaxHighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// Word tokens: a number with its fraction ("12.5", but "12a" is a word),
// a word of letters, digits, "_" and "$", or a run of comparison symbols.
// Punctuation and white space make no token.
const QRegularExpression &tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\d+\\.\\d*(?![\\w$])|\\.\\d+(?![\\w$])|[\\w$]+|[<=>~]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool onlyCharacters(const QString &token, const QString &allowed)
{
    return !token.isEmpty() &&
           std::all_of(token.begin(), token.end(), [&](QChar c) { return allowed.contains(c); });
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

const QStringList &SQLSyntaxHighlighter::reservedWords()
{
    static const QStringList words = QStringLiteral(
    "ADD ALL ALTER ANALYZE AND AS ASC ASENSITIVE BEFORE BETWEEN BIGINT BINARY BLOB BOTH BY CALL "
    "CASCADE CASE CHANGE CHAR CHARACTER CHECK COLLATE COLUMN CONDITION CONSTRAINT CONTINUE CONVERT "
    "CREATE CROSS CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE DATABASES "
    "DAY_HOUR DAY_MICROSECOND DAY_MINUTE DAY_SECOND DEC DECIMAL DECLARE DEFAULT DELAYED DELETE DESC "
    "DESCRIBE DETERMINISTIC DISTINCT DISTINCTROW DIV DOUBLE DROP DUAL EACH ELSE ELSEIF ENCLOSED "
    "ESCAPED EXISTS EXIT EXPLAIN FALSE FETCH FLOAT FLOAT4 FLOAT8 FOR FORCE FOREIGN FROM FULLTEXT "
    "GRANT GROUP HAVING HIGH_PRIORITY HOUR_MICROSECOND HOUR_MINUTE HOUR_SECOND IF IGNORE IN INDEX "
    "INFILE INNER INOUT INSENSITIVE INSERT INT INT1 INT2 INT3 INT4 INT8 INTEGER INTERVAL INTO IS "
    "ITERATE JOIN KEY KEYS KILL LEADING LEAVE LEFT LIKE LIMIT LINES LOAD LOCALTIME LOCALTIMESTAMP "
    "LOCK LONG LONGBLOB LONGTEXT LOOP LOW_PRIORITY MATCH MEDIUMBLOB MEDIUMINT MEDIUMTEXT MIDDLEINT "
    "MINUTE_MICROSECOND MINUTE_SECOND MOD MODIFIES NATURAL NOT NO_WRITE_TO_BINLOG NULL NUMERIC ON "
    "OPTIMIZE OPTION OPTIONALLY OR ORDER OUT OUTER OUTFILE PRECISION PRIMARY PROCEDURE PURGE READ "
    "READS REAL REFERENCES REGEXP RELEASE RENAME REPEAT REPLACE REQUIRE RESTRICT RETURN REVOKE RIGHT "
    "RLIKE SCHEMA SCHEMAS SECOND_MICROSECOND SELECT SENSITIVE SEPARATOR SET SHOW SMALLINT SONAME "
    "SPATIAL SPECIFIC SQL SQLEXCEPTION SQLSTATE SQLWARNING SQL_BIG_RESULT SQL_CALC_FOUND_ROWS "
    "SQL_SMALL_RESULT SSL STARTING STRAIGHT_JOIN TABLE TERMINATED THEN TINYBLOB TINYINT TINYTEXT TO "
    "TRAILING TRIGGER TRUE UNDO UNION UNIQUE UNLOCK UNSIGNED UPDATE USAGE USE USING UTC_DATE "
    "UTC_TIME UTC_TIMESTAMP VALUES VARBINARY VARCHAR VARCHARACTER VARYING WHEN WHERE WHILE WITH "
    "WRITE XOR YEAR_MONTH ZEROFILL ")
        .split(u' ', Qt::SkipEmptyParts);
    return words;
}

SQLSyntaxHighlighter::SQLSyntaxHighlighter(QPlainTextEdit *view) : QSyntaxHighlighter(view->document()), m_view(view)
{
    setParent(view);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    font.setBold(true);
    view->setFont(font);
    view->document()->setDocumentMargin(2);

    m_completer = new QCompleter(this);
    m_completer->setModel(new QStringListModel(m_completer));
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(view);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &SQLSyntaxHighlighter::insertCompletion);
    view->installEventFilter(this);
    // The completer hands the pop-up's keys to the text view first, which
    // would take Return for a new line: the pop-up's own filter, installed
    // after the completer's, runs before it and chooses the word.
    m_completer->popup()->installEventFilter(this);
}

SQLSyntaxHighlighter::~SQLSyntaxHighlighter() = default;

SQLSyntaxHighlighter::TokenClass SQLSyntaxHighlighter::classifyToken(const QString &token) const
{
    static const QSet<QString> reserved(reservedWords().begin(), reservedWords().end());
    if (reserved.contains(token.toUpper()))
        return ReservedWord;
    if (m_tableNames.contains(token))
        return TableName;
    if (m_columnNames.contains(token))
        return ColumnName;
    if (onlyCharacters(token, QStringLiteral("<=>~")))
        return Operator;
    if (onlyCharacters(token, QStringLiteral("0123456789.")))
        return Number;
    return Other;
}

QColor SQLSyntaxHighlighter::colorForClass(TokenClass tokenClass)
{
    switch (tokenClass) {
    case ReservedWord:
        return QColor(128, 0, 128);
    case TableName:
    case ColumnName:
        return QColor(0, 0, 255);
    case Operator:
        return QColor(85, 85, 85);
    case Number:
        return QColor(255, 128, 0);
    case Other:
        break;
    }
    return QColor(0, 0, 0);
}

QStringList SQLSyntaxHighlighter::completions(const QString &partial)
{
    if (partial.isEmpty())
        return {};
    QStringList words;
    for (const QString &word : reservedWords())
        if (word.startsWith(partial, Qt::CaseInsensitive))
            words << word;
    return words;
}

void SQLSyntaxHighlighter::highlightBlock(const QString &text)
{
    const QPlainTextEdit *view = textView();
    if (!view || view->isReadOnly())
        return;
    // The word being typed at the very end keeps the colour of text until
    // something follows it.
    const bool lastBlock = !currentBlock().next().isValid();
    for (auto tokens = tokenPattern().globalMatch(text); tokens.hasNext();) {
        const QRegularExpressionMatch token = tokens.next();
        if (lastBlock && token.capturedEnd() == text.size())
            continue;
        QTextCharFormat format;
        format.setForeground(colorForClass(classifyToken(token.captured())));
        setFormat(int(token.capturedStart()), int(token.capturedLength()), format);
    }
}

int SQLSyntaxHighlighter::partialWordStart() const
{
    const QTextCursor cursor = textView()->textCursor();
    const QString text = cursor.block().text();
    int start = cursor.positionInBlock();
    while (start > 0 && isWordCharacter(text.at(start - 1)))
        --start;
    return cursor.position() - (cursor.positionInBlock() - start);
}

bool SQLSyntaxHighlighter::complete()
{
    QPlainTextEdit *view = textView();
    if (!view)
        return false;
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(partialWordStart(), QTextCursor::KeepAnchor);
    const QStringList words = completions(cursor.selectedText());
    if (words.isEmpty())
        return false;
    static_cast<QStringListModel *>(m_completer->model())->setStringList(words);
    QRect rect = view->cursorRect();
    rect.setWidth(m_completer->popup()->sizeHintForColumn(0) + 24);
    m_completer->complete(rect);
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    return true;
}

void SQLSyntaxHighlighter::insertCompletion(const QString &word)
{
    QPlainTextEdit *view = textView();
    if (!view)
        return;
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(partialWordStart(), QTextCursor::KeepAnchor);
    cursor.insertText(word);
    view->setTextCursor(cursor);
}

bool SQLSyntaxHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *popup = m_completer->popup();
    if (watched == popup && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (popup->currentIndex().isValid())
                insertCompletion(popup->currentIndex().data().toString());
            popup->hide();
            return true;
        case Qt::Key_Escape:
            popup->hide();
            return true;
        default:
            break;
        }
    }
    const QPlainTextEdit *view = textView();
    if (view && watched == view && event->type() == QEvent::KeyPress && !view->isReadOnly()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape, the other usual completion key, stays the sheet's Cancel.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier && complete())
            return true;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}
