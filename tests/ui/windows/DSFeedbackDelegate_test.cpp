// The feedback window from the Help menu of a real document window: its
// texts, the mailto: and web-mail links the desktop is asked to open (caught
// here by URL handlers), and the address on the clipboard.
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSUserDefaults.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSFeedbackDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

namespace {

// Fixture for the three tests: each starts with one open document window and the application's
// feedback delegate, and URLs with the schemes mailto, https and http go to the catcher, where a
// test reads them from its opened list.
class FeedbackTest : public AuxWindowTest
{
protected:
    void SetUp() override
    {
        AuxWindowTest::SetUp();
        links.catchLinks({"mailto", "https", "http"});
        document = openDocument();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use both
        // pointers unchecked. TearDown still runs.
        ASSERT_TRUE(document);
        feedback = app->feedback_delegate();
        ASSERT_TRUE(feedback && feedback->window());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the link handlers go before the base class tears down what it
        // set up.
        links.release();
        AuxWindowTest::TearDown();
    }

    LinkCatcher links;
    // Both pointers are borrowed; the fixture never deletes them.
    DSStatDocumentWindow *document = nullptr;
    DSFeedbackDelegate *feedback = nullptr;
};

TEST_F(FeedbackTest, TheHelpMenuOpensTheWindowWhoseButtonsOpenTheLinks)
{
    const QString subject = QStringLiteral("Ostrel 0.1 Feedback");
    EXPECT_EQ(DSFeedbackDelegate::subjectLine(), subject);
    // The second pass chooses the item again with the window still open, so instructions that are
    // right only the first time fail.
    for (int time = 0; time < 2; ++time) {
        choose(document, QStringLiteral("&Help"), QStringLiteral("Send Feedback…"));
        ASSERT_TRUE(feedback->window()->isVisible());
        EXPECT_EQ(feedback->outlets().emailAddressTextField->text(), DSFeedbackDelegate::feedbackAddress());
        EXPECT_TRUE(feedback->outlets().instructionsTextField->text().contains(QStringLiteral("“%1”").arg(subject)))
            << "the subject line in double quotes, each time the window opens";
    }
    keepPicture(feedback->window(), QStringLiteral("feedback.png"));

    feedback->outlets().openMailButton->click();
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(links.opened.size(), 1);
    const QUrl mail = links.opened.first();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), DSFeedbackDelegate::feedbackAddress());
    // FullyEncoded keeps the escapes, so this compares the link as written; a subject with + for
    // its blanks would fail here.
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:feedback@quillmoth.org?subject=Ostrel%200.1%20Feedback"))
        << "blanks written %20";
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);

    feedback->outlets().openWebMailButton->click();
    // The catcher still holds the mail link, so the web link is the second entry and the last.
    ASSERT_EQ(links.opened.size(), 2);
    const QUrl web = links.opened.last();
    EXPECT_EQ(web.scheme(), QStringLiteral("https"));
    EXPECT_EQ(web.path(), QStringLiteral("/mail/"));
    const QUrlQuery query(web);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("view")), QStringLiteral("cm"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fs")), QStringLiteral("1"));
    // Fully decoded before comparing, so the @ may stand in the link plain or as %40.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), DSFeedbackDelegate::feedbackAddress());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("su"), QUrl::FullyDecoded), subject);
    EXPECT_TRUE(web.toString(QUrl::FullyEncoded).contains(QStringLiteral("su=Ostrel%200.1%20Feedback")));

    // Different text goes in first, so that an address already on the clipboard cannot pass for a
    // copy.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    feedback->outlets().copyEmailButton->click();
    EXPECT_EQ(QApplication::clipboard()->text(), DSFeedbackDelegate::feedbackAddress());
}

TEST_F(FeedbackTest, TheOtherHelpItemsOpenTheirPages)
{
    choose(document, QStringLiteral("&Help"), QStringLiteral("Ostrel User Guide"));
    choose(document, QStringLiteral("&Help"), QStringLiteral("Ostrel Support"));
    ASSERT_EQ(links.opened.size(), 2);
    EXPECT_EQ(links.opened[0], DSAppDelegate::userManualURL);
    EXPECT_EQ(links.opened[1], DSAppDelegate::supportURL);
}

TEST_F(FeedbackTest, TheWelcomeWindowIsWhiteAndItsRatingLinkRemembersTheClick)
{
    // SetUp opened a document, so it has to go first; the test does not use the document pointer
    // after this.
    documents.reset();  // no document window: the welcome window opens
    app->applicationDidFinishLaunching();
    QWidget *splash = app->splash_window;
    ASSERT_TRUE(splash && splash->isVisible());
    splash->resize(360, 220);
    keepPicture(splash, QStringLiteral("splash.png"));
    const QImage picture = splash->grab().toImage();
    // Below the menu bar the welcome window carries.
    const auto *bar = splash->findChild<QMenuBar *>();
    // QRect::bottom() is the last row inside the bar: a visible bar 22 pixels high at y 0 gives
    // 21, so row 25 is sampled. With no visible bar it is row 3.
    const int top = bar && bar->isVisible() ? bar->geometry().bottom() + 4 : 3;
    EXPECT_EQ(picture.pixelColor(3, top), QColor(Qt::white)) << "the background";
    // In a picture of 360 by 220 pixels this is the point (357, 217), near the corner opposite the
    // first sample.
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3), QColor(Qt::white));

    QLabel *rate = app->rate_in_app_store_text_field;
    ASSERT_TRUE(rate && rate->isVisible());
    EXPECT_EQ(rate->cursor().shape(), Qt::PointingHandCursor);
    // The flag must start out false, or the check after the click would prove nothing.
    EXPECT_FALSE(DSUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("did_rate_in_app_store")));
    QTest::mouseClick(rate, Qt::LeftButton, {}, rate->rect().center());
    EXPECT_TRUE(DSUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("did_rate_in_app_store")));
    // The next welcome window leaves the link out.
    DSAppDelegate next;
    // A second delegate in the same process finds the flag that the click has just stored in the
    // shared defaults.
    next.applicationDidFinishLaunching();
    ASSERT_TRUE(next.rate_in_app_store_text_field);
    // isVisibleTo asks whether the label would show if its window did, so a window that is merely
    // not on screen cannot make this pass.
    EXPECT_FALSE(next.rate_in_app_store_text_field->isVisibleTo(next.splash_window));
}

} // namespace

