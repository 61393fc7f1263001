#include "tools/picture/scene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/glyphsheet/sheet_colours.h"
#include "tools/picture/canvas.h"

namespace {

// Palette plan. Colours that stand alone as single pixels sit below 0xC0, where a lone pixel
// costs one byte; the long bands of sky and sun sit above it.
constexpr uint8_t BLACK = 0;
constexpr uint8_t OUTLINE = 1;
constexpr uint8_t SHADOW = 2;
constexpr uint8_t BEVEL_LIGHT = 3;
constexpr uint8_t PANEL = 4;
constexpr uint8_t BEVEL_DARK = 5;
constexpr uint8_t TITLE_INK = 6;
constexpr uint8_t BUTTON = 7;
constexpr uint8_t WHITE = 8;
constexpr uint8_t HILL_FAR = 84, HILL_FAR_RIM = 85, HILL_NEAR = 86, HILL_NEAR_RIM = 87;
constexpr uint8_t HAZE = 88;
constexpr uint8_t FLOOR_FIRST = 90, FLOOR_STEPS = 10;  // 90-99, from the horizon down
constexpr uint8_t STAR = 100;                          // 0x64: lone stars and star pairs
constexpr uint8_t STAR_DIM = 151;
constexpr uint8_t CHROME_FIRST = 101, CHROME_STEPS = 24;  // 101-124, top of the logo down
constexpr uint8_t GRID_FIRST = 125, GRID_STEPS = 16;      // 125-140, far to near
constexpr uint8_t TITLE_FIRST = 141, TITLE_STEPS = 10;    // 141-150, left to right
constexpr uint8_t SIGNATURE = 152;
constexpr uint8_t GLOW_FIRST = 153, GLOW_STEPS = 8;  // 153-160, from the horizon down
constexpr uint8_t PALM = 161, PALM_RIM = 162;
constexpr uint8_t CLOUD_LIT = 163, CLOUD = 164;
constexpr uint8_t SKY_FIRST = 0xC0, SKY_STEPS = 36;  // 192-227, top down
constexpr uint8_t SUN_FIRST = 0xE4, SUN_STEPS = 20;  // 228-247, top down

constexpr int HORIZON = 300;

struct Stop {
    double at;
    Rgb rgb;
};

Rgb blend(const std::vector<Stop>& stops, double t)
{
    if (t <= stops.front().at) {
        return stops.front().rgb;
    }
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            const Rgb a = stops[i - 1].rgb, b = stops[i].rgb;
            return {uint8_t(std::lround(a.r + (b.r - a.r) * u)),
                    uint8_t(std::lround(a.g + (b.g - a.g) * u)),
                    uint8_t(std::lround(a.b + (b.b - a.b) * u))};
        }
    }
    return stops.back().rgb;
}

struct PaletteBuilder {
    Palette8 palette{};
    void set(int index, Rgb c)
    {
        palette[size_t(index) * 3] = c.r;
        palette[size_t(index) * 3 + 1] = c.g;
        palette[size_t(index) * 3 + 2] = c.b;
    }
    void ramp(int first, int steps, const std::vector<Stop>& stops)
    {
        for (int i = 0; i < steps; ++i) {
            set(first + i, blend(stops, steps == 1 ? 0 : double(i) / (steps - 1)));
        }
    }
};

