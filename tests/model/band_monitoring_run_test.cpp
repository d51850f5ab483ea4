#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_log.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "model/band_monitoring.h"
#include "model/data_text.h"
#include "model/save_file.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using Level = spdlog::level::level_enum;
using testing::ramp;

constexpr const char* kTab = "Tarmel::band_monitoring_tab";
constexpr const char* kSave = "Tarmel::save_file";

class BandRun : public testing::FilesFixture {
  protected:
    void SetUp() override {
        FilesFixture::SetUp();
        app().x_axes = build_x_axes(ramp(1.98, 0.0016187), true);
        set_wavelength_limits(app().band_monitoring, 1.98, 5.29, true);
        app().latest_spectrum = ramp(100.0, 1.0);
    }

    // One frame 50 ms after the previous one, in which live acquisition measured a spectrum
    // unless the instrument is away.
    void frame() {
        services_.clock->advance(50ms);
        frame_time_ += 0.05;
        if (measuring_) {
            app().spectra_measured += 1;
        }
        sample_when_due(app(), frame_time_);
    }
    // Frames until `count` more samples were taken.
    void samples(std::size_t count) {
        for (std::size_t taken = 0; taken < count;) {
            const auto before = app().band_monitoring.last_sample_at;
            frame();
            taken += app().band_monitoring.last_sample_at != before;
            ASSERT_LT(frame_time_, 10000.0) << "no sample taken";
        }
    }
    std::size_t band_rows() {
        return read_lines(*app().save_options.bm_path).size() - 9;  // nine header lines
    }

    double frame_time_ = 100.0;
    bool measuring_ = true;
};

TEST_F(BandRun, StartResetsTheRunAndCreatesItsFile) {
    testing::CapturedLog log;
    auto& bm = app().band_monitoring;
    bm.bands[0]->stats->deviation_percent = 40;
    bm.bands[0]->stats->show_max = false;
    bm.times = {1.0, 2.0};
    bm.bands[0]->history = {5.0, 6.0};
    app().save_options.bm_path = dir_ / "old.csv";

    start_band_monitoring(app(), 1.0);
    EXPECT_TRUE(bm.running);
    EXPECT_FALSE(bm.paused);
    EXPECT_TRUE(app().continuous);
    EXPECT_FALSE(app().band_shows_logo);
    EXPECT_TRUE(bm.times.empty());
    EXPECT_TRUE(bm.bands[0]->history.empty());
    EXPECT_EQ(bm.bands[0]->stats->deviation_percent, 1);
    EXPECT_TRUE(bm.bands[0]->stats->show_max);
    EXPECT_EQ(bm.started_at, services_.clock->monotonic_now());
    ASSERT_TRUE(app().save_options.bm_path.has_value());
    EXPECT_EQ(app().save_options.bm_path->filename(),
              "VESK-BandMonitoring_2026-03-14_10-00-00.csv");
    EXPECT_EQ(band_rows(), 0u);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Started Band Monitoring."));
}

TEST_F(BandRun, FirstSampleComesOneIntervalAfterStart) {
    start_band_monitoring(app(), frame_time_);
    for (int i = 0; i < 19; ++i) {  // up to 0.95 s
        frame();
    }
    EXPECT_TRUE(app().band_monitoring.times.empty());
    frame();
    ASSERT_EQ(app().band_monitoring.times.size(), 1u);
    EXPECT_GE(app().band_monitoring.times.front(), 1.0);
    EXPECT_LT(app().band_monitoring.times.front(), 1.05);
    EXPECT_EQ(band_rows(), 1u);
}

