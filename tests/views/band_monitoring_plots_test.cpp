// The Band Monitoring page's live plot and time plot, read from the plot widget's item log while
// the whole page is drawn headlessly.

#include "views/band_monitoring_plots.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "ui/theme.h"
#include "view_fixture.h"
#include "views/app_update.h"
#include "views/page_frame.h"

namespace tarmel {
namespace {

using testing::make_test_app;
using testing::UiDriver;

// Expected colours, written out here instead of read from the plot code, so that a changed palette
// fails these tests. The first three belong to bands 1 to 3 in order. The mean's colour also
// serves, dimmed to 0.6, for the deviation lines and for the shading between them.
constexpr ui::Color kBand1 = ui::rgb(239, 121, 138);
constexpr ui::Color kBand2 = ui::rgb(240, 230, 140);
constexpr ui::Color kBand3 = ui::rgb(156, 39, 176);
constexpr ui::Color kMean = ui::rgb(255, 203, 64);

// A line of the item log had exactly `points` and was drawn through each of them, where the plot
// put them (fewer than its pixel columns: none is left out).
void expect_drawn_through(const ui::PlotRecord& plot, const ui::LoggedLine& logged,
                          const std::vector<ui::PlotPoint>& points) {
    SCOPED_TRACE(logged.line.name);
    // The list must hold at least one point, because front() and back() are read below. A failed
    // ASSERT leaves this helper alone and the calling test goes on.
    ASSERT_EQ(logged.count, points.size());
    EXPECT_EQ(logged.first, points.front());
    EXPECT_EQ(logged.last, points.back());
    // Checked before the loop, which indexes the path with the positions of `points`.
    ASSERT_EQ(logged.path.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ImVec2 at = plot.to_screen(points[i]);
        // Compared exactly, without a tolerance: the drawn corner has to be the very value that
        // to_screen gives for this sample.
        EXPECT_EQ(logged.path[i].x, at.x) << i;
        EXPECT_EQ(logged.path[i].y, at.y) << i;
    }
}

// Draws the standard pages headlessly with one band at the start. A test changes the app's state,
// runs a frame so that the change gets drawn, and then reads the item log by plot id.
class BandPlots : public ::testing::Test {
  protected:
    void SetUp() override {
        app.tab = Tab::Second;
        Spectrum w(kPixelCount);
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Evenly spaced from 1.5 at the first pixel to 5.3 at the last. Dividing by
            // kPixelCount - 1 is what makes the last pixel land on 5.3, the upper bound the live
            // plot is tested for.
            w[i] = 1.5 + 3.8 * static_cast<double>(i) / (kPixelCount - 1);
        }
        app.x_axes = build_x_axes(w, true);
        set_wavelength_limits(bm(), w.front(), w.back(), true);
        ui.run_frames(2);
    }

