/*
 * Checks the band monitoring model, which collects one value per band and sample into histories
 * and keeps statistics for the first band. The plain tests build a state, call a few functions and
 * compare fields. The Sampling fixture narrows band one to a single pixel, so a sampled value is
 * simply a chosen spectrum entry. Instants are passed in as offsets from one fixed start, so no
 * result depends on the real clock. Together the tests pin the order within a sample: record the
 * values, compute the statistics, then drop the oldest entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "model/band_monitoring.h"

namespace {

using namespace std::chrono_literals;
using tarmel::Band;
using tarmel::BandMonitoring;
using tarmel::Spectrum;
using tarmel::platform::Instant;

// An hour past the default Instant, so a start time that was never set cannot pass for this one.
const Instant kT0 = Instant{} + 1h;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the history into a vector so that it can be compared with a vector literal.
std::vector<double> history(const Band& band) {
    return {band.history.begin(), band.history.end()};
}

// Band one exists from the beginning but has no statistics and zero bounds until wavelength limits
// arrive; the other two slots are empty.
TEST(BandMonitoring, StartUpState) {
    const BandMonitoring bm = tarmel::new_band_monitoring(kT0);
    ASSERT_TRUE(bm.bands[0].has_value());
    EXPECT_FALSE(bm.bands[0]->stats.has_value());
    EXPECT_TRUE(bm.bands[0]->history.empty());
    EXPECT_EQ(bm.bands[0]->start, 0.0);
    EXPECT_EQ(bm.bands[0]->end, 0.0);
    EXPECT_FALSE(bm.bands[1].has_value());
    EXPECT_FALSE(bm.bands[2].has_value());
    EXPECT_TRUE(bm.times.empty());
    EXPECT_EQ(bm.started_at, kT0);
    EXPECT_EQ(bm.last_sample_at, kT0);
    EXPECT_EQ(bm.interval, 1s);
    EXPECT_EQ(bm.wavelength_limits, (std::pair{0.0, 0.0}));
    EXPECT_EQ(bm.max_data, 50000u);
    EXPECT_FALSE(bm.running);
    EXPECT_FALSE(bm.paused);
    EXPECT_FALSE(bm.multi_range);
    EXPECT_EQ(tarmel::kBandColors[0], (tarmel::Rgba{239, 121, 138, 255}));
    EXPECT_EQ(tarmel::kBandColors[1], (tarmel::Rgba{240, 230, 140, 255}));
    EXPECT_EQ(tarmel::kBandColors[2], (tarmel::Rgba{156, 39, 176, 255}));
}

TEST(BandMonitoring, NewLimitsRebuildBandOneByClass) {
    struct Case {
        bool sensor_class_100;
        double first, last;
        double start, end;
    };
    const Case cases[] = {
        {true, 1.9, 5.4, 1.98, 1.9 + 1.1066666666666667},
        {false, 7.2, 12.8, 7.5, 7.2 + 1.6666666666666667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor_class_100);
        BandMonitoring bm = tarmel::new_band_monitoring(kT0);
        // The old history and the second band are put in place first, to show what new limits
        // discard and what they leave alone.
        bm.bands[0]->history = {1.0, 2.0};
        tarmel::add_band(bm, c.sensor_class_100);
        const double band2_start = bm.bands[1]->start;
        tarmel::set_wavelength_limits(bm, c.first, c.last, c.sensor_class_100);
        EXPECT_EQ(bm.wavelength_limits, (std::pair{c.first, c.last}));
        const Band& b1 = *bm.bands[0];
        EXPECT_EQ(b1.start, c.start);
        EXPECT_EQ(b1.end, c.end);
        EXPECT_TRUE(b1.history.empty());
        // New limits give band one its statistics, still without values because nothing has been
        // sampled.
        ASSERT_TRUE(b1.stats.has_value());
        EXPECT_FALSE(b1.stats->mean.has_value());
        EXPECT_EQ(b1.stats->deviation_percent, 1);
        // Band 2 keeps its bounds.
        ASSERT_TRUE(bm.bands[1].has_value());
        EXPECT_EQ(bm.bands[1]->start, band2_start);
    }
}

// Setting the same limits again must not rebuild band one, or its history and the user's bounds
// would be lost. The second call even passes the other sensor class: equal limits alone decide.
TEST(BandMonitoring, SameLimitsChangeNothing) {
    BandMonitoring bm = tarmel::new_band_monitoring(kT0);
    tarmel::set_wavelength_limits(bm, 1.9, 5.4, true);
    Band& b1 = *bm.bands[0];
    // These values differ from what a rebuild would produce, so a rebuild would show.
    b1.start = 2.5;
    b1.history = {4.0};
    b1.stats->deviation_percent = 7;
    b1.stats->mean = 4.0;
    tarmel::set_wavelength_limits(bm, 1.9, 5.4, false);
    EXPECT_EQ(bm.bands[0]->start, 2.5);
    EXPECT_EQ(history(*bm.bands[0]), std::vector<double>{4.0});
    EXPECT_EQ(bm.bands[0]->stats->deviation_percent, 7);
    EXPECT_EQ(bm.bands[0]->stats->mean, 4.0);
}

// A new band starts 0.01 after the end of the one before. For a band one ending at 3.0, band two
// runs from 3.01 to 4.11667 and band three from 4.12667 to 5.3; the last band ends at a fixed
// value for the class instead of having a fixed width.
TEST(BandMonitoring, AddAndRemoveBands) {
    struct Case {
        bool sensor_class_100;
        double band1_end;
        double b2_start, b2_end, b3_start, b3_end;
    };
    const Case cases[] = {
        {true, 3.0, 3.01, 3.01 + 1.1066666666666667, 3.01 + 1.1066666666666667 + 0.01, 5.3},
        {false, 9.0, 9.01, 9.01 + 1.6666666666666667, 9.01 + 1.6666666666666667 + 0.01, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor_class_100);
        BandMonitoring bm = tarmel::new_band_monitoring(kT0);
        // The next band is placed from this end alone; band one's start is still 0.0 here.
        bm.bands[0]->end = c.band1_end;
        tarmel::add_band(bm, c.sensor_class_100);
        ASSERT_TRUE(bm.bands[1].has_value());
        EXPECT_DOUBLE_EQ(bm.bands[1]->start, c.b2_start);
        EXPECT_DOUBLE_EQ(bm.bands[1]->end, c.b2_end);
        EXPECT_FALSE(bm.bands[1]->stats.has_value());
        tarmel::add_band(bm, c.sensor_class_100);
        ASSERT_TRUE(bm.bands[2].has_value());
        EXPECT_DOUBLE_EQ(bm.bands[2]->start, c.b3_start);
        EXPECT_DOUBLE_EQ(bm.bands[2]->end, c.b3_end);
        EXPECT_FALSE(bm.bands[2]->stats.has_value());

        // Gives the band something to lose, for the check further down that a band added again
        // starts empty.
        bm.bands[2]->history = {1.0};
        // Bands go in reverse order of being added: the third first, then the second.
        tarmel::remove_band(bm);
        EXPECT_FALSE(bm.bands[2].has_value());
        EXPECT_TRUE(bm.bands[1].has_value());
        tarmel::remove_band(bm);
        EXPECT_FALSE(bm.bands[1].has_value());
        // A band added again starts with an empty history.
        tarmel::add_band(bm, c.sensor_class_100);
        tarmel::add_band(bm, c.sensor_class_100);
        EXPECT_TRUE(bm.bands[2]->history.empty());
    }
}

TEST(BandMonitoring, ThirdBandNeverStartsAboveItsEnd) {
    BandMonitoring bm = tarmel::new_band_monitoring(kT0);
    tarmel::add_band(bm, true);
    // 0.01 further on would be 5.305, beyond the third band's end of 5.3, so the start is held at
    // 5.29 and the band keeps a width of 0.01.
    bm.bands[1]->end = 5.295;
    tarmel::add_band(bm, true);
    EXPECT_DOUBLE_EQ(bm.bands[2]->start, 5.29);
    EXPECT_DOUBLE_EQ(bm.bands[2]->end, 5.3);
    EXPECT_LE(bm.bands[2]->start, bm.bands[2]->end);
}

// A reset also returns the user's deviation percentage and display switches to their defaults, and
// it does not give statistics to bands that had none.
TEST(BandMonitoring, ResetClearsRunDataAndRefreshesStatistics) {
    BandMonitoring bm = tarmel::new_band_monitoring(kT0);
    tarmel::add_band(bm, true);
    tarmel::add_band(bm, true);
    bm.times = {1.0, 2.0};
    // Dereferencing without a check works because the two add_band calls above filled the
    // remaining slots.
    for (auto& band : bm.bands) {
        band->history = {3.0, 4.0};
    }
    // Each field differs from a fresh BandStats, so one that the reset skipped would be noticed.
    bm.bands[0]->stats = tarmel::BandStats{5.0, 1.0, 3.0, 1.0, 0.5, 40, false, false, false};
    tarmel::reset_band_monitoring(bm, kT0 + 10s);
    EXPECT_EQ(bm.started_at, kT0 + 10s);
    EXPECT_EQ(bm.last_sample_at, kT0 + 10s);
    EXPECT_TRUE(bm.times.empty());
    for (const auto& band : bm.bands) {
        EXPECT_TRUE(band->history.empty());
    }
    const tarmel::BandStats& s = *bm.bands[0]->stats;
    EXPECT_FALSE(s.max || s.min || s.mean || s.std_dev || s.rel_dev);
    EXPECT_EQ(s.deviation_percent, 1);
    EXPECT_TRUE(s.show_deviation && s.show_max && s.show_min);
    EXPECT_FALSE(bm.bands[1]->stats.has_value());
    EXPECT_FALSE(bm.bands[2]->stats.has_value());
}

// Spectrum and wavelengths are paired by index up to the shorter of the two. A NaN wavelength
// fails both bound comparisons, so its value 35 is left out even by the widest band.
TEST(BandMonitoring, ValuesInBand) {
    const std::vector<double> w = {1.0, 2.0, 3.0, kNaN, 4.0};
    const std::vector<double> s = {10.0, 20.0, 30.0, 35.0, 40.0};
    struct Case {
        const char* what;
        std::size_t spectrum_len, wavelength_len;
        double start, end;
        std::vector<double> kept;
    };
    const Case cases[] = {
        {"both bounds included", 5, 5, 2.0, 3.0, {20.0, 30.0}},
        {"one pixel", 5, 5, 2.0, 2.0, {20.0}},
        {"between two pixels", 5, 5, 2.4, 2.6, {}},
        {"NaN wavelength never qualifies", 5, 5, 0.0, 10.0, {10.0, 20.0, 30.0, 40.0}},
        {"outside the range", 5, 5, 7.0, 8.0, {}},
        {"shorter spectrum", 2, 5, 0.0, 10.0, {10.0, 20.0}},
        {"shorter wavelengths", 5, 2, 0.0, 10.0, {10.0, 20.0}},
        {"empty spectrum", 0, 5, 0.0, 10.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // first() only narrows the view onto the shared arrays; the lengths in the table must not
        // exceed their five elements.
        EXPECT_EQ(tarmel::values_in_band(std::span(s).first(c.spectrum_len),
                                         std::span(w).first(c.wavelength_len), c.start, c.end),
                  c.kept);
    }
}

// A band without pixels yields 0 and not the NaN that 0 / 0 would give. In the first case 20, 30
// and 45 are kept, giving 95 / 3.
TEST(BandMonitoring, BandValueIsTheMeanOrZero) {
    const std::vector<double> w = {1.0, 2.0, 3.0, 4.0};
    const Spectrum s = {10.0, 20.0, 30.0, 45.0};
    struct Case {
        const char* what;
        std::optional<Spectrum> spectrum;
        double start, end;
        double value;
    };
    const Case cases[] = {
        {"mean of the kept values", s, 2.0, 4.0, 95.0 / 3.0},
        {"single pixel", s, 3.0, 3.0, 30.0},
        {"no pixel", s, 2.1, 2.9, 0.0},
        {"no spectrum", std::nullopt, 1.0, 4.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Band band;
        band.start = c.start;
        band.end = c.end;
        tarmel::update_band(band, c.spectrum, w);
        EXPECT_EQ(history(band), std::vector<double>{c.value});
        // Updating a band that has no statistics records the value and does not create any.
        EXPECT_FALSE(band.stats.has_value());
    }
}

// Statistics over the whole history, population form, and the latest value's deviation.
TEST(BandMonitoring, StatisticsOfBandOne) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double mean, std_dev, rel_dev;
    };
    // In the first case the mean is 40 / 8 = 5 and the squared deviations sum to 32, so the
    // deviation is sqrt(32 / 8) = 2; dividing by 7 would give about 2.14. The latest value 9 lies
    // 4 / 5 = 0.8 from the mean, a fraction and not a percentage. With a zero mean the same
    // division gives 0 / 0 = NaN or 1 / 0 = infinity.
    const Case cases[] = {
        {"population deviation", {2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 2.0, 0.8},
        {"one value", {3.0}, 3.0, 0.0, 0.0},
        {"zero mean, zero latest", {0.0, 0.0}, 0.0, 0.0, kNaN},
        {"zero mean, latest above", {-1.0, 1.0}, 0.0, 1.0, std::numeric_limits<double>::infinity()},
    };
    // One pixel, exactly on both bounds of the band, so each one-value spectrum passes unchanged
    // into the history.
    const std::vector<double> w = {1.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Band band;
        band.stats = tarmel::BandStats{};
        band.start = 1.0;
        band.end = 1.0;
        for (double v : c.values) {
            tarmel::update_band(band, Spectrum{v}, w);
        }
        ASSERT_TRUE(band.stats->mean && band.stats->std_dev && band.stats->rel_dev);
        EXPECT_DOUBLE_EQ(*band.stats->mean, c.mean);
        EXPECT_DOUBLE_EQ(*band.stats->std_dev, c.std_dev);
        // NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(c.rel_dev)) {
            EXPECT_TRUE(std::isnan(*band.stats->rel_dev));
        } else {
            EXPECT_DOUBLE_EQ(*band.stats->rel_dev, c.rel_dev);
        }
    }
}

// Prepares a band one that covers only the first pixel. The limits are set first because that call
// creates the statistics and rebuilds the bounds; narrowing the band before it would be undone.
class Sampling : public ::testing::Test {
  protected:
    void SetUp() override {
        bm = tarmel::new_band_monitoring(kT0);
        tarmel::set_wavelength_limits(bm, 1.0, 4.0, true);
        bm.bands[0]->start = 1.0;
        bm.bands[0]->end = 1.0;
    }
    void sample(std::optional<Spectrum> s, Instant at) { tarmel::sample_bands(bm, s, w, at); }

    BandMonitoring bm;
    std::vector<double> w = {1.0, 2.0, 3.0, 4.0};
};

// Times are seconds since the start and keep fractions below a millisecond: 3 s + 250 µs is
// 3.00025.
TEST_F(Sampling, TimesCountFromStart) {
    tarmel::reset_band_monitoring(bm, kT0);
    sample(Spectrum{1, 2, 3, 4}, kT0 + 1500ms);
    sample(Spectrum{1, 2, 3, 4}, kT0 + 3s + 250us);
    EXPECT_EQ(std::vector<double>(bm.times.begin(), bm.times.end()),
              (std::vector<double>{1.5, 3.00025}));
}

// A sample without a spectrum still adds an entry to each band and to the times, which keeps them
// equally long.
TEST_F(Sampling, NoSpectrumRecordsZeroInEveryBand) {
    tarmel::add_band(bm, true);
    tarmel::add_band(bm, true);
    sample(std::nullopt, kT0 + 1s);
    for (const auto& band : bm.bands) {
        EXPECT_EQ(history(*band), std::vector<double>{0.0});
    }
    EXPECT_EQ(bm.times.size(), 1u);
}

// Extremes stay empty until the first real number arrives, and a later NaN leaves them as they
// are. The last step, 4.0, lies between 2 and 8 and moves neither.
TEST_F(Sampling, ExtremesFollowBandOneAndIgnoreNaN) {
    struct Step {
        double value;
        double max, min;
    };
    const Step steps[] = {{kNaN, kNaN, kNaN}, {5.0, 5.0, 5.0}, {kNaN, 5.0, 5.0},
                          {8.0, 8.0, 5.0},    {2.0, 8.0, 2.0}, {4.0, 8.0, 2.0}};
    auto t = kT0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        t += 1s;
        sample(Spectrum{step.value, 0, 0, 0}, t);
        const auto& s = *bm.bands[0]->stats;
        // NaN in the table stands for an extreme that has no value yet.
        if (std::isnan(step.max)) {
            EXPECT_FALSE(s.max.has_value());
            EXPECT_FALSE(s.min.has_value());
        } else {
            EXPECT_EQ(s.max, step.max);
            EXPECT_EQ(s.min, step.min);
        }
    }
}

// The fourth sample's mean is (1 + 2 + 3 + 10) / 4 = 4, taken before the 1 is dropped; over the
// remaining three it would be 5. The minimum stays 1 after that value has left the window, because
// extremes cover the whole run.
TEST_F(Sampling, RollingWindowDropsTheOldestAfterStatistics) {
    bm.max_data = 3;
    tarmel::add_band(bm, true);
    bm.bands[1]->start = 2.0;
    bm.bands[1]->end = 2.0;
    auto t = kT0;
    for (double v : {1.0, 2.0, 3.0, 10.0}) {
        t += 1s;
        // Band two receives twice the value, which shows that each history drops its own oldest
        // entry.
        sample(Spectrum{v, v * 2, 0, 0}, t);
    }
    EXPECT_EQ(history(*bm.bands[0]), (std::vector<double>{2.0, 3.0, 10.0}));
    EXPECT_EQ(history(*bm.bands[1]), (std::vector<double>{4.0, 6.0, 20.0}));
    EXPECT_EQ(std::vector<double>(bm.times.begin(), bm.times.end()),
              (std::vector<double>{2.0, 3.0, 4.0}));
    // The statistics of the fourth sample covered four values; the extremes everything.
    const auto& s = *bm.bands[0]->stats;
    EXPECT_DOUBLE_EQ(*s.mean, 4.0);
    EXPECT_EQ(s.min, 1.0);
    EXPECT_EQ(s.max, 10.0);
}

TEST_F(Sampling, LoweredMaximumTrimsOneEntryPerSample) {
    auto t = kT0;
    for (int i = 0; i < 5; ++i) {
        t += 1s;
        sample(Spectrum{1, 1, 1, 1}, t);
    }
    // The sixth sample makes six entries and removes one, leaving five; the window does not shrink
    // to the new maximum of 2.
    bm.max_data = 2;
    t += 1s;
    sample(Spectrum{1, 1, 1, 1}, t);
    EXPECT_EQ(bm.times.size(), 5u);
    EXPECT_EQ(bm.bands[0]->history.size(), 5u);
}

// A drawing of the histories is kept while their revision stays: every change of the times or a
// history must take a revision that no earlier state had, in this or any other instance; what
// changes none of them keeps it.
TEST(BandMonitoring, EveryChangeOfTheHistoriesTakesANewRevision) {
    BandMonitoring bm = tarmel::new_band_monitoring(kT0);
    // Made at the same instant as bm, yet its revision must differ: the numbers are unique across
    // instances, not counted per instance.
    const BandMonitoring other = tarmel::new_band_monitoring(kT0);
    std::vector<std::uint64_t> seen = {other.histories_revision, bm.histories_revision};
    EXPECT_NE(seen[0], seen[1]);
    const std::vector<double> wavelengths = {2.0, 3.0, 4.0, 5.0};
    auto t = kT0;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool changes;
    };
    // The steps build on each other and must run in this order: a band has to be added before one
    // can be removed, and the sample that drops an entry needs the earlier ones. The lambdas
    // capture by reference, so they work on the same bm and move t on by one second per sample.
    const Step steps[] = {
        {"new limits", [&] { tarmel::set_wavelength_limits(bm, 2.0, 5.0, true); }, true},
        {"the same limits", [&] { tarmel::set_wavelength_limits(bm, 2.0, 5.0, true); }, false},
        {"a sample",
         [&] {
             tarmel::sample_bands(bm, Spectrum{1, 2, 3, 4}, wavelengths, t += 1s);
         },
         true},
        {"a band added", [&] { tarmel::add_band(bm, true); }, true},
        {"a sample of two bands",
         [&] {
             tarmel::sample_bands(bm, Spectrum{1, 2, 3, 4}, wavelengths, t += 1s);
         },
         true},
        {"a band removed", [&] { tarmel::remove_band(bm); }, true},
        {"a sample that drops the oldest",
         [&] {
             // Two times are recorded by now, so the third sample exceeds the lowered maximum and
             // one entry is dropped.
             bm.max_data = 1;
             tarmel::sample_bands(bm, std::nullopt, wavelengths, t += 1s);
         },
         true},
        {"a reset", [&] { tarmel::reset_band_monitoring(bm, t); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = bm.histories_revision;
        step.change();
        if (!step.changes) {
            EXPECT_EQ(bm.histories_revision, before);
            // An unchanged revision is already in seen, so the uniqueness check below would fail
            // for it.
            continue;
        }
        // Compared with all earlier revisions, not just the last: returning to an old number would
        // let an outdated drawing pass as current.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), bm.histories_revision), 0);
        seen.push_back(bm.histories_revision);
    }
}

}  // namespace
