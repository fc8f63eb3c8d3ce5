#pragma once
// Readers of what a recording context kept, as a user sees the marks: the
// part of a fill its clip lets show, the fills of one colour, and where a
// curve peaks.
#include "platform/graphics/DSRecordingContext.h"

#include <cmath>
#include <vector>

// The box of the recorded path that its clip lets show, in base space.
inline DSRect ds_visible_box(const DSRecordedPrimitive &drawn)
{
    return ds_rect_intersection(drawn.path.boundingBox(), drawn.state.clipBox);
}

// Whether two colours are the same to 1/255 in every channel.
inline bool ds_same_colour(const ds_rgba_s &a, const ds_rgba_s &b)
{
    const auto near = [](double x, double y) { return std::fabs(x - y) < 1.0 / 255; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue) && near(a.alpha, b.alpha);
}

// The fills of that colour among the primitives, in drawing order.
inline std::vector<DSRecordedPrimitive> ds_fills_of_colour(const std::vector<DSRecordedPrimitive> &primitives,
                                                           const ds_rgba_s &colour)
{
    std::vector<DSRecordedPrimitive> fills;
    for (const DSRecordedPrimitive &drawn : primitives)
        if (drawn.kind == DSRecordedPrimitive::Fill && ds_same_colour(drawn.color, colour))
            fills.push_back(drawn);
    return fills;
}

// The x where the path is highest (base space, y up): the middle of its
// highest points, to a hundredth of a point in y; NaN for an empty path.
inline double ds_peak_x(const DSPath &path)
{
    double top = -INFINITY;
    for (const std::vector<DSPoint> &polygon : path.polygons())
        for (const DSPoint &p : polygon)
            top = std::fmax(top, p.y);
    double least = INFINITY, most = -INFINITY;
    for (const std::vector<DSPoint> &polygon : path.polygons())
        for (const DSPoint &p : polygon)
            if (p.y >= top - 0.01) {
                least = std::fmin(least, p.x);
                most = std::fmax(most, p.x);
            }
    return std::isfinite(least) ? (least + most) / 2 : NAN;
}
