/*
 * Supplies the shapes, colour sources and shadow that the pictures are built from, on a cairo
 * context the caller owns. The path functions only append a sub-path, the gradient and colour
 * setters only choose the source, and fillAndOutline and glossOver paint and use up the path that
 * is current. A caller therefore builds a path first and paints it afterwards. softShadow works
 * apart from that flow: it builds the shape on contexts of its own, blurs the coverage with
 * boxBlur and lays the result on the target in device pixels.
 */
#include "art/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {

// The share t is not clamped: 0 gives a, 1 gives b, and values outside that range run past them.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void setColour(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

void setVerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    // Both ends have x = 0, so the colour changes with y alone; beyond y0 and y1 the end colours
    // continue.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    addStop(p, 0, top);
    addStop(p, 1, bottom);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so this drops only ours.
    cairo_pattern_destroy(p);
}

void setRadialGradient(cairo_t* cr, double cx, double cy, double r, Rgb inner, Rgb outer) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    addStop(p, 0, inner);
    addStop(p, 1, outer);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Limits the radius to half the shorter side so that corners cannot overlap, and raises a
    // negative one to 0. A 32 x 56 box with radius 16 just keeps it and gets half-round ends.
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void circlePath(cairo_t* cr, double cx, double cy, double r) {
    // Without a new sub-path, cairo_arc would add a line from the current point to the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // The stretch applies only while the path is built. cairo_restore brings back the matrix but
    // leaves the path, so a later stroke keeps an even width. Neither radius may be zero, because
    // cairo rejects a matrix it cannot invert.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        // Vertices lie pi / points apart and alternate between the two radii; five points give ten
        // vertices 36 degrees apart. Since y grows downwards, subtracting pi / 2 turns the first
        // one up.
        const double a = rotation - std::numbers::pi / 2 + i * std::numbers::pi / points;
        const double x = cx + r * std::cos(a);
        const double y = cy + r * std::sin(a);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
}

void heartPath(cairo_t* cr, double cx, double cy, double size) {
    const double s = size / 2;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.95);
    cairo_curve_to(cr, cx - s * 0.35, cy + s * 0.6, cx - s * 1.0, cy + s * 0.2, cx - s * 1.0,
                   cy - s * 0.3);
    cairo_curve_to(cr, cx - s * 1.0, cy - s * 0.85, cx - s * 0.35, cy - s * 1.05, cx,
                   cy - s * 0.55);
    cairo_curve_to(cr, cx + s * 0.35, cy - s * 1.05, cx + s * 1.0, cy - s * 0.85, cx + s * 1.0,
                   cy - s * 0.3);
    cairo_curve_to(cr, cx + s * 1.0, cy + s * 0.2, cx + s * 0.35, cy + s * 0.6, cx, cy + s * 0.95);
    cairo_close_path(cr);
}

namespace {

// One box-blur pass over rows (or columns) of an A8 buffer, with a running sum.
void boxBlur(std::vector<double>& v, int w, int h, int radius, bool horizontal) {
    if (radius <= 0) {
        return;
    }
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<double> line(length);
    const double norm = 1.0 / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> double& {
            return horizontal ? v[static_cast<size_t>(l) * w + i]
                              : v[static_cast<size_t>(i) * w + l];
        };
        for (int i = 0; i < length; ++i) {
            // The line is copied because at() overwrites the buffer while the running sum still
            // needs the unblurred values.
            line[i] = at(i);
        }
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length) {
                sum += line[i];
            }
        }
        for (int i = 0; i < length; ++i) {
            at(i) = sum * norm;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) {
                sum -= line[out];
            }
            if (in < length) {
                sum += line[in];
            }
        }
    }
}

} // namespace

void softShadow(cairo_t* cr, const PathFn& shape, double blurPx, double dx, double dy, Rgb colour,
                double alpha) {
    // The target must be an image surface; cairo reports a width of 0 for other kinds, and the
    // function then paints nothing.
    cairo_surface_t* target = cairo_get_target(cr);
    const int targetW = cairo_image_surface_get_width(target);
    const int targetH = cairo_image_surface_get_height(target);
    if (targetW <= 0 || targetH <= 0) {
        return;
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    auto buildPath = [&](cairo_t* c, double originX, double originY) {
        // Points pass through the caller's matrix first and are shifted afterwards, which is what
        // makes dx and dy device pixels. The closing reset to identity lets cairo_fill_extents
        // answer in device pixels too.
        cairo_identity_matrix(c);
        cairo_translate(c, dx - originX, dy - originY);
        cairo_transform(c, &matrix);
        shape(c);
        cairo_identity_matrix(c);
    };

    // Blur only the shape's box plus the blur's reach, not the whole picture.
    const int r = std::max(0, static_cast<int>(std::lround(blurPx / 2)));
    // Extents of a path ignore the surface size, so one pixel is enough for measuring.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* probe = cairo_create(scratch);
    buildPath(probe, 0, 0);
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    cairo_fill_extents(probe, &x0, &y0, &x1, &y1);
    cairo_destroy(probe);
    cairo_surface_destroy(scratch);
    // Three passes of radius r spread the shape by up to 3 * r pixels, plus one spare. A blurPx of
    // 8 gives r = 4 and a reach of 13.
    const int reach = 3 * r + 1;
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - reach);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - reach);
    const int right = std::min(targetW, static_cast<int>(std::ceil(x1)) + reach);
    const int bottom = std::min(targetH, static_cast<int>(std::ceil(y1)) + reach);
    const int w = right - left;
    const int h = bottom - top;
    if (w <= 0 || h <= 0) {
        return;
    }

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    buildPath(m, left, top);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_fill(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);

    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<double> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Mask rows are stride bytes apart, which can be more than w because cairo pads them,
            // while v is packed tightly.
            v[static_cast<size_t>(y) * w + x] = data[y * stride + x];
        }
    }
    // Three box passes approximate a gaussian of about the requested radius.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(v, w, h, r, true);
        boxBlur(v, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            data[y * stride + x] = static_cast<unsigned char>(
                std::clamp(std::lround(v[static_cast<size_t>(y) * w + x]), 0L, 255L));
        }
    }
    // cairo has to be told about pixels written directly, just as the flush above had to come
    // before reading them.
    cairo_surface_mark_dirty(mask);

    cairo_save(cr);
    // The mask is already in device pixels, so the caller's transform must not act on it again.
    cairo_identity_matrix(cr);
    setColour(cr, colour, alpha);
    cairo_mask_surface(cr, mask, left, top);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void fillAndOutline(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1, Rgb line,
                    double width) {
    setVerticalGradient(cr, y0, y1, top, bottom);
    // Keeps the path for the stroke below, which covers the edge of the fill and then clears the
    // path.
    cairo_fill_preserve(cr);
    setColour(cr, line);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void glossOver(cairo_t* cr, double yTop, double yBottom, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, yTop, 0, yBottom);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void fitBox(cairo_t* cr, double w, double h, double boxW, double boxH) {
    const double s = std::min(w / boxW, h / boxH);
    // The translation comes before the scale so that the margins are in the outer units. A 100 x
    // 100 box in 200 x 100 gets s = 1 and moves right by 50.
    cairo_translate(cr, (w - boxW * s) / 2, (h - boxH * s) / 2);
    cairo_scale(cr, s, s);
}

double pixelsPerUnit(cairo_t* cr) {
    double x = 1;
    double y = 0;
    // A distance ignores translation, and the hypot keeps the result right under rotation.
    cairo_user_to_device_distance(cr, &x, &y);
    return std::hypot(x, y);
}

} // namespace art
