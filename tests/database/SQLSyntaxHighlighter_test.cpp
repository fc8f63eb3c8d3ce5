#include "ui/database/SQLSyntaxHighlighter.h"

#include "tests/ui/window/window_test_support.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor purple(128, 0, 128), black(0, 0, 0), orange(255, 128, 0), darkGray(85, 85, 85), blue(0, 0, 255);

class SQLSyntaxHighlighterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        view = std::make_unique<QPlainTextEdit>();
        view->resize(360, 90);
        highlighter = new SQLSyntaxHighlighter(view.get());
        highlighter->setTableNames({QStringLiteral("sales"), QStringLiteral("select")});
        highlighter->setColumnNames({QStringLiteral("amount"), QStringLiteral("Region")});
    }

    // The colour laid over the text at position, or none where nothing is.
    QColor colourAt(int position) const
    {
        const QTextBlock block = view->document()->findBlock(position);
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const int inBlock = position - block.position();
            if (range.start <= inBlock && inBlock < range.start + range.length)
                return range.format.foreground().color();
        }
        return QColor();
    }
    // The colours at the first character of each word of the text.
    std::vector<QColor> wordColours(const QStringList &words) const
    {
        std::vector<QColor> colours;
        const QString text = view->toPlainText();
        int from = 0;
        for (const QString &word : words) {
            from = int(text.indexOf(word, from));
            colours.push_back(colourAt(from));
            from += int(word.size());
        }
        return colours;
    }

    std::unique_ptr<QPlainTextEdit> view;
    SQLSyntaxHighlighter *highlighter = nullptr;
};