Palette8 make_palette()
{
    PaletteBuilder p;
    p.set(BLACK, {0, 0, 0});
    p.set(OUTLINE, {14, 8, 38});
    p.set(SHADOW, {24, 10, 48});
    p.set(BEVEL_LIGHT, {214, 220, 240});
    p.set(PANEL, {150, 156, 196});
    p.set(BEVEL_DARK, {64, 60, 112});
    p.set(TITLE_INK, {255, 244, 214});
    p.set(BUTTON, {255, 112, 150});
    p.set(WHITE, {255, 255, 255});
    for (int level = 1; level <= SHEET_INK_LEVELS; ++level) {
        p.set(SHEET_INK_FIRST + level - 1, sheet_ink_rgb(level));
    }
    p.set(HILL_FAR, {78, 28, 104});
    p.set(HILL_FAR_RIM, {236, 110, 150});
    p.set(HILL_NEAR, {38, 12, 66});
    p.set(HILL_NEAR_RIM, {190, 70, 150});
    p.set(HAZE, {255, 120, 200});
    p.ramp(FLOOR_FIRST, FLOOR_STEPS, {{0, {70, 18, 96}}, {1, {14, 4, 34}}});
    p.set(STAR, {232, 238, 255});
    p.set(STAR_DIM, {140, 140, 210});
    p.ramp(CHROME_FIRST, CHROME_STEPS,
           {{0, {120, 200, 255}},
            {0.42, {252, 254, 255}},
            {0.5, {40, 30, 110}},
            {0.62, {150, 60, 170}},
            {0.85, {255, 150, 190}},
            {1, {255, 236, 200}}});
    p.ramp(GRID_FIRST, GRID_STEPS, {{0, {90, 70, 170}}, {1, {90, 246, 255}}});
    p.ramp(TITLE_FIRST, TITLE_STEPS, {{0, {40, 24, 120}}, {1, {150, 60, 200}}});
    p.set(SIGNATURE, {90, 246, 255});
    p.ramp(GLOW_FIRST, GLOW_STEPS, {{0, {196, 56, 150}}, {1, {74, 18, 98}}});
    p.set(PALM, {20, 6, 36});
    p.set(PALM_RIM, {120, 40, 110});
    p.set(CLOUD_LIT, {255, 150, 160});
    p.set(CLOUD, {176, 58, 132});
    p.ramp(SKY_FIRST, SKY_STEPS,
           {{0, {10, 6, 36}},
            {0.35, {48, 16, 92}},
            {0.62, {140, 30, 120}},
            {0.82, {236, 70, 110}},
            {1, {255, 170, 90}}});
    p.ramp(SUN_FIRST, SUN_STEPS,
           {{0, {255, 248, 170}}, {0.5, {255, 170, 60}}, {1, {255, 60, 130}}});
    return p.palette;
}

// --- sky, stars and sun ---------------------------------------------------------------------

constexpr Point SUN_CENTRE{200, 292};
constexpr double SUN_RADIUS = 118;

int sky_band(int y)
{
    return std::min(SKY_STEPS - 1, y * SKY_STEPS / HORIZON);
}

void draw_sky(Canvas& c)
{
    c.paint(
        0, 0, PICTURE_WIDTH - 1, HORIZON - 1, [](Point) { return true; },
        [](int x, int y) {
            // Two lighter rings of afterglow around the sun.
            const double d = std::hypot(x + 0.5 - SUN_CENTRE.x, y + 0.5 - SUN_CENTRE.y);
            const int glow = d < SUN_RADIUS + 16 ? 2 : d < SUN_RADIUS + 36 ? 1 : 0;
            return uint8_t(SKY_FIRST + std::min(SKY_STEPS - 1, sky_band(y) + glow));
        });
}

// A fixed scatter: the same stars every build.
struct Lcg {
    uint32_t state;
    int next(int range)
    {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(range));
    }
};

void draw_stars(Canvas& c)
{
    Lcg rng{1994};
    for (int i = 0; i < 170; ++i) {
        const int x = rng.next(PICTURE_WIDTH), y = rng.next(200);
        if (c.at(x, y) >= SKY_FIRST + 12) {
            continue;  // none low in the glow
        }
        c.set(x, y, i % 3 == 0 ? STAR_DIM : STAR);  // one in three fainter
        if (i % 17 == 0) {
            c.set(x + 1, y, STAR);  // a bright pair
        }
    }
    // A few sparkles: a cross of dim arms round a bright centre.
    constexpr Point SPARKLES[] = {{58, 40},   {372, 150}, {602, 30},
                                  {470, 156}, {30, 176},  {560, 132}};
    for (Point s : SPARKLES) {
        const int x = int(s.x), y = int(s.y);
        for (int d = 1; d <= 3; ++d) {
            const uint8_t arm = d == 1 ? STAR : STAR_DIM;
            c.set(x - d, y, arm);
            c.set(x + d, y, arm);
            c.set(x, y - d, arm);
            c.set(x, y + d, arm);
        }
        c.set(x, y, STAR);
    }
}

