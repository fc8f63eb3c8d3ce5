#pragma once

#include "ui/window/DSStatDocumentPopoverViewDelegate.h"

class QButtonGroup;

// The scatterplot popover of the covariate pane: when the scatterplot
// draws its best-fit line (show_best_fit_line_mode: 1 always, 2 when the
// correlation test is significant, any other value never).
//
// Main thread only. The covariate pane owns it; it works on the pane's
// document.
class DSScatterplotOptionsViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSScatterplotOptionsViewDelegate();
    ~DSScatterplotOptionsViewDelegate() override;

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentScatterplotOptions"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentScatterplotOptions".
    static void registerNib();

    // Checks the radio button whose id is the stored mode (none for a mode
    // no button has).
    void refreshView(QObject *sender) override;
    // The radio buttons' action: the checked button's id is stored.
    void setBestFitLineMode(QObject *sender);

    // The radio buttons, their ids the modes.
    QButtonGroup *show_best_fit_line_matrix() const;

protected:
    void didLoadNib() override;
};
