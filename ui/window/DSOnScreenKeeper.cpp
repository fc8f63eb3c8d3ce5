#include "ui/window/DSOnScreenKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The height of a title bar where no window shows one to measure.
constexpr int k_titleBarHeight = 28;

bool isKeptWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen
           && !widget->testAttribute(Qt::WA_DontShowOnScreen);
}

} // namespace

QMargins DSOnScreenKeeper::frameMarginsOf(const QWidget *window)
{
    const auto margins = [](const QWidget *w) {
        const QRect frame = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible())
        return margins(window);
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return parent && parent->isVisible() ? margins(parent) : QMargins();
}

void DSOnScreenKeeper::install()
{
    static DSOnScreenKeeper *keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new DSOnScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

QScreen *DSOnScreenKeeper::screenOf(const QWidget *window)
{
    if (const QWidget *parent = window->parentWidget())
        if (QScreen *screen = parent->window()->screen())
            return screen;
    if (QScreen *screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

QRect DSOnScreenKeeper::fittedFrame(const QRect &frame, const QRect &available, const QSize &minimum)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()).expandedTo(minimum));
    fitted.moveRight(std::min(fitted.right(), available.right()));
    fitted.moveBottom(std::min(fitted.bottom(), available.bottom()));
    fitted.moveLeft(std::max(fitted.left(), available.left()));
    fitted.moveTop(std::max(fitted.top(), available.top()));
    return fitted;
}

QPoint DSOnScreenKeeper::cascadedOrigin(const QRect &frontFrame, const QSize &frameSize, const QRect &available)
{
    const QPoint next = frontFrame.topLeft() + QPoint(k_titleBarHeight, k_titleBarHeight);
    return available.contains(QRect(next, frameSize)) ? next : available.topLeft();
}

QPoint DSOnScreenKeeper::centredOrigin(const QRect &frontFrame, const QSize &frameSize, const QRect &available)
{
    QRect placed(QPoint(), frameSize);
    placed.moveCenter(frontFrame.center());
    // A third of the way down rather than the middle: the eye starts at the
    // top, and a tall front window leaves the new one in its upper part.
    placed.moveTop(frontFrame.top() + std::max(0, (frontFrame.height() - frameSize.height()) / 3));
    return fittedFrame(placed, available, QSize()).topLeft();
}

void DSOnScreenKeeper::placeOver(QWidget *window, const QWidget *front)
{
    if (!window || window->isVisible())
        return;
    const QWidget *anchor = front && front->isVisible() ? front->window() : nullptr;
    const QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = anchor ? frameMarginsOf(anchor) : QMargins();
    const QSize size = window->size().expandedTo(window->minimumSizeHint()).boundedTo(available.size().shrunkBy(margins));
    const QRect frontFrame = anchor ? anchor->frameGeometry() : available;
    const QPoint origin = centredOrigin(frontFrame, size.grownBy(margins), available);
    window->setGeometry(QRect(origin + QPoint(margins.left(), margins.top()), size));
}

void DSOnScreenKeeper::keepOnScreen(QWidget *window)
{
    if (!window || !isKeptWindow(window))
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QMargins margins = frameMarginsOf(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QSize minimum = window->minimumSize().grownBy(margins);
    const QRect fitted = fittedFrame(frame, screen->availableGeometry(), minimum);
    if (fitted != frame)
        window->setGeometry(fitted.marginsRemoved(margins));
}

bool DSOnScreenKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Resize) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && (type == QEvent::Show || widget->isVisible())) {
            if (type == QEvent::Show)
                keepOnScreen(widget);
            // Once more when the event loop is back: the window system
            // frames a shown window, and reports a shown window's new size,
            // only then.
            QTimer::singleShot(0, widget, [widget] { keepOnScreen(widget); });
        }
    }
    return QObject::eventFilter(watched, event);
}
