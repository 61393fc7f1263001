// A 640x480 canvas of palette indices and the few shapes the scene is made of. Every shape is
// filled by testing pixel centres, so edges are crisp and flat areas stay flat.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/picture/picture_stream.h"

struct Point {
    double x, y;
};

struct Canvas {
    Pixels pixels = Pixels(PICTURE_PIXELS, 0);

    uint8_t at(int x, int y) const { return pixels[size_t(y) * PICTURE_WIDTH + x]; }
    void set(int x, int y, uint8_t colour)
    {
        if (x >= 0 && x < PICTURE_WIDTH && y >= 0 && y < PICTURE_HEIGHT) {
            pixels[size_t(y) * PICTURE_WIDTH + x] = colour;
        }
    }
    void rect(int x0, int y0, int x1, int y1, uint8_t colour)  // inclusive corners
    {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                set(x, y, colour);
            }
        }
    }
    // Paints every pixel of the box whose centre `inside` accepts, in the colour `shade` gives.
    template <typename Inside, typename Shade>
    void paint(int x0, int y0, int x1, int y1, Inside inside, Shade shade)
    {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Point p{x + 0.5, y + 0.5};
                if (inside(p)) {
                    set(x, y, shade(x, y));
                }
            }
        }
    }
};

inline double distance_to_segment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Even-odd test against a closed polygon.
inline bool inside_polygon(Point p, const std::vector<Point>& polygon)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}