void draw_sun(Canvas& c)
{
    const int top = int(SUN_CENTRE.y - SUN_RADIUS);
    c.paint(
        int(SUN_CENTRE.x - SUN_RADIUS), top, int(SUN_CENTRE.x + SUN_RADIUS), HORIZON - 1,
        [](Point p) {
            if (std::hypot(p.x - SUN_CENTRE.x, p.y - SUN_CENTRE.y) > SUN_RADIUS) {
                return false;
            }
            // Slits across the lower half, wider as they near the horizon.
            const int y = int(p.y);
            if (y < 222) {
                return true;
            }
            const int k = (y - 222) / 12;
            return (y - 222) % 12 >= 1 + k;
        },
        [](int, int y) {
            return uint8_t(SUN_FIRST +
                           std::min(SUN_STEPS - 1, (y - top) * SUN_STEPS / int(SUN_RADIUS * 1.08)));
        });
}

// Long thin clouds across the sun, lit from below by it.
void draw_clouds(Canvas& c)
{
    struct Streak {
        double x0, x1, y, half_height;
    };
    constexpr Streak STREAKS[] = {{236, 372, 206, 2.5}, {262, 330, 198, 1.5}, {20, 132, 232, 2},
                                  {96, 178, 188, 1.5},  {318, 398, 236, 2},   {150, 252, 160, 1.5}};
    for (const Streak& s : STREAKS) {
        const Point a{s.x0, s.y}, b{s.x1, s.y};
        c.paint(
            int(s.x0 - 4), int(s.y - 4), int(s.x1 + 4), int(s.y + 4),
            [&](Point p) { return distance_to_segment(p, a, b) <= s.half_height; },
            [&](int, int y) { return y + 0.5 > s.y ? CLOUD_LIT : CLOUD; });
    }
}

// --- hills ------------------------------------------------------------------------------------

double ridge(const std::vector<Point>& points, double x)
{
    for (size_t i = 1; i < points.size(); ++i) {
        if (x <= points[i].x) {
            const double u = (x - points[i - 1].x) / (points[i].x - points[i - 1].x);
            return points[i - 1].y + (points[i].y - points[i - 1].y) * u;
        }
    }
    return points.back().y;
}

void draw_hills(Canvas& c, const std::vector<Point>& points, uint8_t body, uint8_t rim)
{
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        const int top = int(std::lround(ridge(points, x + 0.5)));
        for (int y = top; y < HORIZON; ++y) {
            c.set(x, y, y < top + 2 ? rim : body);
        }
    }
}

// --- floor ------------------------------------------------------------------------------------

void draw_floor(Canvas& c)
{
    // Seen from a camera 2.8 units above a grid of unit squares: a row `below` the horizon lies
    // at depth DEPTH_SCALE / below, and line k across runs at x = 320 + k * SPREAD * below.
    constexpr double DEPTH_SCALE = 1200;
    constexpr double SPREAD = 0.3556;  // lines one unit apart are 64 pixels apart at the bottom
    constexpr int GLOW_ROWS = 50;      // nearer the horizon the lines crowd into a glow
    for (int y = HORIZON; y < PICTURE_HEIGHT; ++y) {
        const int below = y - HORIZON;
        const bool glow = below < GLOW_ROWS;
        const uint8_t base =
            glow ? uint8_t(GLOW_FIRST + below * GLOW_STEPS / GLOW_ROWS)
                 : uint8_t(FLOOR_FIRST + (below - GLOW_ROWS) * FLOOR_STEPS /
                                             (PICTURE_HEIGHT - HORIZON - GLOW_ROWS));
        const uint8_t line = uint8_t(GRID_FIRST + below * GRID_STEPS / (PICTURE_HEIGHT - HORIZON));
        if (below < 2) {
            c.rect(0, y, PICTURE_WIDTH - 1, y, HAZE);
            continue;
        }
        // Cross lines at whole depths, as far as they stay three rows apart.
        bool cross = false;
        for (int z = 7; z <= 20; ++z) {
            const int row = int(DEPTH_SCALE / z);
            cross = cross || below == row || (z <= 8 && below == row + 1);
        }
        c.rect(0, y, PICTURE_WIDTH - 1, y, cross ? line : base);
        if (cross || below < 6) {
            continue;
        }
        // Each line covers the columns it crosses within the row, so it stays unbroken.
        const int width = below / 70;
        for (int k = -16; k <= 16; ++k) {
            const double x0 = 320 + k * SPREAD * below, x1 = 320 + k * SPREAD * (below + 1);
            const int from = int(std::floor(std::min(x0, x1))) - width / 2;
            const int to = std::max(int(std::floor(std::max(x0, x1))) - 1, from) + width;
            for (int x = from; x <= to; ++x) {
                c.set(x, y, line);
            }
        }
    }
}

