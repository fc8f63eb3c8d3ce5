#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QObjectList>

class DSColumn;
class DSPopover;
class QCheckBox;
class QComboBox;
class QLabel;

// The paired-differences popover of the covariate pane: whether the
// picture of several selected numeric columns shows the differences
// between paired columns (show_paired_differences), and what each column
// is compared with (paired_differences_relative_to: 0 the first selected
// column, 1 the last, 2 the one before it).
//
// Main thread only. The covariate pane owns it; it works on the pane's
// document.
class DSPairedDifferencesOptionsViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSPairedDifferencesOptionsViewDelegate();
    ~DSPairedDifferencesOptionsViewDelegate() override;

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentPairedDifferencesOptions"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentPairedDifferencesOptions".
    static void registerNib();

    // The check box and its label; the pop-up, enabled only while the
    // differences show, rebuilt for the selected columns and showing the
    // stored choice (a stored 2 with exactly two columns shows the first).
    void refreshView(QObject *sender) override;
    // Empty for fewer than two columns; else the first column's name (tag
    // 0) and the last's (tag 1), and with more than two a separator (-1)
    // and "Previous" (2).
    void rebuildButtonWithColumns(const QList<DSColumn *> &columns);
    void popoverWillShow() override;
    // The pop-up's and the check box's actions.
    void setRelativeTo(qint64 tag);
    void setShowPairedDifferences(QObject *sender);

    // The popover's widgets, each of the named type.
    struct Outlets {
        DSPopover *popover;
        QCheckBox *showPairedDifferencesButton;
        QLabel *relativeToLabel;
        QComboBox *relativeToButton;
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
    // After a change: this popover and the document's panes redraw.
    void settingDidChange(QObject *sender);

    Outlets m_ui{};
};
