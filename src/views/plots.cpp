#include "views/plots.h"

#include <fmt/format.h>
#include <algorithm>

#include "model/app.h"
#include "model/traces.h"
#include "platform/fatal.h"
#include "ui/strip.h"
#include "ui/widgets.h"
#include "views/axis_controls.h"

namespace tarmel {

namespace {

constexpr ui::Color kBackgroundColor = ui::rgb(191, 97, 100);
constexpr ui::Color kReferenceColor = ui::rgb(255, 120, 90);

ui::Color to_ui(Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

std::optional<Spectrum> difference(const std::optional<Spectrum>& a,
                                   const std::optional<Spectrum>& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return combine_elementwise(*a, *b, [](double p, double q) { return p - q; });
}

// A trace's values as the current mode shows them.
std::optional<Spectrum> shown_values(const App& app, const std::optional<Spectrum>& data,
                                     YMode mode) {
    switch (mode) {
        case YMode::Raw:
            return app.subtract_background ? difference(data, app.background) : data;
        case YMode::Transmission:
            return transmission(app, data);
        case YMode::Absorbance:
            return absorbance(app, data);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ui::PlotPoint> line_points(const std::optional<Spectrum>& y, const Spectrum& x) {
    std::vector<ui::PlotPoint> points;
    if (!y) {
        return points;
    }
    const std::size_t n = std::min(y->size(), x.size());
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back({x[i], (*y)[i]});
    }
    return points;
}

Crosshair make_crosshair(ui::PlotPoint pointer, const ui::PlotBounds& bounds, unsigned x_decimals,
                         unsigned y_decimals) {
    Crosshair c;
    c.x = pointer.x;
    c.y = pointer.y;
    c.label = fmt::format("x = {:.{}f}\ny = {:.{}f}", pointer.x, x_decimals, pointer.y, y_decimals);
    c.label_at = {pointer.x + (bounds.x_max - bounds.x_min) / 20.0,
                  pointer.y + (bounds.y_max - bounds.y_min) / 30.0};
    return c;
}

MainPlotContent main_plot(const App& app, ui::PlotUi& plot, const XAxis& x_axis,
                          const YAxisSettings& y_settings, const Spectrum& x_values,
                          bool dark_mode) {
    MainPlotContent content;
    // Set every frame, so the view is always what the axis controls say.
    content.bounds = {x_axis.range.min, x_axis.range.max, y_settings.range.min,
                      y_settings.range.max};
    plot.set_bounds(content.bounds);

    const YMode mode = app.y_modes.mode;
    auto add_line = [&](std::string name, ui::Color color, const std::optional<Spectrum>& y) {
        ui::Line line{.name = std::move(name),
                      .color = color,
                      .width = kSpectrumLineWidth,
                      .points = line_points(y, x_values)};
        plot.line(line);
        content.lines.push_back(std::move(line));
    };

    if (mode == YMode::Raw) {
        if (app.show_background) {
            // Drawn as captured: subtracting it from itself would show nothing useful.
            add_line("Background", kBackgroundColor, app.background);
        }
        if (app.show_reference) {
            add_line("Reference", kReferenceColor,
                     app.subtract_background ? difference(app.reference, app.background)
                                             : app.reference);
        }
    }

    for (std::size_t i = 0; i < app.traces.traces.size(); ++i) {
        const Trace& trace = trace_at(app.traces, i);
        if (!trace.visible) {
            continue;
        }
        add_line(std::string(trace.name), to_ui(trace_draw_color(i, dark_mode)),
                 shown_values(app, trace.data, mode));
    }

    if (plot.hovered()) {
        if (const auto at = plot.pointer()) {
            Crosshair c = make_crosshair(*at, plot.bounds(), x_axis.decimals, y_settings.decimals);
            plot.vline("", c.x, kCrosshairColor, kCrosshairWidth);
            plot.hline("", c.y, kCrosshairColor, kCrosshairWidth);
            plot.text(c.label_at, c.label, 13.0f);
            content.crosshair = std::move(c);
        }
    }
    return content;
}

MainPlotFrame show_main_plot(const App& app, bool dark_mode) {
    const XAxis& x_axis = app.x_axes.current();
    const YAxisSettings& y_settings = app.y_modes.current();
    const Spectrum x_values = x_axis.values;

    ui::PlotOptions options;
    options.y_label = y_settings.label;
    options.min_y_axis_width = 60;
    options.navigation = ui::Navigation::none();

    MainPlotFrame frame;
    frame.response = ui::plot("plot", options, [&](ui::PlotUi& p) {
        frame.content = main_plot(app, p, x_axis, y_settings, x_values, dark_mode);
    });
    return frame;
}

MainPlotFrame main_plot_area(App& app) {
    MainPlotFrame frame = show_main_plot(app, app.dark_mode);
    const float cx = (frame.response.min.x + frame.response.max.x) * 0.5f;
    const float cy = frame.response.max.y + 40.0f;
    // The row is wider and taller than the 250-point strip: it is centred on the strip's centre,
    // so that it sits under the middle of the plot and, at the smallest window, still inside the
    // central panel.
    const float half_height = ImGui::GetFrameHeight() * 0.5f;
    {
        ui::Region strip("x_unit_strip", {cx - 125.0f, cy - half_height},
                         {cx + 125.0f, cy + half_height});
        auto centred = ui::Layout::top_down_centered("x_unit_strip_column");
        const bool wavelengths = app.connected ? app.has_calibration : true;
        x_unit_row(app.x_axes, "Missing device x-axis", wavelengths);
    }
    return frame;
}

}  // namespace tarmel
