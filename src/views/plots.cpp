#include "views/plots.h"

#include <fmt/format.h>
#include <algorithm>

#include "model/app.h"
#include "model/imported_data.h"
#include "model/load_file.h"
#include "model/traces.h"
#include "platform/fatal.h"
#include "ui/strip.h"
#include "ui/widgets.h"
#include "views/axis_controls.h"

namespace tarmel {

namespace {

constexpr ui::Color kBackgroundColor = ui::rgb(191, 97, 100);
constexpr ui::Color kReferenceColor = ui::rgb(255, 120, 90);
constexpr ui::Color kLiveColor = ui::rgb(144, 238, 144);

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
    fatal("Unexpected index");
}

// The widget set-up both spectrum plots share: the mode's label on the y axis, no navigation.
ui::PlotOptions spectrum_plot_options(const std::string& y_label) {
    ui::PlotOptions options;
    options.y_label = y_label;
    options.min_y_axis_width = 60;
    options.navigation = ui::Navigation::none();
    return options;
}

// The grey cross-hair and its readout while the pointer is over the plot.
std::optional<Crosshair> add_crosshair(ui::PlotUi& plot, unsigned x_decimals, unsigned y_decimals) {
    if (!plot.hovered()) {
        return std::nullopt;
    }
    const auto at = plot.pointer();
    if (!at) {
        return std::nullopt;
    }
    Crosshair c = make_crosshair(*at, plot.bounds(), x_decimals, y_decimals);
    plot.vline("", c.x, kCrosshairColor, kCrosshairWidth);
    plot.hline("", c.y, kCrosshairColor, kCrosshairWidth);
    plot.text(c.label_at, c.label, 13.0f);
    return c;
}

// The unit row centred 40 points below the middle of the plot's lower edge.
void unit_strip(const ui::PlotResponse& response, XAxes& axes, std::string_view disabled_hover,
                bool wavelength_units_enabled) {
    const float cx = (response.min.x + response.max.x) * 0.5f;
    const float cy = response.max.y + 40.0f;
    // The row is wider and taller than the 250-point strip: it is centred on the strip's centre,
    // so that it sits under the middle of the plot and, at the smallest window, still inside the
    // central panel.
    const float half_height = ui::frame_height() * 0.5f;
    ui::Region strip("x_unit_strip", {cx - 125.0f, cy - half_height},
                     {cx + 125.0f, cy + half_height});
    auto centred = ui::Layout::top_down_centered("x_unit_strip_column");
    x_unit_row(axes, disabled_hover, wavelength_units_enabled);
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

PlotContent main_plot(const App& app, ui::PlotUi& plot, const XAxis& x_axis,
                      const YAxisSettings& y_settings, const Spectrum& x_values, bool dark_mode) {
    PlotContent content;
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
        // Keyed by its values, a trace keeps its screen path while they and the axis stay,
        // whatever changed them (a capture, a clear, another mode or unit).
        line.points_key = ui::points_content_key(line.points);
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

    content.crosshair = add_crosshair(plot, x_axis.decimals, y_settings.decimals);
    return content;
}

PlotFrame show_main_plot(const App& app, bool dark_mode) {
    const XAxis& x_axis = app.x_axes.current();
    const YAxisSettings& y_settings = app.y_modes.current();
    const Spectrum x_values = x_axis.values;

    PlotFrame frame;
    frame.response = ui::plot("plot", spectrum_plot_options(y_settings.label), [&](ui::PlotUi& p) {
        frame.content = main_plot(app, p, x_axis, y_settings, x_values, dark_mode);
    });
    return frame;
}

PlotFrame main_plot_area(App& app) {
    PlotFrame frame = show_main_plot(app, app.dark_mode);
    const bool wavelengths = app.connected ? app.has_calibration : true;
    unit_strip(frame.response, app.x_axes, "Missing device x-axis", wavelengths);
    return frame;
}

PlotContent imported_plot(ImportedData& imported, const App& app, bool dark_mode,
                          ui::PlotUi& plot) {
    PlotContent content;
    const XAxisUnit u = imported.x_axes.unit;
    const YMode mode = imported.y_modes.mode;
    const XAxis& plot_axis = imported.plot_x_axes.current();
    const YAxisSettings& y_settings = imported.y_modes.current();

    content.bounds = {plot_axis.range.min, plot_axis.range.max, y_settings.range.min,
                      y_settings.range.max};
    plot.set_bounds(content.bounds);

    imported.lines.update(imported);
    const ImportedLines& lines = imported.lines;

    auto add_line = [&](ui::Line line) {
        plot.line(line);
        content.lines.push_back(std::move(line));
    };
    // The file's lines are read where they lie, and keep their screen path while they do not
    // change: a row may hold millions of values.
    auto file_line = [&](ui::Line line, const ShownLine& values) {
        if (values.y) {
            line.arrays = ui::ArraySeries{values.x, *values.y};
            line.points_key = values.revision;
        }
        add_line(std::move(line));
    };
    auto solid = [&](std::string name, ui::Color color, const ShownLine& values) {
        file_line({.name = std::move(name), .color = color, .width = kSpectrumLineWidth}, values);
    };

    if (app.loaddata_show_live) {
        add_line({.name = "Live",
                  .color = kLiveColor,
                  .width = kSpectrumLineWidth,
                  .points = line_points(shown_values(app, app.latest_spectrum, mode),
                                        app.x_axes[u].values)});
    }
    // The file's Background and Reference are counts in every mode; in the derived modes they lie
    // far outside the shown range, as they do in the file.
    if (imported.has_background) {
        solid("Background", kBackgroundColor, lines.background());
    }
    if (imported.has_reference) {
        solid("Reference", kReferenceColor, lines.reference());
    }

    // Nothing of the file can be converted when its trace mode is unknown.
    if (!y_mode_from_text(imported.file.metadata.TraceMode)) {
        return content;
    }
    for (std::size_t i = 0; i < imported.traces.traces.size(); ++i) {
        const Trace& trace = trace_at(imported.traces, i);
        if (!trace.visible) {
            continue;
        }
        solid(std::string(trace.name), to_ui(trace_draw_color(i, dark_mode)), lines.trace(i));
    }

    const std::size_t selected = imported.traces.current;
    if (imported.show_target_range && lines.shifted_up().y) {
        const ui::Color color = to_ui(trace_draw_color(selected, dark_mode));
        for (const auto& [name, values] : {std::pair{"Shifted Up", &lines.shifted_up()},
                                           std::pair{"Shifted Down", &lines.shifted_down()}}) {
            file_line({.name = name,
                       .color = color,
                       .width = kShiftedLineWidth,
                       .style = ui::LineStyle::Dotted,
                       .dot_spacing = kShiftedDotSpacing},
                      *values);
        }
    }

    content.crosshair = add_crosshair(plot, plot_axis.decimals, y_settings.decimals);
    return content;
}

PlotFrame imported_data_plot(App& app, bool dark_mode) {
    ImportedData& imported = app.imported;
    PlotFrame frame;
    frame.response = ui::plot(
        "Imported_Data_Plot", spectrum_plot_options(imported.y_modes.current().label),
        [&](ui::PlotUi& p) { frame.content = imported_plot(imported, app, dark_mode, p); });
    unit_strip(frame.response, imported.plot_x_axes, "Missing wavelength data",
               imported.has_wavelength);
    // The file's lines follow a unit chosen in the strip from the next frame on.
    imported.x_axes.unit = imported.plot_x_axes.unit;
    return frame;
}

}  // namespace tarmel