// --- palm ----------------------------------------------------------------------------------

Point bezier(Point a, Point control, Point b, double t)
{
    const double u = 1 - t;
    return {u * u * a.x + 2 * u * t * control.x + t * t * b.x,
            u * u * a.y + 2 * u * t * control.y + t * t * b.y};
}

// A curve drawn with a pen that narrows from `r0` to `r1`.
void draw_curve(Canvas& c, Point a, Point control, Point b, double r0, double r1, uint8_t colour)
{
    constexpr int STEPS = 24;
    for (int i = 0; i < STEPS; ++i) {
        const double t0 = double(i) / STEPS, t1 = double(i + 1) / STEPS;
        const Point p0 = bezier(a, control, b, t0), p1 = bezier(a, control, b, t1);
        const double r = r0 + (r1 - r0) * t0;
        const int x0 = int(std::min(p0.x, p1.x) - r) - 1, x1 = int(std::max(p0.x, p1.x) + r) + 1;
        const int y0 = int(std::min(p0.y, p1.y) - r) - 1, y1 = int(std::max(p0.y, p1.y) + r) + 1;
        c.paint(
            x0, y0, x1, y1, [&](Point p) { return distance_to_segment(p, p0, p1) <= r; },
            [&](int, int) { return colour; });
    }
}

// A frond: a rib with leaflets on both sides that hang down, longest at its middle.
void draw_frond(Canvas& c, Point crown, Point control, Point tip, double length, uint8_t colour)
{
    draw_curve(c, crown, control, tip, 2.5, 1, colour);
    for (double t = 0.12; t < 0.97; t += 0.075) {
        const Point p = bezier(crown, control, tip, t);
        const Point q = bezier(crown, control, tip, t + 0.01);
        const double dx = q.x - p.x, dy = q.y - p.y, n = std::hypot(dx, dy);
        const double leaf = length * (0.35 + 0.65 * std::sin(M_PI * t));
        for (int side = -1; side <= 1; side += 2) {
            // Half along the rib, half across it, pulled down by its weight.
            double lx = dx / n * 0.8 - side * dy / n, ly = dy / n * 0.8 + side * dx / n + 0.9;
            const double m = std::hypot(lx, ly);
            lx /= m;
            ly /= m;
            const Point end{p.x + lx * leaf, p.y + ly * leaf};
            draw_curve(c, p, {(p.x + end.x) / 2, (p.y + end.y) / 2 - 1}, end, 1.6, 0.6, colour);
        }
    }
}

// A palm in front of the sun's left edge: the one dark shape that gives the scene its depth.
void draw_palm(Canvas& c)
{
    constexpr Point BASE{40, 480}, BEND{30, 330}, CROWN{78, 196};
    draw_curve(c, BASE, BEND, CROWN, 10, 5, PALM);
    struct Frond {
        Point control, tip;
        double width;
    };
    constexpr Frond FRONDS[] = {
        {{36, 160}, {-10, 206}, 10}, {{50, 150}, {2, 160}, 9},     {{78, 140}, {54, 130}, 8},
        {{100, 146}, {124, 130}, 9}, {{132, 160}, {172, 204}, 10}, {{126, 184}, {146, 250}, 9},
        {{60, 196}, {22, 254}, 9},   {{92, 196}, {96, 256}, 8},
    };
    for (const Frond& f : FRONDS) {
        draw_frond(c, CROWN, f.control, f.tip, f.width * 1.6, PALM);
    }
    // Rings on the trunk, lighter where the sunset catches its right side.
    for (int i = 1; i < 20; ++i) {
        const Point p = bezier(BASE, BEND, CROWN, i / 20.0);
        c.rect(int(p.x) + 1, int(p.y), int(p.x) + 5, int(p.y), PALM_RIM);
    }
}

// --- logo ---------------------------------------------------------------------------------------

using Stroke = std::vector<Point>;  // a polyline in a unit box, y down

