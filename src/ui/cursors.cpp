/*
 * Draws the help, progress and busy pointers in memory and installs them through GLFW. Each figure
 * is a distance function, negative inside, that `Canvas::shape` samples at every pixel and turns
 * into smooth edges. `cursor_image` combines the figures into a picture with its hot spot, and
 * `CursorShapes` makes a GLFW cursor from it on first use and keeps it for later frames.
 */
#include "ui/cursors.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "platform/fatal.h"

namespace tarmel::ui {
namespace {

constexpr int kSide = 32;

// Coverage-based drawing on a small RGBA canvas: black shapes with a white outline.
struct Canvas {
    // All bytes zero: the canvas starts fully transparent.
    RgbaImage img{kSide, kSide, std::vector<std::uint8_t>(kSide* kSide * 4, 0)};

    template <class Distance>
    void shape(Distance distance, float outline) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Sampled at the pixel's centre. Coverage falls from 1 to 0 as the distance goes
                // from -0.5 to 0.5. With an outline of 1.2, a pixel at distance 0 gets a full
                // white rim and half a black body, which makes opaque grey 128; at distance 1.2 it
                // is white with alpha 128.
                const float d = distance(x + 0.5f, y + 0.5f);
                std::uint8_t* p = &img.pixels[(y * kSide + x) * 4];
                over(p, 255.0f, std::clamp(0.5f - (d - outline), 0.0f, 1.0f));  // white rim
                over(p, 0.0f, std::clamp(0.5f - d, 0.0f, 1.0f));                // black body
            }
        }
    }

    // Straight-alpha "over" of a grey `value` with coverage `alpha`.
    static void over(std::uint8_t* p, float value, float alpha) {
        // Besides saving work, this keeps `out` above zero for the division below.
        if (alpha <= 0.0f) {
            return;
        }
        const float below = p[3] / 255.0f;
        const float out = alpha + below * (1.0f - alpha);
        // Reading `p[0]` alone is enough, because the three colour channels are always written
        // with the same grey.
        const float v = (value * alpha + p[0] * below * (1.0f - alpha)) / out;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::lround(v));
        p[3] = static_cast<std::uint8_t>(std::lround(out * 255.0f));
    }
};

// Distance to the line from a to b; clamping `t` makes the ends round. The two points must differ,
// or the division is by zero. Callers subtract half the stroke width, so 1.5 gives a stroke 3
// pixels wide.
float segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Signed distance to a triangle (negative inside); corners clockwise on screen.
float triangle(float px, float py, const float (&c)[3][2]) {
    float d = -1e9f;
    for (int i = 0; i < 3; ++i) {
        const float ax = c[i][0], ay = c[i][1], bx = c[(i + 1) % 3][0], by = c[(i + 1) % 3][1];
        const float ex = bx - ax, ey = by - ay;
        // The cross product divided by the edge length is the distance to that edge's line,
        // positive on the outer side. The largest of the three is negative only inside; corners in
        // the other order would flip the signs.
        d = std::max(d, ((px - ax) * ey - (py - ay) * ex) / std::hypot(ex, ey));
    }
    return d;
}

void arrow(Canvas& c) {
    const float tip[3][2] = {{1, 1}, {12, 12}, {1, 17}};
    c.shape(
        [&](float x, float y) {
            // Taking the minimum joins head and shaft into one figure, so the white rim runs
            // around both and does not cut between them.
            return std::min(triangle(x, y, tip), segment(x, y, 5, 12, 9, 20) - 1.5f);
        },
        1.2f);
}

void question_mark(Canvas& c, float ox, float oy) {
    c.shape(
        [&](float x, float y) {
            // An arc over the top, a stem and a dot.
            const float cx = ox + 5, cy = oy + 5, r = 4.0f;
            const float ang = std::atan2(y - cy, x - cx);
            // With y pointing down, angles from 1.6 to 2.8 lie at the lower left. Leaving them out
            // opens the ring there, and its other end meets the stem at the bottom.
            const bool on_arc = ang < 1.6f || ang > 2.8f;
            const float arc = on_arc ? std::abs(std::hypot(x - cx, y - cy) - r) - 1.4f : 1e9f;
            const float stem = segment(x, y, cx, cy + r, cx, cy + r + 3) - 1.4f;
            const float dot = std::hypot(x - cx, y - (oy + 16)) - 1.6f;
            return std::min({arc, stem, dot});
        },
        1.2f);
}

// The triangles meet at the waist, 7 * scale below `oy`; the whole figure measures 10 by 14 units
// times `scale`.
void hourglass(Canvas& c, float ox, float oy, float scale) {
    const float top[3][2] = {{ox, oy}, {ox + 10 * scale, oy}, {ox + 5 * scale, oy + 7 * scale}};
    const float bottom[3][2] = {{ox + 5 * scale, oy + 7 * scale},
                                {ox + 10 * scale, oy + 14 * scale},
                                {ox, oy + 14 * scale}};
    c.shape([&](float x, float y) { return std::min(triangle(x, y, top), triangle(x, y, bottom)); },
            1.2f);
}

GLFWcursor* make(Cursor cursor) {
    CursorImage ci = cursor_image(cursor);
    if (ci.image.pixels.empty()) {
        return nullptr;
    }
    GLFWimage img{ci.image.width, ci.image.height, ci.image.pixels.data()};
    // GLFW copies the pixels during this call, so `ci` may go out of scope afterwards.
    return glfwCreateCursor(&img, ci.hot_x, ci.hot_y);
}

}  // namespace

CursorImage cursor_image(Cursor cursor) {
    Canvas c;
    switch (cursor) {
        case Cursor::Help:
            arrow(c);
            question_mark(c, 16, 10);
            // The hot spot (1, 1) is the corner of the triangle that forms the arrow's tip.
            return {std::move(c.img), 1, 1};
        case Cursor::Progress:
            arrow(c);
            hourglass(c, 17, 14, 1.0f);
            return {std::move(c.img), 1, 1};
        case Cursor::Busy:
            hourglass(c, 8, 4, 1.6f);
            // At scale 1.6 the hourglass spans x 8 to 24 with its waist at y 15.2, so the hot spot
            // (16, 16) sits at its middle.
            return {std::move(c.img), 16, 16};
        case Cursor::Default:
        case Cursor::Hand:
        case Cursor::Text:
        case Cursor::NotAllowed:
            return {};
    }
    fatal("Unexpected index");
}

// Must run while GLFW is still initialised, as glfwDestroyCursor needs the library. Shapes that
// were never shown are still null.
CursorShapes::~CursorShapes() {
    for (GLFWcursor* c : {help_, busy_, progress_}) {
        if (c != nullptr) {
            glfwDestroyCursor(c);
        }
    }
}

void CursorShapes::apply(GLFWwindow* window, Cursor cursor) {
    // Points at the member that caches this shape, so the code below can fill it in place. A null
    // slot means the shape is not drawn here, and the window's pointer is left alone.
    GLFWcursor** slot = cursor == Cursor::Help       ? &help_
                        : cursor == Cursor::Busy     ? &busy_
                        : cursor == Cursor::Progress ? &progress_
                                                     : nullptr;
    if (slot == nullptr || window == nullptr) {
        return;
    }
    if (*slot == nullptr) {
        *slot = make(cursor);
    }
    // If creation failed, the slot is still null: the current pointer stays, and the next call
    // tries again.
    if (*slot != nullptr) {
        glfwSetCursor(window, *slot);
    }
}

}  // namespace tarmel::ui
