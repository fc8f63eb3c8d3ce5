#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DSStyle;

// The hue ring of the column-format inspector: four concentric rings of 24,
// 18, 12 and 6 slices (outside in), each slice painted with the hue at its
// middle, so a click anywhere on a slice picks the hue painted there. The
// rings are drawn with the picture pie painter, each turned so that its
// slice i covers the angles from 30° - (i + 1) × 360°/n to 30° - i × 360°/n,
// clockwise from straight up. The view is 182 points square: the ring
// boundaries then lie at 30, 50 and 70 points from the centre, where the
// click rule below changes rings.
//
// Main thread only.
class DSHuePickerView : public QWidget
{
    Q_OBJECT

public:
    explicit DSHuePickerView(QWidget *parent = nullptr);
    ~DSHuePickerView() override;

    // The hue (in [0, 1)) at (dx, dy), the offset from the centre of the
    // rings with y up: ring k = the integer part of (r - 10) / 20 of n = 6k + 6
    // slices, j = floor((angle - π/6) / 2π × n) (plus n when negative),
    // hue = 1 - (j + 0.5) / n. None beyond the outer ring (k above 3).
    static std::optional<double> hueAtOffset(double dx, double dy);
    // The number of slices of the ring a click r points from the centre
    // picks; 0 beyond the outer ring.
    static int slicesAtRadius(double r);

    // Called with the hue of each accepted click.
    void setHuePicked(std::function<void(double)> picked) { m_picked = std::move(picked); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<DSStyle> m_style;
    std::function<void(double)> m_picked;
};
