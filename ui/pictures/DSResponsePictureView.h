#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

#include <QPointer>
#include <QString>

#include <memory>

class DSColumnCategory;
class DSExplanatoryVariable;
class DSOutcomeVariable;
class DSPrediction;
class DSPredictionAssumption;
class DSResponsePicturePainter;
class DSUndoManager;

// The response picture of the Predict view: how the active prediction's
// predicted outcome responds to the explanatory variable of its active
// assumption, drawn by the first response painter that accepts the pair
// (category bars, indicator bars, proportions or a value curve). Dragging
// on the picture moves the assumption's value; the whole drag, from the
// press to the release, is one step on the document's undo manager. Main
// thread only.
class DSResponsePictureView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DSResponsePictureView(QWidget *parent = nullptr);
    // Closes a drag's undo group the release never reached.
    ~DSResponsePictureView() override;

    // The active model's active prediction, its active assumption (null
    // when it has no explanatory variable), or null.
    DSPrediction *activePrediction() const;
    DSPredictionAssumption *activeAssumption() const;
    // The first painter of the list that accepts the pair, or null.
    DSResponsePicturePainter *painterForOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *explanatory);
    // The outcome's coefficient set for the category when it has several,
    // else its first (coefficient_offset).
    static qint64 coefficientSetForOutcome(DSOutcomeVariable *outcome,
                                           const std::shared_ptr<DSColumnCategory> &category);
    // The reference date of a time outcome's matrix values; 0 for others.
    static double referenceValueForOutcome(DSOutcomeVariable *outcome);

    // The smallest size the active assumption's painter asks for (zero
    // without one), then the frame again so it applies.
    void calculateMinimumFrame(DSStyle *style) override;
    DSSize min_size() const { return m_minSize; }
    // Keeps the requested x and width; the height is the larger of the
    // minimum and the enclosing view's, pinned to its top.
    void setFrame(const DSRect &frame) override;

    // "predicted <outcome column's name>"; none without a prediction.
    QString suggestedFileName() const override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;
    QStringList cutTitleLines(DSStyle *style) override;

    // A press, and every move of a drag, at the point (view coordinates, y
    // up): the first opens an undo group; a point beside the plot counts at
    // the plot's nearest horizontal edge; the painter sets the assumption
    // from the point's value. Nothing without an active assumption.
    void mouseDownAtPoint(DSPoint point);
    // Closes the drag's undo group.
    void mouseUp();
    bool is_dragging() const { return m_isDragging; }
    DSAffineTransform transform() const { return m_transform; }

protected:
    std::vector<PainterClass> painterClasses() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The title of the active assumption's picture for the style; none
    // without one.
    QString title(DSStyle *style);
    DSUndoManager *undoManager() const;
    void endDrag();

    bool m_isDragging = false;
    DSAffineTransform m_transform{0, 0, 0, 0, 0, 0};
    DSSize m_minSize;
    // The undo manager the open drag's group belongs to.
    QPointer<DSUndoManager> m_dragUndoManager;
};