TEST_F(BandRun, MaximumOfThreeWritesThreeRowsAndFinishesOnce) {
    testing::CapturedLog log;
    app().band_monitoring.max_data = 3;
    start_band_monitoring(app(), frame_time_);
    samples(1);
    EXPECT_FALSE(app().band_final_row_pending);
    samples(1);
    EXPECT_TRUE(app().band_final_row_pending);
    EXPECT_EQ(band_rows(), 2u);
    EXPECT_TRUE(std::isinf(app().save_options.bm_saved_at));

    samples(1);
    EXPECT_FALSE(app().band_final_row_pending);
    EXPECT_EQ(band_rows(), 3u);
    EXPECT_EQ(app().save_options.bm_saved_at, frame_time_);
    const std::string saved =
        "Successfully saved file '" + debug_path(app().save_options.bm_path) + "'.";
    EXPECT_EQ(log.count(Level::info, kSave, saved), 1u);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Band Monitoring maximum number of data reached."));

    samples(2);
    EXPECT_EQ(band_rows(), 3u);
    EXPECT_EQ(app().band_monitoring.bands[0]->history.size(), 3u);
    EXPECT_EQ(app().band_monitoring.times.size(), 3u);
    EXPECT_GT(app().band_monitoring.times.front(), 2.5);  // the oldest were dropped

    stop_band_monitoring(app(), frame_time_);
    EXPECT_EQ(log.count(Level::info, kSave, saved), 1u);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Finished Band Monitoring."));
    EXPECT_FALSE(app().band_monitoring.running);
    EXPECT_TRUE(app().continuous);
    EXPECT_EQ(app().band_monitoring.times.size(), 3u);  // kept for the plots
}

TEST_F(BandRun, MaximumOfOneFinishesWithTheFirstSample) {
    testing::CapturedLog log;
    app().band_monitoring.max_data = 1;
    start_band_monitoring(app(), frame_time_);
    samples(1);
    EXPECT_EQ(band_rows(), 1u);
    EXPECT_EQ(app().save_options.bm_saved_at, frame_time_);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Band Monitoring maximum number of data reached."));
    samples(3);
    EXPECT_EQ(band_rows(), 1u);
    EXPECT_EQ(app().band_monitoring.bands[0]->history.size(), 1u);
}

TEST_F(BandRun, LoweredMaximumKeepsTheHistoriesAndWritesNothingUntilRaised) {
    testing::CapturedLog log;
    const std::string reached = "Band Monitoring maximum number of data reached.";
    const auto& bm = app().band_monitoring;
    start_band_monitoring(app(), frame_time_);
    samples(5);
    EXPECT_EQ(band_rows(), 5u);

    // Below the count, and then at it: the window keeps its five samples, sliding on.
    for (const std::uint64_t lowered : {3u, 5u}) {
        SCOPED_TRACE(lowered);
        app().band_monitoring.max_data = lowered;
        samples(2);
        EXPECT_EQ(bm.times.size(), 5u);
        EXPECT_EQ(bm.bands[0]->history.size(), 5u);
        EXPECT_EQ(band_rows(), 5u);
        EXPECT_FALSE(log.contains(Level::info, kTab, reached));
        EXPECT_TRUE(std::isinf(app().save_options.bm_saved_at)) << "nothing finished";
    }
    EXPECT_GT(bm.times.front(), 4.5);  // the oldest were dropped, one per sample

    // Raised above the count: rows resume and a new final row finishes the files at the new
    // maximum.
    app().band_monitoring.max_data = 7;
    samples(1);
    EXPECT_EQ(band_rows(), 6u);
    EXPECT_TRUE(app().band_final_row_pending);
    samples(1);
    EXPECT_EQ(band_rows(), 7u);
    EXPECT_EQ(bm.bands[0]->history.size(), 7u);
    EXPECT_EQ(app().save_options.bm_saved_at, frame_time_);
    samples(2);
    EXPECT_EQ(band_rows(), 7u);
    EXPECT_EQ(log.count(Level::info, kTab, reached), 1u);

    // Lowered and never raised again: Stop finishes the files once.
    log.clear();
    app().band_monitoring.max_data = 50000;
    start_band_monitoring(app(), frame_time_);
    samples(4);
    app().band_monitoring.max_data = 2;
    samples(3);
    EXPECT_EQ(band_rows(), 4u);
    EXPECT_EQ(bm.bands[0]->history.size(), 4u);
    EXPECT_FALSE(log.contains(Level::info, kTab, reached));
    stop_band_monitoring(app(), 80.0);
    EXPECT_EQ(app().save_options.bm_saved_at, 80.0);
    EXPECT_EQ(
        log.count(Level::info, kSave,
                  "Successfully saved file '" + debug_path(app().save_options.bm_path) + "'."),
        1u);
}

