/*
 * Shows the progress of a running task by polling it with a timer while the sheet is up, and asks
 * the task to abort when the sheet ends. setTask may be called before or after the widgets exist,
 * as followTask does nothing without a progress bar.
 */
#include "ui/sheets/DSProgressSheetDelegate.h"

#include "ui/ds_nib_outlets.h"
#include "ui/sheets/DSAsyncTask.h"

#include <QAbstractButton>
#include <QDialog>
#include <QProgressBar>
#include <QTimer>

DSProgressSheetDelegate::Outlets DSProgressSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .progressBar = ds_bind_outlet<QProgressBar>(objects, "progress_bar"),
        .cancelButton = ds_bind_outlet<QAbstractButton>(objects, "cancel_button"),
    };
}

QProgressBar *DSProgressSheetDelegate::progress_bar() const
{
    return m_ui.progressBar;
}

void DSProgressSheetDelegate::setTask(std::shared_ptr<DSAsyncTask> task)
{
    m_task = std::move(task);
    followTask();
}

void DSProgressSheetDelegate::didLoadNib()
{
    // The base finds the sheet the timer belongs to.
    DSStatDocumentSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
    QAbstractButton *cancel = m_ui.cancelButton;
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
    if (sheet()) {
        // The sheet owns the timer, so it is destroyed along with that dialog.
        m_timer = new QTimer(sheet());
        m_timer->setInterval(pollMilliseconds);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] { followTask(); });
    }
}

void DSProgressSheetDelegate::showSheet(QWidget *window)
{
    DSStatDocumentSheetDelegate::showSheet(window);
    // Brings the bar up to date at once instead of after the first interval. The timer starts only
    // if the base really showed the sheet.
    followTask();
    if (m_timer && isShown())
        m_timer->start();
}

void DSProgressSheetDelegate::followTask()
{
    if (!m_ui.progressBar)
        return;
    if (!m_task || m_task->asyncProgressIsIndeterminate()) {
        // An empty range makes QProgressBar show a busy indicator; this also covers having no
        // task.
        m_ui.progressBar->setRange(0, 0);
        return;
    }
    m_ui.progressBar->setRange(0, 1000);
    // The fraction is scaled to thousandths and truncated, so 0.25 gives 250 and 0.9999 gives 999.
    m_ui.progressBar->setValue(int(m_task->asyncProgress() * 1000));
}

void DSProgressSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    if (m_timer)
        m_timer->stop();
    // The member is emptied before the abort is requested, so code reached from that call finds no
    // task here. The request is made however the sheet ended, not just on cancel.
    if (auto run = std::exchange(m_task, nullptr))
        run->setAsyncAbort(true);
    DSStatDocumentSheetDelegate::didEndSheet(sheet, returnCode);
}

void DSProgressSheetDelegate::teardown()
{
    if (m_timer)
        m_timer->stop();
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentSheetDelegate::teardown();
    // A run the sheet was given but never showed (refused behind another
    // sheet) is let go of too; its completion still runs.
    m_task.reset();
}
