#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QObjectList>

class DSPopover;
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

    // The popover's widgets, each of the named type.
    struct Outlets {
        DSPopover *popover;
        // Its buttons' ids are the modes.
        QButtonGroup *showBestFitLineMatrix;
    };
    // The widgets among the objects the interface file's builder made;
    // stops the program when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
    // The popover's widgets, all null until it is built; valid while
    // popover() lives.
    const Outlets &outlets() const { return m_ui; }

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
};
