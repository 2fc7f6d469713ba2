// An icon as drawing data: closed polygons on a square of 16 units, painted in order. res/
// holds the program's drawings; a screen without icon resources of its own paints them at
// each size the drawing offers. Constant data, any thread.
#pragma once

#include <cstdint>
#include <span>

namespace zem::platform {

struct IconColor {
    std::uint8_t red, green, blue;
};

struct IconPoint {
    double x, y;  // in units of the 16-unit square
};

// A closed polygon, filled, with an outline when outlineWidth is above 0 (never thinner than
// one pixel when drawn).
struct IconShape {
    std::span<const IconPoint> points;
    IconColor fill;
    IconColor outline;
    double outlineWidth;
};

struct IconDrawing {
    std::span<const IconShape> shapes;
    std::span<const int> sizes;  // in pixels
};

}  // namespace zem::platform
