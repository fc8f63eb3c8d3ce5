/*
 * Gives a controller its document and answers the pictures' requests by passing them on to it,
 * with a null, zero or empty answer, or nothing done, when there is none. The requests go through
 * the virtual document() instead of m_document, so a subclass that finds its document elsewhere
 * gets the same behaviour. The static helpers grey and restore controls in two ways: the tree walk
 * keeps text fields readable by making them read-only, while setEnabledForControls() disables them
 * outright.
 */
#include "ui/document/DSStatDocumentViewDelegate.h"

#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/ds_text_colour.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {

// Text views of either kind: read-only state and the text's colour.
bool setTextViewEnabled(QWidget *view, bool enabled)
{
    // False means the view is of neither kind, which tells setViewTreeEnabled() to go on to its
    // children.
    auto *text = qobject_cast<QTextEdit *>(view);
    auto *plain = qobject_cast<QPlainTextEdit *>(view);
    if (!text && !plain)
        return false;
    const bool editable = text ? !text->isReadOnly() : !plain->isReadOnly();
    // A text view that is already editable keeps the colour it has; disabling recolours it each
    // time, even if it was read-only before.
    if (enabled && editable)
        return true;
    if (text)
        text->setReadOnly(!enabled);
    else
        plain->setReadOnly(!enabled);
    DSStatDocumentViewDelegate::setTextColour(
        view, enabled ? ds_text_colour(view, QPalette::Text) : QColor(Qt::lightGray), QPalette::Text);
    return true;
}

void setViewTreeEnabled(QWidget *view, bool enabled)
{
    if (!view)
        return;
    if (auto *field = qobject_cast<QLineEdit *>(view)) {
        // A bezeled (framed) field is an input; a frameless one a label.
        if (field->hasFrame())
            field->setReadOnly(!enabled);
        DSStatDocumentViewDelegate::setTextColour(
            field, enabled ? ds_text_colour(field, QPalette::Text) : QColor(Qt::gray), QPalette::Text);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(view)) {
        DSStatDocumentViewDelegate::setTextColour(label, enabled ? ds_text_colour(label) : QColor(Qt::gray));
        return;
    }
    // Has to come before the walk through the children: an editable combo box or a spin box holds
    // a line edit of its own, which would be treated as a separate field. setEnabled() reaches
    // such inner widgets by itself.
    if (qobject_cast<QAbstractButton *>(view) || view->inherits("QAbstractSlider")
        || view->inherits("QComboBox") || view->inherits("QAbstractSpinBox")) {
        view->setEnabled(enabled);
        return;
    }
    // Stopping here keeps the walk out of the text view's scroll bars. They are sliders to the
    // test above and would be disabled, so a greyed text could no longer be scrolled.
    if (setTextViewEnabled(view, enabled))
        return;
    for (QObject *child : view->children())
        if (child->isWidgetType())
            setViewTreeEnabled(static_cast<QWidget *>(child), enabled);
}

} // namespace

DSStatDocumentViewDelegate::DSStatDocumentViewDelegate() = default;

DSStatDocumentViewDelegate::~DSStatDocumentViewDelegate() = default;

DSDocumentContext *DSStatDocumentViewDelegate::document() const
{
    return m_document;
}

void DSStatDocumentViewDelegate::setDocument(DSDocumentContext *document)
{
    m_document = document;
}

void DSStatDocumentViewDelegate::refreshView(QObject *)
{
}

DSStyle *DSStatDocumentViewDelegate::style()
{
    // setDocument() does not reset the style: one made before a document was set is made with null
    // and stays so.
    if (!m_style)
        m_style = ds_make_default_style(document() ? document()->statDocument() : nullptr);
    return m_style.get();
}

DSTable *DSStatDocumentViewDelegate::pictureActiveTable() const
{
    DSDocumentContext *doc = document();
    return doc ? doc->active_table() : nullptr;
}

