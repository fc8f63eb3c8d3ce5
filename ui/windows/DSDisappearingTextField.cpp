/*
 * A clickable label that records a left-button release in the user defaults, where didRate() reads
 * it back under the same key.
 */
#include "ui/windows/DSDisappearingTextField.h"

#include "model/DSUserDefaults.h"

#include <QMouseEvent>

namespace {

const QString k_didRate = QStringLiteral("did_rate_in_app_store");

} // namespace

DSDisappearingTextField::DSDisappearingTextField(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

bool DSDisappearingTextField::didRate()
{
    return DSUserDefaults::standardUserDefaults().boolForKey(k_didRate);
}

void DSDisappearingTextField::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons store nothing but still reach the label's own handling.
    if (event->button() == Qt::LeftButton)
        DSUserDefaults::standardUserDefaults().setBool(true, k_didRate);
    QLabel::mouseReleaseEvent(event);
}
