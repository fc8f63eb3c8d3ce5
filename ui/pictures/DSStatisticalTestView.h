#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

#include <memory>

class DSStatisticalTest;
class DSTable;

// The picture of a test's reference distribution in the bottom line's
// diagnostics: the density of the statistic under the null hypothesis, the
// area beyond the observed statistic shaded as the p-value, and lines at
// the observed statistic and at the critical value of the table's
// confidence level. Without a test it draws the axes of the unit square.
// It keeps the test it is given (shared with the bottom line and the
// estimation-command window).
class DSStatisticalTestView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DSStatisticalTestView(QWidget *parent = nullptr);

    // The test to draw, or null for none; marks the view for redisplay.
    void setTest(std::shared_ptr<const DSStatisticalTest> test);
    const std::shared_ptr<const DSStatisticalTest> &test() const { return m_test; }

    // Takes the other test view's test, then the base's attributes.
    void transferAttributesFromView(const DSStatDocumentSubview *other) override;
    // "<column> <test>" for one selected column of the active table, else
    // "<n> column <test>" (the test's short name).
    QString suggestedFileName() const override;
    // Whether it has a test to draw: without one it is the bare axes.
    bool hasDrawing() override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;

    // Adds the closed outline of the test's density from `minimum` to
    // `maximum` to the context's path, in statistic and density units: 200
    // samples at the middles of 201 steps, closed along the axis.
    // Draws the test's picture into the bounds (origin at 0, 0) with the
    // critical line at the significance (1 - the table's confidence level);
    // without a test, the axes of the unit square. Also the summary
    // picture's drawing when the selection has a test but no one column.
    static void drawTest(const DSStatisticalTest *test, double significance, const DSRect &bounds, DSStyle *style,
                         DSGraphicsContext *context);
    // suggestedFileName() for the test over the table's column selection.
    static QString fileNameForTest(DSTable *table, const DSStatisticalTest *test);

    static void addTestDistribution(const DSStatisticalTest &test, DSGraphicsContext *context, double minimum,
                                    double maximum);

private:
    std::shared_ptr<const DSStatisticalTest> m_test;
};
