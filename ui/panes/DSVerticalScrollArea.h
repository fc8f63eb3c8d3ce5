#pragma once

#include <QScrollArea>

class QEvent;
class QWidget;

// A scroll area for a column of controls over a picture, where a low window
// leaves the column too little height: it scrolls up and down only, and asks
// for the width its column needs whole beside a scroll bar (a plain scroll
// area asks only for a scroll bar's width, and the column's controls would
// be cut at its side). The column fills it while it is taller than the
// column's least height. It takes no keyboard focus: the column's controls
// take it. Main thread only.
class DSVerticalScrollArea : public QScrollArea
{
public:
    // Scrolls contents, which it owns from then on.
    explicit DSVerticalScrollArea(QWidget *contents, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
};
