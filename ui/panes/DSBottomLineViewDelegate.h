#pragma once

#include "model/DSColumnSelection.h"
#include "model/DSRowMask.h"
#include "stats/DSBottomLineReporterOwner.h"
#include "ui/document/DSPopover.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSBottomLineNib.h"
#include "ui/windows/DSEstimationCommandDelegate.h"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class DSAttributedString;
class DSBottomLineReporter;
class DSBottomLineReporterChain;
class DSColumnSelection;

class DSStatisticalTest;
class DSStatisticalTestView;
class DSTable;
class DSCovariateViewDelegate;
class QAbstractButton;
class QWidget;

// The bottom line under the summary: the one-sentence answer of the first
// of the seventeen reporters that takes the selected columns and
// covariates, an information line with the test's short name and p-value,
// and a diagnostics popover with the test's statistic, critical value and
// verdict. It routes nothing itself: the reporter chain decides.
//
// User default "the_bottom_line_style": 0 shows the friendly sentence, 1
// the neutral one, any other value neither.
//
// Main thread only. The summary pane owns it and refreshes it.
class DSBottomLineViewDelegate : public DSStatDocumentViewDelegate,
                                 public DSBottomLineReporterOwner,
                                 public DSEstimationCommandDelegate::BottomLine
{
public:
    DSBottomLineViewDelegate();
    ~DSBottomLineViewDelegate() override;

    QString nibName() const override;

    // Recomputes the sentence, the information line and the picture's test.
    void refreshView(QObject *sender) override;
    // The first reporter that takes the selection, or null; owned here.
    DSBottomLineReporter *reporterForColumns(const DSColumnSelection *columns,
                                             const DSColumnSelection *covariates) override;
    // The test the diagnostics picture shows, or null.
    std::shared_ptr<const DSStatisticalTest> shownTest() const override;
    // Fills the fields: a result with a p-value is kept and fills the
    // popover; every other leaves the popover as it was and hides the
    // information line.
    void updateWithResult(const std::shared_ptr<const DSStatisticalTest> &result, const QString &shortString,
                          const DSAttributedString *fullString, double significance, DSStyle *style);
    // The information button's action: opens or closes the popover at the
    // anchor (the button), else at the bottom line's view.
    void showDiagnostics(QWidget *anchor);
    // The critical-value lines of the popover for the kept result.
    void refreshPopover();
    // Passed on to the covariate pane's Q-Q picture.
    void setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count) override;
    // The covariate pane that shows the Q-Q picture (not owned; the summary
    // pane owns both).
    void setCovariate_delegate(DSCovariateViewDelegate *covariate) { m_covariate = covariate; }

    // The short sentence decorated for the covariates: a result significant
    // at the level, with the active column among the covariates, reads
    // "%@ (obviously)" when its test can be obvious; with other covariates
    // it gets the light bulb. Anything else stays as it is.
    static QString decoratedString(const QString &shortString, const DSStatisticalTest *result,
                                   const DSColumn *active, const DSColumnSelection *covariates, double level);

    // The p-value as the line and its popover state it, in one of two
    // forms: "p < 0.001" below the p-value formatter's precision (a p-value
    // that underflowed to 0 included), else "p = 0.027".
    QString pValueText(double p);

    const std::shared_ptr<const DSStatisticalTest> &result() const { return m_result; }
    const DSBottomLineReporterChain *reporters() const { return m_reporters.get(); }
    QWidget *the_bottom_line_view() const;
    // The line's and the popover's widgets, all null until the file is
    // built; the line's valid while the_bottom_line_view() lives, the
    // popover's while diagnostics_popover() does.
    const DSBottomLineNib::Outlets &outlets() const { return m_ui; }
    DSPopover *diagnostics_popover() const { return m_popover; }
    DSStatisticalTestView *visualization_view() const;

protected:
    void didLoadNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DSTable *active_table() const;
    QString formatted(const char *key, double value);

    // What a test is computed from: the reporter, the two selections (the
    // covariates' only when given), the row mask, the statistics of every
    // selected column and of the weights (DSColumn::statisticsVersion()),
    // the count of the document's store changes seen, and the store's own
    // count of changes. The last moves as a change is made (the picture
    // style the reporters read, a column's distribution), before the store
    // announces it: a refresh right after a change asks for a new test.
    struct TestKey
    {
        const DSBottomLineReporter *reporter;
        QList<QPair<const DSColumn *, QList<qint64>>> columns, covariates;
        bool withCovariates;
        const DSRowMask *mask;
        QList<quint64> versions;
        quint64 epoch;
        quint64 changes;
        bool operator==(const TestKey &other) const = default;
    };
    // A test computed, with the Q-Q points its reporter handed over.
    struct KnownTest
    {
        TestKey key;
        std::shared_ptr<const DSStatisticalTest> result;
        std::vector<double> quantiles;
        bool hasQuantiles;
    };
    // In the application tests are jobs of the statistics queue: the line
    // shows nothing until its test arrives, then refreshes; the last few
    // are kept until the store changes.
    TestKey keyOfTest(const DSBottomLineReporter *reporter, const DSColumnSelection *columns,
                      const DSColumnSelection *covariates, const DSRowMaskRef &mask) const;
    const KnownTest *knownTest(const TestKey &key) const;
    void requestTest(const TestKey &key, DSBottomLineReporter *reporter, const DSColumnSelection *columns,
                     const DSColumnSelection *covariates, const DSRowMaskRef &mask);
    // The active column's summary the category reporters read, as a job.
    void requestSummary(DSColumn *active, const DSRowMaskRef &mask, double level);
    void showPending();
    void followStore();
    // Forgets the tests of the store before a change and asks again for
    // what the line shows (refreshLater()).
    void forgetTests();
    // One refresh of the line after the events in hand, while it shows: a
    // job that forgetting cancelled has no completion to refresh it.
    void refreshLater();

    std::unique_ptr<DSBottomLineReporterChain> m_reporters;
    std::shared_ptr<const DSStatisticalTest> m_result;
    DSBottomLineNib::Outlets m_ui{};
    QPointer<QWidget> m_view;
    QPointer<DSPopover> m_popover;
    DSCovariateViewDelegate *m_covariate = nullptr;
    QList<KnownTest> m_known;
    std::optional<TestKey> m_asked;
    const DSColumn *m_summaryAsked = nullptr;
    quint64 m_epoch = 0;
    bool m_refreshQueued = false;
    QPointer<QObject> m_followedStore;
};