void DSStatDocumentViewDelegate::closeFilterPopover()
{
    DSDocumentContext *doc = document();
    if (DSStatDocumentPopoverViewDelegate *popover = doc ? doc->filter_set_delegate() : nullptr)
        popover->closePopover(nullptr);
}

DSRowMaskRef DSStatDocumentViewDelegate::pictureZoomMask()
{
    DSDocumentContext *doc = document();
    return doc ? doc->getZoomMask() : nullptr;
}

QString DSStatDocumentViewDelegate::pictureConditionString() const
{
    const DSDocumentContext *doc = document();
    return doc ? doc->activeConditionString() : QString();
}

void DSStatDocumentViewDelegate::presentPictureError(const DSError &error)
{
    DSDocumentContextPointer doc = document();
    if (!doc)
        return;
    // The error is captured by value because the caller's reference may be gone when the timer
    // fires. With statDocument() as the timer's context, the call is dropped if that object is
    // destroyed first.
    QTimer::singleShot(0, doc->statDocument(), [doc, error] {
        doc->presentError(error);
        doc->beep();
    });
}

bool DSStatDocumentViewDelegate::fitPictureModel(DSRegressionModel *model, DSError *error)
{
    DSDocumentContext *doc = document();
    return doc ? doc->ensureFitted(model, error) : DSPictureOwner::fitPictureModel(model, error);
}

DSRowMaskRef DSStatDocumentViewDelegate::getMask() const
{
    DSDocumentContext *doc = document();
    return doc ? doc->getMask() : nullptr;
}

DSRowMaskRef DSStatDocumentViewDelegate::getMask(QObject *outcome) const
{
    DSDocumentContext *doc = document();
    return doc ? doc->getMask(outcome) : nullptr;
}

qint64 DSStatDocumentViewDelegate::pictureTutorialStep() const
{
    DSDocumentContext *doc = document();
    return doc && doc->host() ? doc->host()->tutorialStepFor(doc->statDocument()) : 0;
}

void DSStatDocumentViewDelegate::teardown()
{
    // Cleared first, so that anything the base teardown sets off finds m_document already null.
    m_document = nullptr;
    DSNibController::teardown();
}

void DSStatDocumentViewDelegate::disableViewAndSubviews(QWidget *view)
{
    setViewTreeEnabled(view, false);
}

void DSStatDocumentViewDelegate::enableViewAndSubviews(QWidget *view)
{
    setViewTreeEnabled(view, true);
}

void DSStatDocumentViewDelegate::setEnabledForControls(bool enabled, const QList<QWidget *> &views)
{
    // The list must hold no null, unlike the tree walk, which accepts one. setColor() without a
    // colour group sets the active, inactive and disabled colours alike, so the grey also shows on
    // a disabled field.
    for (QWidget *view : views) {
        if (qobject_cast<QLineEdit *>(view) || qobject_cast<QLabel *>(view)) {
            view->setEnabled(enabled);
            QPalette palette = view->palette();
            const QPalette::ColorRole role = qobject_cast<QLabel *>(view) ? QPalette::WindowText : QPalette::Text;
            palette.setColor(role, enabled ? ds_text_colour(view, role) : QColor(Qt::gray));
            view->setPalette(palette);
        } else if (qobject_cast<QAbstractButton *>(view) || view->inherits("QAbstractSlider")
                   || view->inherits("QComboBox") || view->inherits("QAbstractSpinBox")) {
            view->setEnabled(enabled);
        } else {
            QList<QWidget *> subviews;
            for (QObject *child : view->children())
                if (child->isWidgetType())
                    subviews.append(static_cast<QWidget *>(child));
            setEnabledForControls(enabled, subviews);
        }
    }
}

void DSStatDocumentViewDelegate::setTextColour(QWidget *view, const QColor &colour, QPalette::ColorRole role)
{
    QPalette palette = view->palette();
    palette.setColor(role, colour);
    view->setPalette(palette);
}
