#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

#include <QPointF>
#include <QString>

#include <memory>

class DSColumn;
class DSStatPictureOwner;
class DSStatPicturePainter;
class DSStatisticalTest;

// The summary picture: the distribution of the active table's one active
// column, drawn by the first one-variable painter that accepts it (pie
// chart, histogram, timeline, survival curve, value count), under a title
// that names the filter pane's active condition. A click selects the
// category under the pointer; a drag over a categorical column re-selects
// under the pointer once it has moved 3 points; a double click on a
// category asks the pane for the formatting options. With several columns
// selected (no active column) it draws the pane's bottom-line test, as the
// test picture does.
//
// The owner is the summary pane: a picture owner that also answers
// DSStatPictureOwner (without that, clicks change the selection and tell
// nobody). In the application it renders in the background (its drawing
// computes over every row).
class DSStatPictureView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DSStatPictureView(QWidget *parent = nullptr);

    // The first painter of the list that accepts the column, or null.
    DSStatPicturePainter *painterForColumn(DSColumn *column);
    // The painter's title with " [condition]" added for a non-empty
    // condition; null when the painter has no title.
    static QString titleWithCondition(const QString &title, const QString &condition);

    // "<active column's name> summary"; without an active column the test
    // picture's name of the drawn test; none without either.
    QString suggestedFileName() const override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;

    // The mouse in view coordinates (y up). A press selects the category
    // under the point alone (or none) and refreshes the pane; with a click
    // count of 2 and a category it also asks for the formatting options.
    void mouseDownAtPoint(DSPoint point, int clickCount);
    // A move with the button held by (dx, dy) (y down, as the pointer
    // moves) to the point: follows the pointer over a categorical or
    // indicator column once the drag is 3 points long; other columns ignore
    // it.
    void mouseDraggedToPoint(DSPoint point, double dx, double dy);
    void mouseUp();

    // The press point with the accumulated drag (width: x movement, height:
    // minus the y movement).
    DSRect drag_box() const { return m_dragBox; }
    bool is_dragging() const { return m_isDragging; }

protected:
    std::vector<PainterClass> painterClasses() const override;
    // The column selection, and the bottom line's test it shows without an
    // active column.
    void addRenderInputs(std::vector<quint64> &selection, std::vector<quint64> &state) const override;
    // As the summary pane says (the tutorial's steps 21 and 22).
    bool isDimmedByTutorial() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DSStatPictureOwner *summaryOwner() const;
    // The owner's bottom-line test, or null.
    std::shared_ptr<const DSStatisticalTest> shownTest() const;
    DSPoint viewPoint(const QPointF &widgetPoint) const;

    DSRect m_dragBox;
    bool m_isDragging = false;
    // The last pointer position of a press or move, in widget coordinates.
    QPointF m_lastPointer;
};