std::vector<Stroke> letter(char ch)
{
    switch (ch) {
        case 'H':
            return {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0.5}, {1, 0.5}}};
        case 'A':
            return {{{0, 1}, {0, 0.3}, {0.3, 0}, {0.7, 0}, {1, 0.3}, {1, 1}},
                    {{0, 0.56}, {1, 0.56}}};
        case 'L':
            return {{{0, 0}, {0, 1}, {0.95, 1}}};
        case 'V':
            return {{{0, 0}, {0, 0.6}, {0.5, 1}, {1, 0.6}, {1, 0}}};
        case 'O':
            return {{{0.3, 0},
                     {0.7, 0},
                     {1, 0.3},
                     {1, 0.7},
                     {0.7, 1},
                     {0.3, 1},
                     {0, 0.7},
                     {0, 0.3},
                     {0.3, 0}}};
        case 'M':
            return {{{0, 1}, {0, 0}, {0.5, 0.45}, {1, 0}, {1, 1}}};
        default:
            return {};
    }
}

void draw_logo(Canvas& c)
{
    constexpr char TEXT[] = "HALVOMA";
    constexpr double LEFT = 58, TOP = 30, WIDTH = 54, HEIGHT = 78, GAP = 22, SLANT = 0.18;
    constexpr double STROKE = 7.5, OUTLINE_WIDTH = 2.5, SHADOW_SHIFT = 6;
    std::vector<std::pair<Point, Point>> segments;
    for (int i = 0; TEXT[i]; ++i) {
        const double left = LEFT + i * (WIDTH + GAP);
        for (const Stroke& s : letter(TEXT[i])) {
            for (size_t j = 1; j < s.size(); ++j) {
                const auto place = [&](Point u) {
                    const double y = TOP + u.y * HEIGHT;
                    return Point{left + u.x * WIDTH + (TOP + HEIGHT - y) * SLANT, y};
                };
                segments.push_back({place(s[j - 1]), place(s[j])});
            }
        }
    }
    const auto near = [&](Point p, double r) {
        for (const auto& s : segments) {
            if (distance_to_segment(p, s.first, s.second) <= r) {
                return true;
            }
        }
        return false;
    };
    const int x0 = 30, x1 = 639, y0 = 10, y1 = 130;
    c.paint(
        x0, y0, x1, y1,
        [&](Point p) {
            return near({p.x - SHADOW_SHIFT, p.y - SHADOW_SHIFT}, STROKE + OUTLINE_WIDTH);
        },
        [](int, int) { return SHADOW; });
    c.paint(
        x0, y0, x1, y1, [&](Point p) { return near(p, STROKE + OUTLINE_WIDTH); },
        [](int, int) { return OUTLINE; });
    c.paint(
        x0, y0, x1, y1, [&](Point p) { return near(p, STROKE); },
        [](int, int y) {
            const double t = (y + 0.5 - (TOP - STROKE)) / (HEIGHT + 2 * STROKE);
            return uint8_t(CHROME_FIRST + std::clamp(int(t * CHROME_STEPS), 0, CHROME_STEPS - 1));
        });
}

// Glints where the chrome catches the light: long arms across, short ones on the diagonals.
void draw_glints(Canvas& c)
{
    constexpr Point GLINTS[] = {{92, 36}, {566, 32}};
    for (Point g : GLINTS) {
        const int x = int(g.x), y = int(g.y);
        for (int d = 1; d <= 6; ++d) {
            const uint8_t arm = d <= 3 ? WHITE : STAR_DIM;
            c.set(x - d, y, arm);
            c.set(x + d, y, arm);
            c.set(x, y - d, arm);
            c.set(x, y + d, arm);
        }
        for (int d = 1; d <= 2; ++d) {
            c.set(x - d, y - d, STAR);
            c.set(x + d, y - d, STAR);
            c.set(x - d, y + d, STAR);
            c.set(x + d, y + d, STAR);
        }
        c.set(x, y, WHITE);
    }
}

// --- the window -------------------------------------------------------------------------------

