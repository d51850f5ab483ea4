// Band Monitoring against the simulated instrument on a pseudo-terminal: the whole frame (update,
// shortcuts, top bar, page) runs headlessly on a fake clock, live acquisition measures in every
// frame, and the files the run writes are read back with a plain split at the tab and compared
// with the frames the simulator sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../model/device_fixture.h"
#include "captured_log.h"
#include "model/app.h"
#include "plain_file.h"
#include "temp_folder.h"
#include "ui_driver.h"
#include "views/app_update.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using spdlog::level::info;
using testing::CapturedLog;
using testing::expected_spectrum;
using testing::MeasuringInstrument;
using testing::PlainFile;
using testing::read_plain;
using testing::TestServices;
using testing::UiDriver;
namespace fs = std::filesystem;

// The mean of the counts whose wavelength lies in [start, end], rounded to the nearest half as
// the band file writes it.
double written_band_value(const Spectrum& counts, const Spectrum& wavelengths, const Band& band) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (band.start <= wavelengths[i] && wavelengths[i] <= band.end) {
            sum += counts[i];
            ++n;
        }
    }
    return std::round(2 * (sum / n)) * 0.5;
}

class BandRunWithInstrument : public ::testing::Test {
  protected:
    void SetUp() override {
        app.save_options.folder = folder;
        ts.show(&inst.sim);
        ui.run_frames(2);
        ASSERT_TRUE(app.connected);
        ASSERT_TRUE(app.has_calibration);
        ui.press(ui::Key::F2);
        ASSERT_EQ(app.tab, Tab::Second);
    }

    BandMonitoring& bm() { return app.band_monitoring; }
    std::size_t measurements() const {
        const auto lines = inst.sim.transcript();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("*meas:dark"); }));
    }
    // Frames 1010 ms apart until a sample was taken; returns the spectrum it took.
    Spectrum next_sample() {
        const std::size_t before = bm().times.size();
        const auto last = bm().last_sample_at;
        for (int i = 0; i < 5 && bm().last_sample_at == last; ++i) {
            ts.clock->advance(1010ms);
            ui.run_frames(1);
        }
        EXPECT_NE(bm().last_sample_at, last) << "no sample taken";
        EXPECT_GE(bm().times.size(), std::min<std::size_t>(before + 1, bm().max_data));
        // The sample took the spectrum measured in its own frame: the simulator's latest.
        EXPECT_EQ(app.latest_spectrum, expected_spectrum(measurements() - 1));
        return app.latest_spectrum.value_or(Spectrum{});
    }
    std::string saved_record(const fs::path& path) const {
        return "Successfully saved file 'Some(\"" + path.string() + "\")'.";
    }

    MeasuringInstrument inst;
    TestServices ts;
    App app = ts.app();
    CapturedLog log;
    UiDriver ui{[this] { update(app, false, standard_pages()); }, {1280, 2600}};
    testing::TempFolder folder_{"tarmel_band_run"};
    const fs::path folder = folder_.path();
};

TEST_F(BandRunWithInstrument, ThreeSamplesWithAllDataGiveTheBandFileAndTheRawFile) {
    ASSERT_TRUE(ui.click(" + "));
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("Save all data"));
    bm().max_data = 3;

    ui.press(ui::Key::Space, {.ctrl = true});
    ASSERT_TRUE(bm().running);
    ASSERT_TRUE(app.save_options.bm_path && app.save_options.bm_raw_path);
    const fs::path band_path = *app.save_options.bm_path;
    const fs::path raw_path = *app.save_options.bm_raw_path;
    EXPECT_TRUE(band_path.filename().string().starts_with("VESK-BandMonitoring_"));
    EXPECT_TRUE(read_plain(band_path).rows.empty());
    ASSERT_EQ(read_plain(raw_path).rows.size(), 3u) << "the fixed rows";

    std::vector<Spectrum> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(next_sample());
    }
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab",
                        "Band Monitoring maximum number of data reached."),
              1u);
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 1u);
    // A fourth sample goes on in the window but writes nothing.
    next_sample();
    EXPECT_EQ(bm().times.size(), 3u);

    const Spectrum& w = app.x_axes[XAxisUnit::Micrometre].values;
    const PlainFile band = read_plain(band_path);
    ASSERT_EQ(band.header.size(), 9u);
    EXPECT_EQ(band.header[6],
              fmt::format("# Bands: {:.3f}:{:.3f}, {:.3f}:{:.3f}", bm().bands[0]->start,
                          bm().bands[0]->end, bm().bands[1]->start, bm().bands[1]->end));
    EXPECT_EQ(band.header[7], "# Columns: Time [s], MeanBand1, MeanBand2");
    ASSERT_EQ(band.rows.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(band.rows[k],
                  (std::vector<double>{1.0 * static_cast<double>(k + 1),
                                       written_band_value(taken[k], w, *bm().bands[0]),
                                       written_band_value(taken[k], w, *bm().bands[1])}));
    }

    const PlainFile raw = read_plain(raw_path);
    ASSERT_EQ(raw.rows.size(), 6u);
    ASSERT_EQ(raw.rows[0].size(), w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(raw.rows[0][i], std::round(w[i] * 10000) / 10000) << i;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(raw.rows[3 + k], std::vector<double>(taken[k].begin(), taken[k].end())) << k;
    }

    // Stop after the maximum: the files were finished already.
    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_FALSE(bm().running);
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 1u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Finished Band Monitoring."), 1u);
    ui.run_frames(1);
    EXPECT_NE(ui.find("File saved successfully!"), nullptr);
    EXPECT_NE(ui.find("▶ Start"), nullptr);
}

