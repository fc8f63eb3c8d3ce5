#include "platform/dispatch/DSCommandWait.h"

#include <QtGlobal>

#include <utility>

namespace {

int g_openWaits = 0;

} // namespace

DSCommandWait::DSCommandWait()
{
    ++g_openWaits;
}

DSCommandWait::~DSCommandWait()
{
    Q_ASSERT(g_openWaits > 0);
    --g_openWaits;
}

bool DSCommandWait::active()
{
    return g_openWaits > 0;
}

void DSCommandWait::invokeAfter(QObject *context, std::function<void()> function)
{
    QMetaObject::invokeMethod(
        context,
        [context, function = std::move(function)]() mutable {
            // Qt sends only the events posted before it began, so a call put
            // back waits for the wait's next turn, not in a tight loop.
            if (active())
                invokeAfter(context, std::move(function));
            else
                function();
        },
        Qt::QueuedConnection);
}