    BandMonitoring& bm() { return app.band_monitoring; }
    // Dereferences band 1's optional statistics, so it must not be called once a test has reset
    // them.
    BandStats& stats() { return *bm().band1().stats; }
    // A run of `n` samples: band k's value at sample i is 1000 (k + 1) + i.
    void run_of(std::size_t n) {
        // Puts the page in the state of a started run: the time plot is missing after SetUp and
        // present after this helper and one more frame.
        app.band_shows_logo = false;
        bm().times.clear();
        // Band slots can be empty. Those are skipped here and in the filling loop, so a test must
        // add its bands before calling this if they are to have values.
        for (auto& band : bm().bands) {
            if (band) {
                band->history.clear();
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Times start at 1, not 0. With n = 4 they are 1, 2, 3, 4, while band 1 gets 1000 to
            // 1003 and band 2 gets 2000 to 2003.
            bm().times.push_back(1.0 + static_cast<double>(i));
            for (std::size_t k = 0; k < kBandCount; ++k) {
                if (bm().bands[k]) {
                    bm().bands[k]->history.push_back(1000.0 * static_cast<double>(k + 1) +
                                                     static_cast<double>(i));
                }
            }
        }
        // The time plot keeps its paths until it is told of a change. Without this call it could
        // go on drawing the history from before the refill.
        bm().histories_changed();
    }
    const ui::PlotRecord& items(std::string_view id) {
        const ui::ItemRecord* record = ui.find(id);
        EXPECT_NE(record, nullptr) << id;
        // A missing plot fails the expectation above but still yields an empty record, so the test
        // can go on. It is static because the function returns a reference, which must outlive the
        // call.
        static const ui::PlotRecord none;
        return record && record->plot ? *record->plot : none;
    }
    const ui::PlotRecord& live() { return items(kLivePlotId); }
    const ui::PlotRecord& time_plot() { return items(kTimePlotId); }
    std::vector<std::string> rule_names() {
        std::vector<std::string> out;
        for (const ui::Rule& r : time_plot().rules) {
            out.push_back(r.name);
        }
        return out;
    }
    // Returns null when no rule has that name, so callers check the pointer before they read
    // through it when the rule may be missing.
    const ui::Rule* rule(std::string_view name) {
        for (const ui::Rule& r : time_plot().rules) {
            if (r.name == name) {
                return &r;
            }
        }
        return nullptr;
    }

    App app = make_test_app();
    // Declared after `app`, which its frame function draws: members are built in order and
    // destroyed in reverse, so the app exists for as long as the driver does.
    UiDriver ui{[this] { draw_pages(app, standard_pages()); }, {1280, 900}};
};

TEST_F(BandPlots, LivePlotShowsTheSpectrumAndEveryBandOnFixedBounds) {
    // Without a spectrum only the band spans.
    ASSERT_EQ(live().lines.size(), 1u);
    // The line is logged even with no spectrum, as an entry without points.
    EXPECT_EQ(live().lines[0].count, 0u);

    app.latest_spectrum = testing::constant_spectrum(30000);
    add_band(bm(), true);
    add_band(bm(), true);
    ui.run_frames(2);
    const ui::PlotRecord& plot = live();
    ASSERT_EQ(plot.lines.size(), 1u);
    const ui::Line& spectrum = plot.lines[0].line;
    EXPECT_EQ(spectrum.name, "Live");
    EXPECT_EQ(spectrum.color, ui::rgb(164, 29, 33));
    EXPECT_EQ(spectrum.width, 1.5f);
    EXPECT_EQ(plot.lines[0].count, kPixelCount);
    ASSERT_EQ(spectrum.points.size(), kPixelCount);
    // Pixel 2047 is the last one, where the fixture's wavelengths reach 5.3.
    EXPECT_DOUBLE_EQ(spectrum.points[2047].x, 5.3);
    EXPECT_DOUBLE_EQ(spectrum.points[2047].y, 30000);

    ASSERT_EQ(plot.polygons.size(), 3u);
    const ui::Color colors[] = {kBand1, kBand2, kBand3};
    for (std::size_t k = 0; k < 3; ++k) {
        const Band& band = *bm().bands[k];
        const ui::Polygon& span = plot.polygons[k];
        // The corners run from the band's end at the top to its start, down, and back to the end.
        // Each span covers the full count range from 0 to 65536, whatever the spectrum's height.
        EXPECT_EQ(span.corners,
                  (std::vector<ui::PlotPoint>{
                      {band.end, 65536}, {band.start, 65536}, {band.start, 0}, {band.end, 0}}))
            << k;
        EXPECT_EQ(span.stroke, colors[k]);
        EXPECT_EQ(span.stroke_width, 2.0f);
        EXPECT_EQ(span.fill, colors[k].linear_multiply(0.1f));
        // A tenth of an opaque alpha of 255 is about 26, so the spectrum stays visible through the
        // span.
        EXPECT_LT(span.fill.a, 30);
    }

    // The wavelengths and the full count range, whatever the pointer does to it.
    ui::PlotResponse response;
    // Replaces the whole page by the live plot alone, to get at the response it returns. The
    // function holds a reference to the local `response`, so its frames have to run while this
    // test body does.
    ui.set_frame([&] {
        ui::Panel panel = ui::Panel::central();
        response = show_band_live_plot(app);
    });
    ui.run_frames(2);
    const ui::PlotBounds fixed{1.5, 5.3, 0, 65536};
    EXPECT_EQ(response.bounds, fixed);
    EXPECT_EQ(response.max.x - response.min.x, 290);
    EXPECT_EQ(response.max.y - response.min.y, 200);
    const ImVec2 centre{(response.area_min.x + response.area_max.x) / 2,
                        (response.area_min.y + response.area_max.y) / 2};
    // A drag and a scroll with Ctrl held are tried in turn over the middle of the plot area.
    // Neither may move or scale the bounds.
    ui.drag(centre, {centre.x - 100, centre.y + 50});
    ui.move_mouse(centre);
    ui.scroll(2, {.ctrl = true});
    EXPECT_EQ(response.bounds, fixed);
}

// The x bounds follow the instrument's wavelengths. Before an instrument has given any they are
// all zero, a span of no width that cannot be shown, and the sensor's range stands in.
TEST_F(BandPlots, LivePlotBoundsWithoutWavelengthsAreTheSensorsRange) {
    struct Case {
        const char* name;
        Spectrum wavelengths;
        bool sensor_class_100;
        ui::PlotBounds expected;
    };
    // The two all-zero cases differ in the sensor flag alone, which selects 1.98 to 5.3 or 7.5 to
    // 12.5. An empty spectrum takes the same way out as zeros, and real wavelengths win over the
    // sensor's range.
    const Case cases[] = {
        {"no instrument yet", Spectrum(kPixelCount, 0.0), true, {1.98, 5.3, 0, 65536}},
        {"no instrument, other sensor", Spectrum(kPixelCount, 0.0), false, {7.5, 12.5, 0, 65536}},
        {"no values at all", Spectrum{}, true, {1.98, 5.3, 0, 65536}},
        {"an instrument's wavelengths",
         evenly_spaced(2.1, 5.2, kPixelCount),
         true,
         {2.1, 5.2, 0, 65536}},
    };
    ui::PlotResponse response;
    ui.set_frame([&] {
        ui::Panel panel = ui::Panel::central();
        response = show_band_live_plot(app);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame function reads the axes from the app each time it runs, so replacing them here
        // is enough for the next case.
        app.x_axes = build_x_axes(c.wavelengths, c.sensor_class_100);
        ui.run_frames(2);
        EXPECT_EQ(response.bounds, c.expected);
    }
}

TEST_F(BandPlots, TimePlotAppearsOnceMonitoringWasStarted) {
    EXPECT_EQ(ui.find(kTimePlotId), nullptr);
    run_of(3);
    ui.run_frames(1);
    EXPECT_NE(ui.find(kTimePlotId), nullptr);
    EXPECT_NE(ui.find("？"), nullptr);
}

TEST_F(BandPlots, SingleBandShowsItsStatisticsLines) {
    run_of(4);
    // Set by hand after the run, so the rules are tested against known numbers. The mean fits the
    // samples: (1000 + 1001 + 1002 + 1003) / 4 = 1001.5.
    stats().mean = 1001.5;
    stats().max = 1003;
    stats().min = 1000;
    stats().deviation_percent = 5;
    ui.run_frames(1);

    const ui::PlotRecord& plot = time_plot();
    // One line for the band's values and one that carries the shading. The statistics are logged
    // separately, as rules.
    ASSERT_EQ(plot.lines.size(), 2u);
    const ui::LoggedLine& values = plot.lines[0];
    EXPECT_EQ(values.line.name, "Avg Value - Range 1");
    EXPECT_EQ(values.line.color, kBand1);
    EXPECT_EQ(values.line.width, 2.0f);
    expect_drawn_through(plot, values, {{1, 1000}, {2, 1001}, {3, 1002}, {4, 1003}});

    EXPECT_EQ(rule_names(),
              (std::vector<std::string>{"Mean Value", "+5%", "-5%", "Max Value", "Min Value"}));
    // 5 percent of 1001.5 is 50.075, which puts the deviation lines at 1051.575 and 951.425.
    const double reach = 5 * 1001.5 / 100;
    struct Expected {
        const char* name;
        double value;
        ui::Color color;
        float width;
    };
    const Expected expected[] = {
        {"Mean Value", 1001.5, kMean, 1.5f},
        {"+5%", 1001.5 + reach, kMean.linear_multiply(0.6f), 1.0f},
        {"-5%", 1001.5 - reach, kMean.linear_multiply(0.6f), 1.0f},
        {"Max Value", 1003, ui::rgb(4, 189, 152), 1.5f},
        {"Min Value", 1000, ui::rgb(0, 0, 139), 1.5f},
    };
    for (const Expected& e : expected) {
        const ui::Rule* r = rule(e.name);
        ASSERT_NE(r, nullptr) << e.name;
        EXPECT_DOUBLE_EQ(r->value, e.value) << e.name;
        EXPECT_EQ(r->color, e.color) << e.name;
        EXPECT_EQ(r->width, e.width) << e.name;
        EXPECT_FALSE(r->vertical) << e.name;
    }

    // The shaded band between the deviation lines, over the sampled time span.
    const ui::Line& band = plot.lines[1].line;
    EXPECT_TRUE(band.name.empty());
    EXPECT_EQ(band.color, kMean);
    // With no width the line itself has no stroke; it is there for the fill down to the lower
    // deviation line.
    EXPECT_EQ(band.width, 0.0f);
    EXPECT_EQ(band.points, (std::vector<ui::PlotPoint>{{1, 1001.5 + reach}, {4, 1001.5 + reach}}));
    ASSERT_TRUE(band.fill_to.has_value());
    // The fill's base has been through a float. 951.425 has no exact float value, so the expected
    // number needs the same rounding to compare equal.
    EXPECT_EQ(*band.fill_to, static_cast<double>(static_cast<float>(1001.5 - reach)));
}

TEST_F(BandPlots, DeviationLinesFollowTheirSwitchAndTheSamples) {
    struct Case {
        const char* what;
        int percent;
        bool show_deviation, show_max, show_min;
        std::size_t samples;
        std::vector<std::string> rules;
        std::size_t lines;
    };
    // A deviation of 0 percent still gives both lines and the shading. With no samples there is no
    // time span to shade, and the deviation lines go too, while mean, maximum and minimum stay.
    const Case cases[] = {
        {"p = 0: the lines on the mean, a band without height",
         0,
         true,
         true,
         true,
         3,
         {"Mean Value", "+0%", "-0%", "Max Value", "Min Value"},
         2},
        {"deviation off", 1, false, true, true, 3, {"Mean Value", "Max Value", "Min Value"}, 1},
        {"before the first sample",
         1,
         true,
         true,
         true,
         0,
         {"Mean Value", "Max Value", "Min Value"},
         1},
        {"maximum and minimum off",
         100,
         true,
         false,
         false,
         2,
         {"Mean Value", "+100%", "-100%"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Samples, numbers and switches are all set again in each pass, so no case inherits them
        // from the one before.
        run_of(c.samples);
        stats().mean = 2000;
        stats().max = 2100;
        stats().min = 1900;
        stats().deviation_percent = c.percent;
        stats().show_deviation = c.show_deviation;
        stats().show_max = c.show_max;
        stats().show_min = c.show_min;
        ui.run_frames(1);
        EXPECT_EQ(rule_names(), c.rules);
        EXPECT_EQ(time_plot().lines.size(), c.lines);
        // The reach is 0 percent of 2000, so both deviation lines and both edges of the shading
        // must sit on 2000.
        if (c.percent == 0) {
            EXPECT_EQ(rule("+0%")->value, 2000);
            EXPECT_EQ(rule("-0%")->value, 2000);
            const ui::Line& band = time_plot().lines[1].line;
            EXPECT_EQ(*band.fill_to, 2000);
            EXPECT_EQ(band.points[0].y, 2000);
        }
    }
    // No statistics yet: the band line alone.
    bm().bands[0]->stats.reset();
    ui.run_frames(1);
    EXPECT_TRUE(rule_names().empty());
}

TEST_F(BandPlots, SeveralBandsShowTheirLinesOnly) {
    add_band(bm(), true);
    add_band(bm(), true);
    run_of(3);
    // Band 1 is given statistics on purpose: the missing rules below then come from there being
    // several bands, not from a lack of numbers to show.
    stats().mean = 1001;
    stats().max = 1002;
    stats().min = 1000;
    ui.run_frames(2);  // the range rows mark the second band
    const ui::PlotRecord& plot = time_plot();
    EXPECT_TRUE(plot.rules.empty());
    ASSERT_EQ(plot.lines.size(), 3u);
    const ui::Color colors[] = {kBand1, kBand2, kBand3};
    for (std::size_t k = 0; k < 3; ++k) {
        const ui::Line& line = plot.lines[k].line;
        EXPECT_EQ(line.name, "Avg Value - Range " + std::to_string(k + 1));
        EXPECT_EQ(line.color, colors[k]);
        EXPECT_EQ(line.width, 2.0f);
        // Band 2, for example, must pass through 2000, 2001 and 2002 at times 1, 2 and 3.
        const double v = 1000.0 * static_cast<double>(k + 1);
        expect_drawn_through(plot, plot.lines[k], {{1, v}, {2, v + 1}, {3, v + 2}});
    }

    // A band added after the run has no values yet: its line draws nothing.
    remove_band(bm());
    // This frame lets the plot be drawn with two bands before the third returns. The last test in
    // this file covers the same change without a frame in between.
    ui.run_frames(1);
    add_band(bm(), true);
    ui.run_frames(1);
    ASSERT_EQ(time_plot().lines.size(), 3u);
    EXPECT_EQ(time_plot().lines[2].count, 0u);
    EXPECT_TRUE(time_plot().lines[2].path.empty());
    // The older bands keep their three samples, so lines of different lengths share one plot.
    EXPECT_EQ(time_plot().lines[1].count, 3u);
}

TEST_F(BandPlots, PlusAndMinusZoomOnlyWithThePointerOverTheTimePlot) {
    run_of(20);
    ImVec2 area_min, area_max;
    ui::PlotBounds shown;
    // The panels around the plot are drawn too, so that there is something beside it for the
    // pointer to rest on. Each frame copies out the plot's area and bounds for the checks below.
    ui.set_frame([&] {
        top_panel(app);
        icon_bar(app);
        ui::Panel central = ui::Panel::central_without_scrolling();
        const ui::PlotResponse r = band_time_plot(bm());
        area_min = r.area_min, area_max = r.area_max, shown = r.bounds;
    });
    ui.run_frames(2);
    const ImVec2 over{(area_min.x + area_max.x) / 2, (area_min.y + area_max.y) / 2};
    const ImVec2 outside{10, 400};  // over the icon bar

    // `factor` is the old span divided by the new one. 1.1 shrinks a span of 22 to 20, which zooms
    // in; 0.9 widens a span of 18 to 20, which zooms out; 1.0 leaves it alone.
    struct Case {
        ui::Key key;
        bool over;
        double factor;
    };
    const Case cases[] = {
        {ui::Key::Equal, false, 1.0},         {ui::Key::Equal, true, 1.1},
        {ui::Key::KeypadAdd, true, 1.1},      {ui::Key::Minus, true, 0.9},
        {ui::Key::KeypadSubtract, true, 0.9}, {ui::Key::Minus, false, 1.0},
    };
    for (const Case& c : cases) {
        ui.move_mouse(c.over ? over : outside);
        // The pointer's new place has to reach a frame before the key is pressed. The bounds are
        // then read afresh, because zooms add up from case to case and each is measured against
        // the one before.
        ui.run_frames(1);
        const ui::PlotBounds before = shown;
        ui.press(c.key);
        EXPECT_NEAR((before.x_max - before.x_min) / (shown.x_max - shown.x_min), c.factor, 1e-9)
            << ui::key_code(c.key) << (c.over ? " over the plot" : " elsewhere");
        EXPECT_NEAR((before.y_max - before.y_min) / (shown.y_max - shown.y_min), c.factor, 1e-9);
    }
}

// The time plot keeps each band's path between samples. What it draws must still be each band's
// history where the bounds shown put it, in every frame: after a sample, after the automatic
// bounds moved, after zooming and the reset, after a resize, a change of theme and a band's
// removal and return. Between samples a history is not read at all.
TEST_F(BandPlots, TheTimePlotNeverDrawsAStalePath) {
    add_band(bm(), true);
    add_band(bm(), true);
    // Shows the lines of all three bands together; with it off, further down, band 1 is checked
    // alone with its statistics.
    bm().multi_range = true;
    run_of(60);
    ui::PlotResponse response;
    std::vector<ImDrawVert> drawn;
    ui.set_frame([&] {
        top_panel(app);
        icon_bar(app);
        ui::Panel central = ui::Panel::central_without_scrolling();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // An index and not a pointer, since the vertex buffer may be moved as it grows. The
        // vertices added from here on are the plot's own, and they are copied because the list is
        // rebuilt in the next frame.
        const int first = dl->VtxBuffer.Size;
        response = band_time_plot(bm());
        drawn.assign(dl->VtxBuffer.Data + first, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    });
    const ui::Color colors[] = {kBand1, kBand2, kBand3};
    // Band k's path as drawn: its segments are quads around them, two corners at each end.
    auto drawn_path = [&](std::size_t k) {
        std::vector<ImVec2> corners, path;
        for (const ImDrawVert& v : drawn) {
            // Picks out a band's vertices by colour with the alpha masked off, so opacity plays no
            // part in the match.
            if ((v.col & ~IM_COL32_A_MASK) == (colors[k].to_u32() & ~IM_COL32_A_MASK)) {
                corners.push_back(v.pos);
            }
        }
        EXPECT_EQ(corners.size() % 4, 0u);
        // Each group of four corners is one segment: the first pair surrounds its start, the
        // second its end. Eight corners are two segments and give three points: the middles of
        // corners 0 and 1, of 2 and 3, and of 6 and 7.
        for (std::size_t i = 0; i + 3 < corners.size(); i += 4) {
            auto middle = [&](std::size_t a) {
                return ImVec2((corners[a].x + corners[a + 1].x) / 2,
                              (corners[a].y + corners[a + 1].y) / 2);
            };
            if (path.empty()) {
                path.push_back(middle(i));
            }
            path.push_back(middle(i + 2));
        }
        return path;
    };
    // The samples of the first `bands` bands where the bounds shown put them (fewer than the
    // pixel columns: each is a corner of the path), and inside the automatic bounds.
    auto check = [&](const char* what, std::size_t bands = kBandCount, bool automatic = true) {
        SCOPED_TRACE(what);
        const ui::PlotBounds& b = response.bounds;
        const ImVec2 lo = response.area_min, hi = response.area_max;
        for (std::size_t k = 0; k < bands; ++k) {
            const std::vector<ImVec2> path = drawn_path(k);
            const std::deque<double>& values = bm().bands[k]->history;
            const std::size_t n = std::min(values.size(), bm().times.size());
            // A line needs two samples to have a segment, so a history of none or one is expected
            // to leave no path. A failed ASSERT in here ends this check, not the whole test.
            ASSERT_EQ(path.size(), n < 2 ? 0 : n) << "band " << k + 1;
            for (std::size_t i = 0; i < path.size(); ++i) {
                // The automatic bounds must hold each sample strictly inside, not on the edge.
                // Zoomed bounds may cut samples off, so callers turn this part off for them.
                if (automatic) {
                    ASSERT_TRUE(b.x_min < bm().times[i] && bm().times[i] < b.x_max &&
                                b.y_min < values[i] && values[i] < b.y_max)
                        << "band " << k + 1 << ", sample " << i;
                }
                const double x =
                    lo.x + (bm().times[i] - b.x_min) / (b.x_max - b.x_min) * (hi.x - lo.x);
                // Screen y grows downwards, so the share is taken off the bottom edge. A value a
                // quarter of the way up a plot 200 pixels high lies 50 pixels above the bottom.
                const double y = hi.y - (values[i] - b.y_min) / (b.y_max - b.y_min) * (hi.y - lo.y);
                // The tolerance allows for rounding: the path is rebuilt from averaged float
                // corners, while the expected place is computed in double.
                ASSERT_NEAR(path[i].x, x, 0.01) << "band " << k + 1 << ", sample " << i;
                ASSERT_NEAR(path[i].y, y, 0.01) << "band " << k + 1 << ", sample " << i;
            }
        }
    };
    ui.run_frames(2);
    check("a run of 60 samples");

    // One second past the run's last time of 60, with counts of 40000 against at most 3059 in the
    // run, so the new sample calls for much wider bounds.
    sample_bands(bm(), testing::constant_spectrum(40000), app.x_axes[XAxisUnit::Micrometre].values,
                 bm().started_at + std::chrono::seconds(61));
    ui.run_frames(1);
    check("a sample");

    // Behind the model's back, without a new revision: between samples nothing is read again.
    const std::vector<ImVec2> before = drawn_path(0);
    // Sample 30 goes from 1030 to 1530 with no call to histories_changed. An unchanged path in the
    // next frame shows that the kept one was used.
    bm().band1().history[30] += 500;
    ui.run_frames(1);
    const std::vector<ImVec2> kept = drawn_path(0);
    ASSERT_EQ(kept.size(), before.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].x, before[i].x);
        EXPECT_EQ(kept[i].y, before[i].y);
    }
    bm().histories_changed();
    ui.run_frames(1);
    check("the change made known");

    bm().multi_range = false;
    ui.run_frames(1);
    const ui::PlotBounds band_alone = response.bounds;
    stats().mean = 2000;
    // Far above the samples, so the bounds move although no history changed. The kept path must
    // then be placed anew, or it would sit where the old bounds put it.
    stats().max = 90000;
    stats().show_deviation = false;
    ui.run_frames(1);
    EXPECT_GT(response.bounds.y_max, band_alone.y_max);
    check("the automatic bounds moved by the maximum", 1);
    bm().multi_range = true;  // the other bands' lines again, the statistics no longer
    ui.run_frames(1);
    check("the automatic bounds moving and back");

    // The zoom key works only with the pointer over the plot, so it is moved there first.
    ui.move_mouse({(response.area_min.x + response.area_max.x) / 2,
                   (response.area_min.y + response.area_max.y) / 2});
    ui.run_frames(1);
    const ui::PlotBounds automatic = response.bounds;
    ui.press(ui::Key::Equal);
    // Makes sure the key did zoom; otherwise the check after it would merely repeat the one
    // before.
    ASSERT_NE(response.bounds, automatic);
    check("zoomed in", kBandCount, false);
    ui.double_click(kTimePlotId);
    ui.run_frames(1);
    ASSERT_EQ(response.bounds, automatic);
    check("back to the automatic bounds");

    const ImVec2 area = response.area_max;
    // GetIO acts on the current ImGui context, so the driver's own has to be selected before its
    // display size is changed.
    ImGui::SetCurrentContext(ui.context());
    ImGui::GetIO().DisplaySize = {1100, 800};
    ui.run_frames(2);
    // Confirms that the resize reached the plot area, without which the next check would show
    // nothing about moved paths.
    ASSERT_NE(response.area_max.x, area.x);
    check("a smaller window");

    ui::set_theme(ui::Theme::Light);
    app.dark_mode = false;
    ui.run_frames(1);
    // The paths are looked up by the same three colours as before, so this also requires that the
    // bands keep them in the light theme.
    check("the light theme");

    // Between two frames: the same line of the plot, with no values now.
    remove_band(bm());
    // No frame runs between removal and return, so the plot never sees the band missing. It has to
    // notice that the third line's values are gone instead of drawing the path it kept; the final
    // check expects no segments for band 3.
    add_band(bm(), true);
    ui.run_frames(1);
    EXPECT_TRUE(bm().bands[2]->history.empty());
    check("band 3 removed and added again");
}

}  // namespace
}  // namespace tarmel