// Typing 40 passes through 4: the run must not act on the half-typed maximum.
TEST_F(BandRunWithInstrument, ANewMaximumTypedDuringARunAppliesWhenTheEditEnds) {
    ASSERT_TRUE(ui.click("▶ Start"));
    const fs::path band_path = *app.save_options.bm_path;
    for (int i = 0; i < 5; ++i) {
        next_sample();
    }
    ASSERT_TRUE(ui.open_number_entry("max_data"));
    ui.type_text("4");
    next_sample();
    ui.type_text("0");
    next_sample();
    EXPECT_EQ(bm().max_data, 50000u);
    EXPECT_EQ(bm().bands[0]->history.size(), 7u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 7u);

    ui.press(ui::Key::Enter);
    EXPECT_EQ(bm().max_data, 40u);
    next_sample();
    ui.run_frames(1);
    EXPECT_EQ(bm().times.size(), 8u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 8u);
    EXPECT_NE(ui.find("8 / 40"), nullptr);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab",
                        "Band Monitoring maximum number of data reached."),
              0u);
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 0u);
    EXPECT_EQ(ui.find("File saved successfully!"), nullptr);
}

TEST_F(BandRunWithInstrument, PauseContinueAndStopFromButtonsAndKeys) {
    ASSERT_TRUE(ui.click("▶ Start"));
    ASSERT_TRUE(bm().running);
    const fs::path band_path = *app.save_options.bm_path;
    EXPECT_FALSE(app.save_options.bm_raw_path && fs::exists(*app.save_options.bm_raw_path));
    next_sample();

    // Space pauses: no samples however long; the button continues at the next frame.
    ui.press(ui::Key::Space);
    ASSERT_TRUE(bm().paused);
    ui.run_frames(1);
    ASSERT_NE(ui.find("▶ Continue"), nullptr);
    for (int i = 0; i < 3; ++i) {
        ts.clock->advance(1010ms);
        ui.run_frames(1);
    }
    EXPECT_EQ(bm().times.size(), 1u);
    ASSERT_TRUE(ui.click("▶ Continue"));
    EXPECT_FALSE(bm().paused);
    EXPECT_EQ(bm().times.size(), 2u) << "a pause longer than the interval: sampled at once";

    // The button pauses, the key continues.
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("⏸ Pause"));
    ASSERT_TRUE(bm().paused);
    ts.clock->advance(1010ms);
    ui.run_frames(1);
    EXPECT_EQ(bm().times.size(), 2u);
    ui.press(ui::Key::Space);
    EXPECT_FALSE(bm().paused);
    EXPECT_EQ(bm().times.size(), 3u);

    // Ctrl+Space stops and finishes the file once, with a row per sample.
    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_FALSE(bm().running);
    EXPECT_TRUE(app.continuous) << "live acquisition goes on";
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 1u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 3u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Paused Band Monitoring."), 2u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Resumed Band Monitoring."), 2u);
    ts.clock->advance(1010ms);
    ui.run_frames(1);
    EXPECT_EQ(bm().times.size(), 3u) << "the last run stays on show";

    // A second run from the button: a new file, stopped by its button.
    ts.clock->advance(1s);  // the automatic name carries the second
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("▶ Start"));
    ASSERT_TRUE(bm().times.empty());
    ASSERT_NE(*app.save_options.bm_path, band_path);
    next_sample();
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("⏹ Stop"));
    EXPECT_FALSE(bm().running);
    EXPECT_EQ(read_plain(*app.save_options.bm_path).rows.size(), 1u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Finished Band Monitoring."), 2u);
}

