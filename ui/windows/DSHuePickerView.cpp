#include "ui/windows/DSHuePickerView.h"

#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/util/ds_colors.h"
#include "platform/graphics/DSPainterContext.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double k_pi = std::numbers::pi;
constexpr int k_side = 182;
// The rings from the outside in: their slices and their margin from the
// bounds.
constexpr struct
{
    int slices;
    double margin;
} k_rings[] = {{24, 0}, {18, 20}, {12, 40}, {6, 60}};

} // namespace

DSHuePickerView::DSHuePickerView(QWidget *parent) : QWidget(parent), m_style(ds_make_default_style(nullptr))
{
    setFixedSize(k_side, k_side);
    // The first click on an inactive inspector already picks.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::CrossCursor);
}

DSHuePickerView::~DSHuePickerView() = default;

int DSHuePickerView::slicesAtRadius(double r)
{
    // The integer part, so the centre (negative quotients) is ring 0 too.
    const int k = int(std::trunc((r - 10) / 20));
    return k > 3 ? 0 : 6 * k + 6;
}

std::optional<double> DSHuePickerView::hueAtOffset(double dx, double dy)
{
    const int n = slicesAtRadius(std::hypot(dx, dy));
    if (n == 0)
        return std::nullopt;
    // Clockwise from straight up.
    const double angle = std::atan2(dx, dy);
    int j = int(std::floor((angle - k_pi / 6) / (2 * k_pi) * n));
    if (j < 0)
        j += n;
    return 1 - (j + 0.5) / n;
}

void DSHuePickerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DSPainterContext context(&painter, height());
    const DSRect bounds{{1, 1}, {double(width() - 2), double(height() - 2)}};
    for (const auto &ring : k_rings) {
        std::vector<DSStatPieChartPainter::Slice> slices(size_t(ring.slices));
        for (int i = 0; i < ring.slices; ++i) {
            DSStatPieChartPainter::Slice &slice = slices[size_t(i)];
            slice.value = 1;
            slice.width = 0.5;
            ds_hsl_to_rgb(&slice.color, (i + 0.5) / ring.slices, 0.6, 0.6);
        }
        DSStatPieChartPainter::drawPieChart(slices, ring.slices / 12.0, nullptr, QString(), ring.margin, ring.margin,
                                            m_style.get(), bounds, true, &context);
    }
}

void DSHuePickerView::mousePressEvent(QMouseEvent *event)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF at = event->position();
    // Widget y grows downwards; the rule measures with y up.
    const std::optional<double> hue = hueAtOffset(at.x() - centre.x(), centre.y() - at.y());
    if (hue && m_picked)
        m_picked(*hue);
    event->accept();
}