TEST_F(BandRun, MaximumLoweredToOneAboveTheCountEndsWithTheNextSample) {
    testing::CapturedLog log;
    start_band_monitoring(app(), frame_time_);
    samples(4);
    app().band_monitoring.max_data = 5;
    samples(1);
    EXPECT_EQ(band_rows(), 5u);
    EXPECT_EQ(app().save_options.bm_saved_at, frame_time_);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Band Monitoring maximum number of data reached."));
    samples(2);
    EXPECT_EQ(band_rows(), 5u);
    EXPECT_EQ(app().band_monitoring.bands[0]->history.size(), 5u);
}

TEST_F(BandRun, TheEndOfARunReportsEveryLostRowInsteadOfASuccess) {
    testing::CapturedLog log;
    const SaveOptions& o = app().save_options;
    auto saved = [&] {
        return log.count(Level::info, kSave,
                         "Successfully saved file '" + debug_path(o.bm_path) + "'.");
    };
    auto lost = [&](const char* rows) {
        return log.contains(
            Level::warn, kSave,
            std::string("Lost ") + rows + " rows of file '\"" + o.bm_path->string() + "\"'.");
    };
    start_band_monitoring(app(), frame_time_);
    samples(2);
    stop_band_monitoring(app(), 55.0);
    EXPECT_EQ(o.bm_saved_at, 55.0);
    EXPECT_FALSE(o.bm_failed);
    EXPECT_EQ(saved(), 1u);

    // A row lost to a full disk: the rows after it do not make the run a success.
    start_band_monitoring(app(), frame_time_);
    {
        testing::FileSizeLimit full(std::filesystem::file_size(*o.bm_path) + 5);
        samples(1);
    }
    EXPECT_TRUE(o.bm_failed);
    samples(1);
    EXPECT_TRUE(o.bm_failed);
    EXPECT_EQ(band_rows(), 1u);
    log.clear();
    stop_band_monitoring(app(), 99.0);
    EXPECT_EQ(o.bm_saved_at, 99.0);
    EXPECT_TRUE(o.bm_failed);
    EXPECT_EQ(saved(), 0u);
    EXPECT_TRUE(lost("1 of 2"));
    EXPECT_TRUE(log.contains(Level::info, kTab, "Finished Band Monitoring."));

    // The last row lost on reaching the maximum: reported there, and Stop adds nothing.
    app().band_monitoring.max_data = 2;
    start_band_monitoring(app(), frame_time_);
    samples(1);
    std::filesystem::remove(*o.bm_path);
    log.clear();
    samples(1);
    EXPECT_TRUE(o.bm_failed);
    EXPECT_EQ(o.bm_saved_at, frame_time_);
    EXPECT_TRUE(lost("1 of 2"));
    EXPECT_EQ(saved(), 0u);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Band Monitoring maximum number of data reached."));
    log.clear();
    stop_band_monitoring(app(), 120.0);
    EXPECT_NE(o.bm_saved_at, 120.0);
    EXPECT_FALSE(lost("1 of 2"));
}

TEST_F(BandRun, StopAfterAChangedMaximumFinishesExactlyOnce) {
    testing::CapturedLog log;
    auto saved = [&] {
        return log.count(
            Level::info, kSave,
            "Successfully saved file '" + debug_path(app().save_options.bm_path) + "'.");
    };
    // Lowered to the current count before the next sample: no final row was written yet.
    start_band_monitoring(app(), frame_time_);
    samples(3);
    app().band_monitoring.max_data = 3;
    stop_band_monitoring(app(), 60.0);
    EXPECT_EQ(saved(), 1u);
    EXPECT_EQ(app().save_options.bm_saved_at, 60.0);

    // Raised after the final row: the files were finished already.
    log.clear();
    app().band_monitoring.max_data = 2;
    start_band_monitoring(app(), frame_time_);
    samples(2);
    EXPECT_EQ(saved(), 1u);
    app().band_monitoring.max_data = 10;
    stop_band_monitoring(app(), 70.0);
    EXPECT_EQ(saved(), 1u);
    EXPECT_NE(app().save_options.bm_saved_at, 70.0);
}