// A run whose instrument fails or goes away takes no rows, cannot be paused or continued, and can
// be stopped with its button or its key like any other run, without a word to the instrument.
TEST_F(BandRunWithInstrument, StopEndsARunWhoseInstrumentFails) {
    ASSERT_TRUE(ui.click("▶ Start"));
    const fs::path band_path = *app.save_options.bm_path;
    next_sample();
    inst.meas.replace_single({0x15}, 1000);
    ts.clock->advance(1010ms);
    ui.run_frames(2);  // refused, then refused again on a fresh connection
    ASSERT_FALSE(app.connected);
    ASSERT_TRUE(bm().running);

    EXPECT_EQ(ui.enabled("⏹ Stop"), true);
    EXPECT_EQ(ui.hover_text("⏹ Stop"), "Keyboard shortcut: Ctrl+Space");
    EXPECT_EQ(ui.enabled("▶ Continue"), false);
    ui.press(ui::Key::Space);
    EXPECT_TRUE(bm().paused);
    ts.clock->advance(3s);
    ui.run_frames(2);
    EXPECT_EQ(bm().times.size(), 1u);

    inst.sim.clear_transcript();
    ASSERT_TRUE(ui.click("⏹ Stop"));
    EXPECT_FALSE(bm().running);
    ASSERT_TRUE(inst.sim.wait_until_answered(std::chrono::seconds(10)));
    EXPECT_TRUE(inst.sim.transcript().empty());
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 1u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Finished Band Monitoring."), 1u);
    EXPECT_EQ(log.count(info, "Tarmel::band_monitoring_tab", "Resumed Band Monitoring."), 0u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 1u);
}

// The frame that finds a measurement timed out must not sample the spectrum before it: the row
// would date that spectrum to this frame, a read time-out and more after it was measured.
TEST_F(BandRunWithInstrument, NoRowFromASpectrumWhoseNextMeasurementFailed) {
    ASSERT_TRUE(ui.click("▶ Start"));
    const fs::path band_path = *app.save_options.bm_path;
    next_sample();
    // Measured half an interval after the sample: not yet due.
    ts.clock->advance(500ms);
    ui.run_frames(1);
    ASSERT_EQ(bm().times.size(), 1u);
    ASSERT_EQ(app.latest_spectrum, expected_spectrum(measurements() - 1));

    // The interval has passed when the next measurement goes unanswered.
    inst.meas.replace_single({}, 1);
    ts.clock->advance(600ms);
    ui.run_frames(1);
    ASSERT_TRUE(app.run_waits_for_device);
    EXPECT_EQ(bm().times.size(), 1u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 1u);

    // Once the instrument measures again, its new spectra are sampled as before.
    for (int i = 0; i < 3 && app.run_waits_for_device; ++i) {
        ts.clock->advance(kRunReconnectPause);
        ui.run_frames(2);
    }
    ASSERT_FALSE(app.run_waits_for_device);
    next_sample();
    EXPECT_GE(bm().times.size(), 2u);
    EXPECT_EQ(read_plain(band_path).rows.size(), bm().times.size());
}

TEST_F(BandRunWithInstrument, CtrlSpaceEndsARunWhoseInstrumentIsAway) {
    ui.press(ui::Key::Space, {.ctrl = true});
    ASSERT_TRUE(bm().running);
    const fs::path band_path = *app.save_options.bm_path;
    next_sample();
    inst.sim.unplug();
    ts.show(nullptr);
    ui.run_frames(2);
    ASSERT_FALSE(app.connected);
    EXPECT_EQ(ui.enabled("⏹ Stop"), true);

    // Continue with the instrument away would write the spectrum from before the unplug.
    ui.press(ui::Key::Space);
    ts.clock->advance(1010ms);
    ui.press(ui::Key::Space);
    ts.clock->advance(1010ms);
    ui.run_frames(1);
    EXPECT_EQ(bm().times.size(), 1u);

    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_FALSE(bm().running);
    EXPECT_EQ(log.count(info, "Tarmel::save_file", saved_record(band_path)), 1u);
    EXPECT_EQ(read_plain(band_path).rows.size(), 1u);
}

}  // namespace
}  // namespace tarmel