void draw_text(Canvas& c, const Font& font, const std::string& text, int x, int y, int scale,
               uint8_t colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t code = uint8_t(text[i]);
        for (int row = 0; row < GLYPH_ROWS; ++row) {
            const uint8_t bits = font[code * GLYPH_ROWS + row];
            for (int col = 0; col < 8; ++col) {
                if (bits & (0x80 >> col)) {
                    c.rect(x + int(i) * 8 * scale + col * scale, y + row * scale,
                           x + int(i) * 8 * scale + col * scale + scale - 1,
                           y + row * scale + scale - 1, colour);
                }
            }
        }
    }
}

void draw_window(Canvas& c, const Font& font)
{
    // Frames of five pixels on either side: the window just fits between x 404 and the screen's
    // edge, and the white pane runs three pixels past the box so the text has a margin.
    constexpr int L = 404, T = 183, R = 639, B = 253;
    constexpr int PANE_L = BOX_LEFT - 3, PANE_T = BOX_TOP - 3;
    constexpr int PANE_R = BOX_RIGHT + 3, PANE_B = BOX_BOTTOM + 3;
    constexpr int BAR_T = 187, BAR_B = 202;
    c.rect(L + 8, B + 1, R, B + 6, SHADOW);
    c.rect(L, T, R, B, OUTLINE);
    c.rect(L + 1, T + 1, R - 1, B - 1, BEVEL_LIGHT);
    c.rect(L + 2, T + 2, R - 1, B - 1, BEVEL_DARK);
    c.rect(L + 2, T + 2, R - 2, B - 2, PANEL);
    // Title bar, shaded left to right, with the magazine's name and two buttons.
    c.paint(
        L + 3, BAR_T, R - 3, BAR_B, [](Point) { return true; },
        [](int x, int) {
            return uint8_t(TITLE_FIRST + (x - (L + 3)) * TITLE_STEPS / (R - L - 5));
        });
    draw_text(c, font, "halvoma 12", L + 7, BAR_T, 1, TITLE_INK);
    for (int button = 0; button < 2; ++button) {
        const int bx = R - 25 + button * 11;
        c.rect(bx, BAR_T + 3, bx + 7, BAR_B - 3, OUTLINE);
        c.rect(bx + 1, BAR_T + 4, bx + 6, BAR_B - 4, button == 0 ? BEVEL_LIGHT : BUTTON);
    }
    // The sunken pane: dark edge above and left, light below and right.
    c.rect(PANE_L - 1, PANE_T - 1, PANE_R + 1, PANE_B + 1, BEVEL_LIGHT);
    c.rect(PANE_L - 1, PANE_T - 1, PANE_R, PANE_B, BEVEL_DARK);
    c.rect(PANE_L, PANE_T, PANE_R, PANE_B, BOX_COLOUR);
}

// The group's name on a small dark plate in the corner, in the credits' own hand.
void draw_signature(Canvas& c, const Font& font)
{
    const std::string text = "a drelm production";
    constexpr int X = 470, Y = 452;
    const int right = X + int(text.size()) * 8 + 7;
    c.rect(X - 7, Y - 2, right, Y + 15, SIGNATURE);
    c.rect(X - 6, Y - 1, right - 1, Y + 14, OUTLINE);
    draw_text(c, font, text, X, Y, 1, SIGNATURE);
}

}  // namespace

Picture draw_scene(const Font& text_font)
{
    Canvas c;
    draw_sky(c);
    draw_stars(c);
    draw_sun(c);
    draw_clouds(c);
    // The far range dips where the sun sets; the near one only frames the edges.
    const std::vector<Point> far_ridge = {
        {0, 200},   {50, 224},  {96, 262},  {140, 284}, {200, 291}, {262, 286}, {306, 268},
        {350, 242}, {400, 220}, {456, 234}, {520, 202}, {580, 222}, {640, 208}};
    const std::vector<Point> near_ridge = {{0, 246},   {40, 262},  {88, 286},  {134, 297},
                                           {200, 299}, {276, 297}, {336, 284}, {388, 268},
                                           {440, 280}, {500, 256}, {570, 272}, {640, 250}};
    draw_hills(c, far_ridge, HILL_FAR, HILL_FAR_RIM);
    draw_hills(c, near_ridge, HILL_NEAR, HILL_NEAR_RIM);
    draw_floor(c);
    draw_palm(c);
    draw_logo(c);
    draw_glints(c);
    draw_window(c, text_font);
    draw_signature(c, text_font);
    return {c.pixels, make_palette()};
}