TEST_F(BandRun, PauseStopsSamplingAndContinueCatchesUpInTheNextFrame) {
    testing::CapturedLog log;
    start_band_monitoring(app(), frame_time_);
    samples(1);
    toggle_band_pause(app());
    EXPECT_TRUE(app().band_monitoring.paused);
    EXPECT_TRUE(log.contains(Level::info, kTab, "Paused Band Monitoring."));
    for (int i = 0; i < 100; ++i) {
        frame();
    }
    EXPECT_EQ(app().band_monitoring.times.size(), 1u);
    toggle_band_pause(app());
    EXPECT_TRUE(log.contains(Level::info, kTab, "Resumed Band Monitoring."));
    frame();
    ASSERT_EQ(app().band_monitoring.times.size(), 2u);
    EXPECT_GT(app().band_monitoring.times.back(), 5.0);  // the pause leaves a gap

    // Without live acquisition there is no sampling and no pausing.
    app().continuous = false;
    toggle_band_pause(app());
    EXPECT_FALSE(app().band_monitoring.paused);
    for (int i = 0; i < 40; ++i) {
        frame();
    }
    EXPECT_EQ(app().band_monitoring.times.size(), 2u);
}

// A row is a measurement of the run: never one from before its Start, none while the instrument
// is away (the last spectrum again), none at all before anything was measured.
TEST_F(BandRun, RowsComeOnlyFromSpectraMeasuredDuringTheRun) {
    app().save_options.bm_save_raw = true;
    add_band(app().band_monitoring, true);
    auto& bm = app().band_monitoring;

    // Nothing measured yet, and then only the spectrum measured before Start.
    measuring_ = false;
    app().latest_spectrum.reset();
    start_band_monitoring(app(), frame_time_);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    app().latest_spectrum = ramp(100.0, 1.0);
    app().spectra_measured += 1;
    start_band_monitoring(app(), frame_time_);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    EXPECT_TRUE(bm.times.empty());
    EXPECT_EQ(band_rows(), 0u);
    const auto raw_header = read_lines(*app().save_options.bm_raw_path);
    EXPECT_EQ(raw_header.size(), 9u + 3u) << "only the fixed rows";

    // Measuring again: a sample in the first frame with a new spectrum.
    measuring_ = true;
    frame();
    ASSERT_EQ(bm.times.size(), 1u);
    EXPECT_GT(bm.times.back(), 3.0);

    // The instrument away or failing: the last spectrum is not sampled again, however long.
    measuring_ = false;
    for (int i = 0; i < 40; ++i) {
        frame();
    }
    EXPECT_EQ(bm.times.size(), 1u);
    measuring_ = true;
    frame();
    EXPECT_EQ(bm.times.size(), 2u);
    EXPECT_EQ(band_rows(), 2u);

    // Nor can the user's Continue resume a run that waits for its instrument.
    toggle_band_pause(app());
    ASSERT_TRUE(bm.paused);
    app().connected = false;
    measuring_ = false;
    toggle_band_pause(app());
    EXPECT_TRUE(bm.paused);
    app().connected = true;
    app().run_waits_for_device = true;
    toggle_band_pause(app());
    EXPECT_TRUE(bm.paused);
    app().run_waits_for_device = false;
    toggle_band_pause(app());
    EXPECT_FALSE(bm.paused);
    frame();
    EXPECT_EQ(bm.times.size(), 2u);
    const auto raw = read_lines(*app().save_options.bm_raw_path);
    ASSERT_EQ(raw.size(), 9u + 3u + 2u);
    EXPECT_NE(raw.back(), "");
}

TEST_F(BandRun, RowsCarryTheBandMeans) {
    app().save_options.decimal_point = DecimalPoint::Comma;
    app().save_options.delimiter = Delimiter::Semicolon;
    auto& bm = app().band_monitoring;
    bm.interval = 1500ms;
    start_band_monitoring(app(), frame_time_);
    samples(1);
    const auto lines = read_lines(*app().save_options.bm_path);
    ASSERT_EQ(lines.size(), 10u);
    // Band 1 covers pixels 0 to 683 of the ramp 100, 101, ...: a mean of 441.5.
    EXPECT_EQ(bm.bands[0]->history.back(), 441.5);
    EXPECT_EQ(lines[9], "1,5;441,5");
}

}  // namespace
}  // namespace tarmel
