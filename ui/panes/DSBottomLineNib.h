#pragma once

#include <QObjectList>

class DSPopover;
class DSStatisticalTestView;
class QLabel;
class QToolButton;
class QWidget;

// The bottom line's interface file, "DSStatDocumentBottomLine": the
// sentence in its two styles, the information line and its button, and the
// diagnostics popover with the test's fields and picture.
namespace DSBottomLineNib {
// The widgets the bottom line's controller uses, each of the named type.
struct Outlets {
    // The line under the summary.
    QWidget *theBottomLineView;
    QLabel *theBottomLineFriendlyText;
    QLabel *theBottomLineNeutralText;
    QLabel *theBottomLineInfo;
    QToolButton *theBottomLineInfoButton;
    // The diagnostics popover, a window of its own.
    DSPopover *diagnosticsPopover;
    QLabel *testNameField;
    QLabel *statisticValueField;
    QLabel *criticalValueLabel;
    QLabel *criticalValueField;
    QLabel *isSignificantLabel;
    QLabel *isSignificantField;
    QLabel *pValueField;
    QLabel *conclusionText;
    DSStatisticalTestView *visualizationView;
};

void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
}
