#pragma once
// Reading the numbers a pane shows back as a user reads them: the texts a
// picture draws (recorded, with where each stands; whether one shows
// whole), the numbers in a text,
// whether a text is one number, its value and the half unit of its last
// digit shown, and the numbered axes of a picture.

#include "../../charts/axis_label_reading.h"

#include "charts/DSStyle.h"
#include "platform/graphics/DSRecordingContext.h"
#include "ui/pictures/DSStatDocumentSubview.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <vector>

// The texts a picture draws, with where each stands, in drawing order.
inline std::vector<DSRecordedPrimitive> drawnTextLines(DSStatDocumentSubview *view, DSStyle *style)
{
    DSRecordingContext context;
    view->drawRect(view->bounds(), style, false, &context);
    return context.primitives(DSRecordedPrimitive::Text);
}

// The texts a picture draws, in drawing order.
inline QStringList drawnTexts(DSStatDocumentSubview *view, DSStyle *style)
{
    QStringList texts;
    for (const DSRecordedPrimitive &drawn : drawnTextLines(view, style))
        texts << drawn.text;
    return texts;
}

// Whether the picture draws the text whole (as one line, not cut) inside
// its bounds.
inline bool drawsWhole(DSStatDocumentSubview *view, DSStyle *style, const QString &text)
{
    bool whole = false;
    for (const DSRecordedPrimitive &drawn : drawnTextLines(view, style))
        if (drawn.text == text)
            whole = drawn.bounds.minX() >= view->bounds().minX() && drawn.bounds.maxX() <= view->bounds().maxX();
    return whole;
}

// The numbers a text shows, in order ("(1.226E-10, 3.68E-10)" shows two),
// as a user reads them: grouping commas aside, an exponent after "E".
inline QStringList numbersIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:,\\d{3})*(?:\\.\\d+)?(?:E-?\\d+)?"));
    QStringList found;
    for (auto match = number.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    return found;
}

// A text that is one number and nothing else, as a user reads it on an
// axis: "-5E-11", "0.5", "1,000", "1.2K".
inline bool isNumber(const QString &text)
{
    return readLabel(text).readable;
}

// The value of such a text.
inline double numberValue(const QString &text)
{
    return readLabel(text).value;
}

// Half a unit of the last digit the number's text shows ("2.453E-10":
// 5e-14; "0.007": 5e-4).
inline double halfLastPlace(const QString &number)
{
    return readLabel(number).halfLastPlace;
}

// Half a unit of the last digit a label shows, with a hair for the
// doubles it is compared through.
inline double labelTolerance(const QString &label)
{
    return halfLastPlace(label) * (1 + 1e-9);
}

// The labels of one numbered axis of a picture.
struct Axis
{
    bool vertical = false;
    std::vector<DSRecordedPrimitive> labels;
};

// The numbered axes of a picture: its texts that are numbers, two or more
// on one left edge (the labels beside a vertical axis), else three or more
// on one baseline (the labels along a horizontal one; two could be the
// ends of an interval).
inline std::vector<Axis> axesOf(const std::vector<DSRecordedPrimitive> &texts)
{
    std::map<double, std::vector<DSRecordedPrimitive>> byLeft, byBaseline;
    for (const DSRecordedPrimitive &text : texts)
        if (isNumber(text.text))
            byLeft[text.textOrigin.x].push_back(text);
    std::vector<Axis> axes;
    for (auto &[left, labels] : byLeft) {
        if (labels.size() >= 2)
            axes.push_back({true, labels});
        else
            for (const DSRecordedPrimitive &label : labels)
                byBaseline[label.textOrigin.y].push_back(label);
    }
    for (auto &[baseline, labels] : byBaseline)
        if (labels.size() >= 3)
            axes.push_back({false, labels});
    return axes;
}
