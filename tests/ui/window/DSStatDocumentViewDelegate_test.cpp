/*
 * Checks the view delegates that load, place, lock and pop up parts of a document window, using
 * real widgets but no document. Loading starts in awakeFromNib(), which derives an interface name
 * from the class name and looks it up among the registered factories; teardown() undoes it. The
 * remaining tests cover the sharing out of a superview's width, the disabling of nested controls
 * and a popover that the same call opens and closes.
 */
#include "window_test_support.h"

#include "ui/DSNib.h"
#include "ui/document/DSStatDocumentIndexedViewDelegate.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/document/DSStatDocumentViewDelegate.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The class name is test data: without DS and ViewDelegate it leaves "Covariate", the name
// registered below. Renaming the class breaks the lookup.
class DSCovariateViewDelegate : public DSStatDocumentViewDelegate
{
public:
    void didLoadNib() override
    {
        ++loads;
        DSStatDocumentViewDelegate::didLoadNib();
    }
    // Does not call the base, so the cleared observers_registered() after teardown() cannot be the
    // work of this method.
    void unregisterObservers() override { ++unregistered; }
    int loads = 0;
    int unregistered = 0;
};

// Nothing is registered under "MissingPane", which makes its load fail.
class DSMissingPaneViewDelegate : public DSStatDocumentViewDelegate
{
};

// Static because a Qt message handler is a plain function and cannot capture a list of the test's
// own.
QStringList &warnings()
{
    static QStringList list;
    return list;
}

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings().append(message);
}

TEST(DSNibControllerTest, TheClassNameNamesTheInterfaceFileLoadedOnce)
{
    ensureWindowTestApplication();
    // The button is a child of the view, so the view is the single top-level object and the button
    // has to be found through it.
    DSNib::registerNib(QStringLiteral("Covariate"), [](QObject *) {
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("covariate_view"));
        (new QPushButton(view))->setObjectName(QStringLiteral("covariate_button"));
        return QObjectList{view};
    });
    DSCovariateViewDelegate covariate;
    EXPECT_EQ(covariate.nibName(), QStringLiteral("Covariate"));
    covariate.awakeFromNib();
    // A repeated call must not load again, hence one load in the count.
    covariate.awakeFromNib();
    EXPECT_EQ(covariate.loads, 1);
    ASSERT_EQ(covariate.top_level_objects().size(), 1);
    EXPECT_NE(covariate.top_level_objects().first()->findChild<QPushButton *>(QStringLiteral("covariate_button")), nullptr);
    EXPECT_TRUE(covariate.observers_registered());
    covariate.teardown();
    EXPECT_EQ(covariate.unregistered, 1);
    EXPECT_TRUE(covariate.top_level_objects().isEmpty());
    EXPECT_FALSE(covariate.observers_registered());

    warnings().clear();
    // Installed just around the two calls, since it swallows every message, and put back before
    // the checks. Two failed attempts are expected to leave a single warning.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    DSMissingPaneViewDelegate missing;
    missing.awakeFromNib();
    missing.awakeFromNib();
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("WARNING - failed locate NIB named MissingPane")});
    EXPECT_TRUE(missing.top_level_objects().isEmpty());
    EXPECT_FALSE(missing.observers_registered());
    const DSRowMaskRef snapshot = missing.getMask();
    const uint8_t *mask = ds_mask_data(snapshot);
    EXPECT_EQ(ds_mask_length(snapshot), 0) << "no document, no mask";
    EXPECT_EQ(mask, nullptr);
}

TEST(DSStatDocumentIndexedViewDelegateTest, ViewsTileTheSuperviewsWidth)
{
    ensureWindowTestApplication();
    QWidget superview;
    superview.resize(100, 40);
    const struct
    {
        qint64 count, index;
        double x, width;
    } cases[] = {{3, 0, 0, 34}, {3, 1, 34, 33}, {3, 2, 67, 33}, {1, 0, 0, 100}, {7, 6, 86, 14}, {7, 1, 15, 15}};
    // Widths are whole pixels, and the remainder goes to the first views, one each. 100 over 7 is
    // 14 with 2 left, so views 0 and 1 are 15 wide and the rest 14: view 1 starts at 15, and view
    // 6 at 2 * 15 + 4 * 14 = 86.
    for (const auto &c : cases) {
        DSStatDocumentIndexedViewDelegate view(&superview, c.index, c.count);
        EXPECT_EQ(view.frame(), QRectF(c.x, 0, c.width, 40)) << c.count << " views, index " << c.index;
        EXPECT_EQ(view.superview(), &superview);
    }
    // Without a superview there is no width to share, so the frame is empty even for a valid index
    // and count.
    DSStatDocumentIndexedViewDelegate alone(nullptr, 2, 3);
    EXPECT_EQ(alone.frame(), QRectF(0, 0, 0, 0));
}

TEST(DSStatDocumentViewDelegateTest, DisablingAViewTreeGreysAndLocksItsControls)
{
    ensureWindowTestApplication();
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *label = new QLabel(QStringLiteral("Label"));
    auto *button = new QPushButton(QStringLiteral("Go"));
    // Puts the text editor one level deeper, so the test fails if only the direct children of root
    // are visited.
    auto *inner = new QWidget;
    auto *text = new QPlainTextEdit;
    (new QVBoxLayout(inner))->addWidget(text);
    layout->addWidget(label);
    layout->addWidget(button);
    layout->addWidget(inner);

    DSStatDocumentViewDelegate::disableViewAndSubviews(&root);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::gray));
    EXPECT_FALSE(button->isEnabled());
    // An editor is locked by making it read-only, whereas the button is disabled.
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::lightGray));

    DSStatDocumentViewDelegate::enableViewAndSubviews(&root);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::black));
}

} // namespace

namespace {

TEST(DSStatDocumentPopoverViewDelegateTest, ToggleTwiceClosesAndSwitchesTheButtonOff)
{
    ensureWindowTestApplication();
    QWidget window;
    window.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("Filters"), &window);
    button->setCheckable(true);
    button->move(100, 150);
    window.show();
    // The popover is placed in global coordinates, so the window must be on screen before the
    // button's position is compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    DSStatDocumentViewDelegate owner;
    DSStatDocumentPopoverViewDelegate controller;
    controller.setOwner(&owner);
    EXPECT_EQ(controller.document(), nullptr);
    QWidget popover;
    popover.resize(80, 40);
    controller.setPopover(&popover);

    // Set by hand, as a click on a checkable button would do before its action runs. Opening must
    // leave it on.
    button->setChecked(true);
    controller.showPopoverRelativeToView(button, DSStatDocumentPopoverViewDelegate::MaxYEdge);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(controller.calling_view(), button);
    // QRect::bottom() is the last row inside the rectangle. A popover 40 high over a button at y
    // 450 covers 410 to 449, and adding 1 gives the button's top edge.
    EXPECT_EQ(popover.geometry().bottom() + 1, button->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
    EXPECT_TRUE(button->isChecked());

    // The same call with the same button closes the open popover, and it also has to uncheck the
    // button and forget the calling view.
    controller.showPopoverRelativeToView(button, DSStatDocumentPopoverViewDelegate::MaxYEdge);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(controller.calling_view(), nullptr);
}

} // namespace
