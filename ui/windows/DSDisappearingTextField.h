#pragma once

#include <QLabel>

// The welcome window's rating link: a pointing hand over the whole field,
// and a click remembers that the user went to rate the application (the
// user default "did_rate_in_app_store"), so the next welcome window leaves
// the link out.
class DSDisappearingTextField : public QLabel
{
    Q_OBJECT

public:
    explicit DSDisappearingTextField(const QString &text, QWidget *parent = nullptr);

    // Whether the user has clicked a rating link.
    static bool didRate();

protected:
    // Stores "did_rate_in_app_store" = YES first, then the label's own
    // handling (which follows the link).
    void mouseReleaseEvent(QMouseEvent *event) override;
};
