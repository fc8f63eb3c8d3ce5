/*
 * Paints the category's dark, plain and light colours as stacked bands. Each paint asks m_source
 * for the category again, so a changed selection needs only a repaint.
 */
#include "ui/windows/DSHueSwatchView.h"

#include "model/DSColumnCategory.h"

#include <QPainter>

namespace {

QColor colorOf(const ds_rgba_s &c)
{
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

} // namespace

DSHueSwatchView::DSHueSwatchView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(60, 182);
}

void DSHueSwatchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The shared pointer keeps the category alive until the last band is painted.
    const std::shared_ptr<DSColumnCategory> category = m_source ? m_source() : nullptr;
    if (!category)
        return;
    // The tints follow a hue just picked only once the kept ones are gone.
    category->purgeImageAndColors();
    const QRectF inside = QRectF(rect()).adjusted(8, 8, -8, -8);
    // The fixed 60 by 182 size leaves 44 by 166 inside the margin, so each band is about 55.3
    // high; fractional rectangles avoid rounding gaps.
    const double third = inside.height() / 3;
    painter.fillRect(QRectF(inside.left(), inside.top(), inside.width(), third), colorOf(category->darkColor()));
    painter.fillRect(QRectF(inside.left(), inside.top() + third, inside.width(), third), colorOf(category->color()));
    painter.fillRect(QRectF(inside.left(), inside.top() + 2 * third, inside.width(), third),
                     colorOf(category->lightColor()));
}
