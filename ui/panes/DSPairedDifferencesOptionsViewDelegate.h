#pragma once

#include "ui/window/DSStatDocumentPopoverViewDelegate.h"

class DSColumn;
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

    QCheckBox *show_paired_differences_button() const;
    QLabel *relative_to_label() const;
    QComboBox *relative_to_button() const;

protected:
    void didLoadNib() override;

private:
    // After a change: this popover and the document's panes redraw.
    void settingDidChange(QObject *sender);
};
