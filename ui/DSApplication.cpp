#include "ui/DSApplication.h"

#include "model/DSError.h"
#include "model/util/ds_memory.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "ui/window/DSMainWindowTracker.h"
#include "ui/window/DSDocumentContext.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <new>

namespace {

// The message showing, so that failures in a row show one.
QPointer<QMessageBox> &shownMessage()
{
    static QPointer<QMessageBox> shown;
    return shown;
}

QWidget *windowOf(QObject *receiver)
{
    for (QObject *object = receiver; object; object = object->parent())
        if (auto *widget = qobject_cast<QWidget *>(object))
            return widget->window();
    return QApplication::activeWindow();
}

} // namespace

DSApplication::DSApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // While memory is plentiful: a worker the pool failed to start later,
    // short of memory, would end the process with the user's work.
    ds_start_workers();
}

bool DSApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        presentOutOfMemory(receiver, ds_not_enough_memory(QStringLiteral("finish this step")));
        return false;
    }
}

void DSApplication::presentOutOfMemory(QObject *receiver, const QString &message)
{
    qWarning("%s", qPrintable(message));
    if (shownMessage())
        return;
    QWidget *window = windowOf(receiver);
    if (DSDocumentContext *document = DSMainWindowTracker::documentOfWindow(window)) {
        // The document presents it as every other error of its own.
        document->presentError(ds_make_error(1, message));
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("error_alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    shownMessage() = alert;
    alert->open();
}