TEST_F(SQLSyntaxHighlighterTest, TokensAreClassedInTheirOrder)
{
    const struct {
        const char *token;
        SQLSyntaxHighlighter::TokenClass expected;
    } cases[] = {
        {"select", SQLSyntaxHighlighter::ReservedWord},  // any case, and before a table of that name
        {"SeLeCt", SQLSyntaxHighlighter::ReservedWord},
        {"zerofill", SQLSyntaxHighlighter::ReservedWord},
        {"sales", SQLSyntaxHighlighter::TableName},
        {"Sales", SQLSyntaxHighlighter::Other},          // names match exactly as written
        {"amount", SQLSyntaxHighlighter::ColumnName},
        {"Region", SQLSyntaxHighlighter::ColumnName},
        {"region", SQLSyntaxHighlighter::Other},
        {"<>", SQLSyntaxHighlighter::Operator},
        {">=", SQLSyntaxHighlighter::Operator},
        {"~", SQLSyntaxHighlighter::Operator},
        {"!=", SQLSyntaxHighlighter::Other},
        {"12.5", SQLSyntaxHighlighter::Number},
        {".5", SQLSyntaxHighlighter::Number},
        {"42", SQLSyntaxHighlighter::Number},
        {"12a", SQLSyntaxHighlighter::Other},
        {"Selection", SQLSyntaxHighlighter::Other},
        {"", SQLSyntaxHighlighter::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(highlighter->classifyToken(QString::fromUtf8(c.token)), c.expected) << c.token;
}

TEST_F(SQLSyntaxHighlighterTest, ReservedWordsAreTheFixedList)
{
    const QStringList &words = SQLSyntaxHighlighter::reservedWords();
    ASSERT_EQ(words.size(), 219);
    EXPECT_EQ(words.front(), QStringLiteral("ADD"));
    EXPECT_EQ(words.back(), QStringLiteral("ZEROFILL"));
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 219);
    for (const QString &word : words)
        EXPECT_EQ(word, word.toUpper());
    for (const char *word : {"SQL_CALC_FOUND_ROWS", "MIDDLEINT", "INT8", "XOR", "LIMIT", "WHERE"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word;
}

TEST_F(SQLSyntaxHighlighterTest, TextIsColouredTokenByToken)
{
    const struct {
        const char *text;
        QStringList words;
        std::vector<QColor> colours;
    } cases[] = {
        {"select Selection 12.5 12a ",
         {"select", "Selection", "12.5", "12a"},
         {purple, black, orange, black}},
        {"SELECT amount FROM sales\nWHERE amount >= 3 AND Region <> 'x' ",
         {"SELECT", "amount", "FROM", "sales", "WHERE", ">=", "3", "AND", "Region", "<>"},
         {purple, blue, purple, blue, purple, darkGray, orange, purple, blue, darkGray}},
    };
    for (const auto &c : cases) {
        view->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(wordColours(c.words), c.colours) << c.text;
    }
    // Punctuation and quotes take no colour.
    EXPECT_EQ(colourAt(int(view->toPlainText().indexOf(u'\''))), QColor());
}

TEST_F(SQLSyntaxHighlighterTest, TheWordTypedAtTheEndWaitsForWhatFollows)
{
    view->setPlainText(QStringLiteral("select"));
    EXPECT_EQ(colourAt(0), QColor());
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view.get(), QStringLiteral(" *"));
    EXPECT_EQ(colourAt(0), purple);
    // Only the end of the whole text waits, not the end of a line.
    view->setPlainText(QStringLiteral("select\nfrom"));
    EXPECT_EQ(colourAt(0), purple);
    EXPECT_EQ(colourAt(7), QColor());
}

TEST_F(SQLSyntaxHighlighterTest, ColoursTouchNeitherTheTextNorItsUndo)
{
    QTest::keyClicks(view.get(), QStringLiteral("select amount from sales "));
    const int undoSteps = view->document()->availableUndoSteps();
    const QString text = view->toPlainText();
    highlighter->setTableNames({});
    highlighter->recolour();
    EXPECT_EQ(view->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(view->toPlainText(), text);
    EXPECT_EQ(wordColours({"sales"}), std::vector<QColor>{black});

    // Read-only text shows uncoloured.
    view->setReadOnly(true);
    highlighter->recolour();
    EXPECT_EQ(wordColours({"select", "amount"}), (std::vector<QColor>{QColor(), QColor()}));
    view->setReadOnly(false);
    highlighter->recolour();
    EXPECT_EQ(wordColours({"select"}), std::vector<QColor>{purple});
}

TEST_F(SQLSyntaxHighlighterTest, CompletionsAreTheReservedWordsThatBeginThePartialWord)
{
    const struct {
        const char *partial;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"sel", {"SELECT"}},
        {"SeL", {"SELECT"}},
        {"utc_", {"UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP"}},
        {"int", {"INT", "INT1", "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERVAL", "INTO"}},
        {"sales", {}},  // names are not offered
        {"zz", {}},
    };
    for (const auto &c : cases) {
        QStringList found = SQLSyntaxHighlighter::completions(QString::fromUtf8(c.partial));
        found.sort();
        EXPECT_EQ(found, c.expected) << c.partial;
    }
}

TEST_F(SQLSyntaxHighlighterTest, ControlSpaceCompletesTheWordBeforeTheCursor)
{
    view->show();
    QTest::keyClicks(view.get(), QStringLiteral("count(*) from sal"));
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(highlighter->completer()->popup()->isVisible()) << "no reserved word begins with sal";
    EXPECT_EQ(view->toPlainText(), QStringLiteral("count(*) from sal"));

    view->clear();
    QTest::keyClicks(view.get(), QStringLiteral("sel"));
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView *popup = highlighter->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("SELECT"));
    QTest::keyClicks(view.get(), QStringLiteral(" * from sales"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClicks(view.get(), QStringLiteral("where amount >= 12.5 and Region <> 'x' limit"));
    keepPicture(view.get(), QStringLiteral("sql_highlighter.png"));

    // Read-only text offers nothing.
    view->setReadOnly(true);
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(highlighter->completer()->popup()->isVisible());
}

} // namespace
