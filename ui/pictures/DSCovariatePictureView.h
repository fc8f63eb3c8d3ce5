#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

#include <QList>
#include <QString>

class DSColumn;
class DSColumnCategory;
class DSColumnSelection;
class DSCovariatePictureOwner;
class DSCovariatePicturePainter;

// The covariate picture: the active table's selected columns described by
// its selected covariates, drawn by the first covariate painter that
// accepts the two selections (time bar chart, bar chart, scatterplot, Q-Q
// plot, survival curve, survival curves by group, cells, paired
// differences by mean and by median), under a title and a subtitle. While
// the table's model-building padlock is open it shows instead the model's
// equation: the outcome, "=" and the covariates joined by "+", where a
// click on a covariate selects it alone.
//
// The owner is the covariate pane: a picture owner that also answers
// DSCovariatePictureOwner (without that, clicks change the selections and
// tell nobody). In the application it renders in the background (its
// drawing and its minimum size compute over every row).
class DSCovariatePictureView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    // The titles over the picture; null strings for none.
    struct Titles
    {
        QString title;
        QString subtitle;
    };

    Q_INVOKABLE explicit DSCovariatePictureView(QWidget *parent = nullptr);

    // The active table's active column and category, and its selections
    // (null without a table).
    DSColumn *effectiveColumn() const;
    std::shared_ptr<DSColumnCategory> effectiveColumnCategory() const;
    DSColumnSelection *columnSelection() const;
    DSColumnSelection *covariateSelection() const;

    // The first painter of the list that accepts the selections, or null.
    DSCovariatePicturePainter *painterForColumns(const DSColumnSelection &columns,
                                                 const DSColumnSelection &covariates);

    // Hands the values the bottom line tested (ascending, with their
    // weights or null) to the Q-Q plot, which shows them from its next
    // drawing on. The caller keeps the arrays.
    void setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count);

    // The usable area of a picture of these bounds: 40 points off the top
    // for the titles and 10 off the bottom; viewBounds() is its inverse.
    static DSRect usableBounds(const DSRect &bounds);
    static DSRect viewBounds(const DSRect &usable);

    // Sets min_size: 100 by 30 here, as the interface file makes it.
    void awakeFromNib() override;
    // The minimum size for the selections (the equation's height while the
    // padlock is open), then the frame again so it applies.
    void calculateMinimumFrame(DSStyle *style) override;
    DSSize min_size() const { return m_minSize; }
    // Keeps the requested x; at least the minimum size and the enclosing
    // view's size, pinned to its top.
    void setFrame(const DSRect &frame) override;

    // The titles for the selections, by the padlock and the selection.
    Titles titles();
    // The column names joined by ", ", then " distribution" without
    // covariates or " by " and the covariate names.
    QString suggestedFileName() const override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;
    QStringList cutTitleLines(DSStyle *style) override;
    // The equation: the outcomes (text columns not treated as categories
    // left out) right-aligned at 30 points left of the middle, "=", and the
    // covariates one a line, each but the last of more than two followed by
    // "+", and "…" under at most two. A covariate that is also an outcome
    // is drawn in the warning style. Keeps the transform that maps a click
    // to the covariate lines.
    void drawEquation(const QList<DSColumn *> &outcomes, const QList<DSColumn *> &covariates, DSStyle *style,
                      const DSRect &bounds, DSGraphicsContext *context);
    DSAffineTransform temp_equation_transform() const { return m_equationTransform; }

    // A click at the point (view coordinates, y up): with the padlock open
    // it selects the covariate whose line is hit; otherwise the painter's
    // category under the point becomes the only selected category. The
    // summary pane refreshes in every case.
    void mouseDownAtPoint(DSPoint point, int clickCount);

protected:
    std::vector<PainterClass> painterClasses() const override;
    // The column and covariate selections.
    void addRenderInputs(std::vector<quint64> &selection, std::vector<quint64> &state) const override;
    // A render lays the picture out as calculateMinimumFrame() does, and
    // tells the pane when it is shown (its option panels read the summaries
    // it made).
    std::optional<DSSize> renderedMinimumSize(DSStyle *style) override;
    DSRect frameForMinimumSize(const DSRect &frame, DSSize minimum, const QSize *enclosing) const override;
    void applyRenderedMinimumSize(DSSize size) override;
    void didFinishRender() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    DSCovariatePictureOwner *covariateOwner() const;
    // The minimum size for the selections, caching the category summaries
    // its painter reads.
    DSSize minimumSizeFor(DSStyle *style);

    DSSize m_minSize;
    DSAffineTransform m_equationTransform;
};
