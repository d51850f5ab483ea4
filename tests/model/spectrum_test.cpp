/*
 * Checks the arithmetic on spectra, from transmission and absorbance through conversion of
 * imported traces to the axis ranges computed from them. Many tables use spectra of one pixel, so
 * each row is a calculation that can be followed by hand. NaN, infinities and negative zero are
 * expected results here and not errors, and SameValue compares them where plain equality would not
 * do. The two autoscale fixtures keep the inputs as fields; a test changes a field and calls
 * scale() again to see the new range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/spectrum.h"
#include "model/traces.h"
#include "model/y_modes.h"

namespace {

using tarmel::Range;
using tarmel::Spectrum;
using tarmel::YMode;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal as IEEE values are told apart on screen and in files: NaN matches NaN, -0 differs from 0.
::testing::AssertionResult SameValue(double expected, double actual) {
    // NaN never equals itself, so this pair has to be accepted before the ordinary comparison.
    if (std::isnan(expected) && std::isnan(actual)) {
        return ::testing::AssertionSuccess();
    }
    // 0.0 == -0.0 is true, so the sign bit is needed to tell them apart.
    if (expected == actual && std::signbit(expected) == std::signbit(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

TEST(SpectrumArithmetic, CountsBecomeExactDoubles) {
    // The upper values guard against a signed reading: as signed 16-bit numbers 32768 would turn
    // into -32768 and 65535 into -1.
    const std::vector<std::uint16_t> counts = {0, 1, 32768, 65535};
    EXPECT_EQ(tarmel::counts_to_f64(counts), (Spectrum{0.0, 1.0, 32768.0, 65535.0}));
}

// One pixel each: what transmission and absorbance give for the awkward numbers.
TEST(SpectrumArithmetic, TransmissionAndAbsorbancePerPixel) {
    // One pixel of sample S, background B and reference R, with t = (S - B) / (R - B) and a =
    // -log10(t). The ordinary row gives (15 - 10) / (20 - 10) = 0.5 and an absorbance of about
    // 0.301.
    struct Case {
        const char* what;
        double s, b, r;
        double t, a;
    };
    // Nothing is clamped or replaced. A zero divisor gives an infinity with the sign of S - B, or
    // NaN for 0 / 0, and the logarithm of a negative transmission is NaN. With S equal to R,
    // log10(1) is 0 and negating it gives -0.
    const Case cases[] = {
        {"ordinary", 15.0, 10.0, 20.0, 0.5, -std::log10(0.5)},
        {"S equals B", 10.0, 10.0, 20.0, 0.0, kInf},
        {"R equals B, S above", 15.0, 10.0, 10.0, kInf, -kInf},
        {"R equals B, S below", 5.0, 10.0, 10.0, -kInf, kNaN},
        {"R, B and S equal", 10.0, 10.0, 10.0, kNaN, kNaN},
        {"S equals R gives negative zero", 20.0, 10.0, 20.0, 1.0, -0.0},
        {"negative zero numerator", -0.0, 0.0, 10.0, -0.0, kInf},
        {"S below B", 5.0, 10.0, 20.0, -0.5, kNaN},
        {"NaN in S", kNaN, 10.0, 20.0, kNaN, kNaN},
        {"infinite S", kInf, 0.0, 10.0, kInf, -kInf},
        {"infinite B", 5.0, kInf, 10.0, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Spectrum> s = Spectrum{c.s}, b = Spectrum{c.b}, r = Spectrum{c.r};
        // The functions take background, reference, sample, while the table lists S, B, R. All
        // three have the same type, so the compiler would not notice a swap.
        auto t = tarmel::transmission(b, r, s);
        auto a = tarmel::absorbance(b, r, s);
        ASSERT_TRUE(t && a);
        ASSERT_EQ(t->size(), 1u);
        ASSERT_EQ(a->size(), 1u);
        EXPECT_TRUE(SameValue(c.t, (*t)[0]));
        EXPECT_TRUE(SameValue(c.a, (*a)[0]));
    }
}

// Each of the three inputs of transmission is left out in turn, and the result is then no spectrum
// at all instead of an empty or partly filled one.
TEST(SpectrumArithmetic, MissingInputGivesNoPartialResult) {
    const std::optional<Spectrum> v = Spectrum{1.0, 2.0};
    const std::optional<Spectrum> none;
    EXPECT_FALSE(tarmel::transmission(v, none, v));
    EXPECT_FALSE(tarmel::transmission(none, v, v));
    EXPECT_FALSE(tarmel::transmission(v, v, none));
    EXPECT_FALSE(tarmel::absorbance(v, none, v));
    EXPECT_FALSE(tarmel::imported_transmission(v, none, v));
    EXPECT_FALSE(tarmel::imported_raw_from_transmission(none, v, v));
}

// Lengths of S, B and R, and the length of the result (-1: no result).
TEST(SpectrumArithmetic, LengthsCombineOnlyWhenEqualOrOne) {
    struct Case {
        std::size_t s, b, r;
        int result;
    };
    // A length of one is stretched to match the others, so 1/4/4 gives 4. Zero is not stretched:
    // 4/0/4 fails, whereas three empty inputs agree in length and give an empty spectrum, which is
    // still a result.
    const Case cases[] = {
        {4, 4, 4, 4},  {4, 1, 1, 4},  {1, 4, 4, 4},          {4, 1, 4, 4},
        {1, 1, 1, 1},  {4, 3, 4, -1}, {4, 4, 3, -1},         {3, 4, 4, -1},
        {4, 0, 4, -1}, {0, 0, 0, 0},  {2048, 100, 2048, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + "/" + std::to_string(c.b) + "/" + std::to_string(c.r));
        // The values keep R - B at 40, away from zero. Just the lengths are compared below.
        const std::optional<Spectrum> s = Spectrum(c.s, 30.0), b = Spectrum(c.b, 10.0),
                                      r = Spectrum(c.r, 50.0);
        for (auto result : {tarmel::transmission(b, r, s), tarmel::absorbance(b, r, s),
                            tarmel::imported_transmission(b, r, s),
                            tarmel::imported_raw_from_transmission(b, r, s)}) {
            // The -1 marker is handled before the cast below, which would turn it into a huge
            // size.
            if (c.result < 0) {
                EXPECT_FALSE(result.has_value());
            } else {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(result->size(), static_cast<std::size_t>(c.result));
            }
        }
    }
}

TEST(SpectrumArithmetic, OneValueBackgroundCombinesWithEveryElement) {
    const std::optional<Spectrum> trace = Spectrum{10.0, 20.0, 30.0};
    const std::optional<Spectrum> bf = Spectrum{10.0};
    const std::optional<Spectrum> rf = Spectrum{30.0, 30.0, 50.0};
    // Pixel by pixel: (10 - 10) / (30 - 10) = 0, (20 - 10) / (30 - 10) = 0.5 and (30 - 10) / (50 -
    // 10) = 0.5.
    EXPECT_EQ(tarmel::imported_transmission(bf, rf, trace), (Spectrum{0.0, 0.5, 0.5}));
    // The way back is t * (R - B) + B, so the last pixel gives 0.5 * 40 + 10 = 30 and the original
    // trace returns.
    EXPECT_EQ(tarmel::imported_raw_from_transmission(bf, rf, Spectrum{0.0, 0.5, 0.5}),
              (Spectrum{10.0, 20.0, 30.0}));
}

// A Raw trace of 60 with Bf 10 and Rf 110 is transmission 0.5; every path of the conversion
// table must agree on that pixel.
TEST(SpectrumArithmetic, ImportedConversionsBetweenModes) {
    const double a = -std::log10(0.5);
    // file_mode is the text naming the mode of the stored values, and shown is the mode wanted on
    // screen.
    struct Case {
        const char* file_mode;
        double stored;
        YMode shown;
        double expected;
    };
    const Case cases[] = {
        {"Raw", 60.0, YMode::Raw, 60.0},
        {"Raw", 60.0, YMode::Transmission, 0.5},
        {"Raw", 60.0, YMode::Absorbance, a},
        {"Transmission", 0.5, YMode::Raw, 60.0},
        {"Transmission", 0.5, YMode::Transmission, 0.5},
        {"Transmission", 0.5, YMode::Absorbance, a},
        {"Absorbance", a, YMode::Raw, 60.0},
        {"Absorbance", a, YMode::Transmission, 0.5},
        {"Absorbance", a, YMode::Absorbance, a},
    };
    const std::optional<Spectrum> bf = Spectrum{10.0}, rf = Spectrum{110.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file_mode) + " as " + std::string(tarmel::y_mode_text(c.shown)));
        auto v = tarmel::convert_imported_trace(Spectrum{c.stored}, c.file_mode, c.shown, bf, rf);
        ASSERT_TRUE(v.has_value());
        ASSERT_EQ(v->size(), 1u);
        // A tolerance is needed because some paths go through a logarithm and a power of ten,
        // which need not return exactly 0.5 or 60.
        EXPECT_NEAR((*v)[0], c.expected, 1e-12);
    }
}

TEST(SpectrumArithmetic, ImportedConversionNeedsRowsOnlyWhereItUsesThem) {
    const std::optional<Spectrum> none;
    const std::optional<Spectrum> t = Spectrum{0.5};
    // Between transmission and absorbance the file's Background and Reference play no part.
    EXPECT_TRUE(tarmel::convert_imported_trace(t, "Transmission", YMode::Absorbance, none, none));
    EXPECT_TRUE(tarmel::convert_imported_trace(t, "Absorbance", YMode::Transmission, none, none));
    // Going to or from counts uses both rows in the formula, so without them there is no result.
    EXPECT_FALSE(tarmel::convert_imported_trace(t, "Transmission", YMode::Raw, none, none));
    EXPECT_FALSE(tarmel::convert_imported_trace(t, "Raw", YMode::Transmission, none, none));
    EXPECT_FALSE(tarmel::convert_imported_trace(t, "Absorbance", YMode::Raw, none, none));
    // An unknown trace mode shows nothing, not even as stored.
    EXPECT_FALSE(tarmel::convert_imported_trace(t, "raw", YMode::Raw, none, none));
    // Raw shown as Raw needs no rows, yet a missing trace still gives no result.
    EXPECT_FALSE(tarmel::convert_imported_trace(none, "Raw", YMode::Raw, none, none));
}

TEST(SpectrumArithmetic, ElementwiseConversions) {
    EXPECT_EQ(tarmel::scale_by(Spectrum{1.5, -2.0}, 1000.0), (Spectrum{1500.0, -2000.0}));
    // The sign of a zero survives the division: 10000 / 0.0 is +infinity and 10000 / -0.0 is
    // -infinity.
    auto recip = tarmel::reciprocal_scaled(Spectrum{2.0, 0.0, -0.0}, 10000.0);
    EXPECT_EQ(recip, (Spectrum{5000.0, kInf, -kInf}));
    // The in-place form overwrites its argument: 1 / 4 = 0.25 and 1 / 0.5 = 2.
    Spectrum in_place{4.0, 0.5};
    tarmel::reciprocal_scaled_in_place(in_place, 1.0);
    EXPECT_EQ(in_place, (Spectrum{0.25, 2.0}));
    // The exponent is negated, so +infinity gives 10 to the minus infinity, which is 0, and
    // -infinity gives +infinity.
    auto p = tarmel::pow10_neg(Spectrum{0.0, 1.0, kInf, -kInf});
    EXPECT_EQ(p, (Spectrum{1.0, 0.1, 0.0, kInf}));
    auto n = tarmel::neg_log10(Spectrum{1.0, 0.0, -1.0, 100.0});
    // Checked one by one because comparing whole vectors would never match the NaN and would let 0
    // pass for -0.
    EXPECT_TRUE(SameValue(-0.0, n[0]));
    EXPECT_TRUE(SameValue(kInf, n[1]));
    EXPECT_TRUE(SameValue(kNaN, n[2]));
    EXPECT_TRUE(SameValue(-2.0, n[3]));
}

TEST(SpectrumArithmetic, NanSkippingMinimumAndMaximum) {
    // start is the value the search begins with and takes part like a further element. The first
    // loop checks min and the second max, because the natural start differs: +infinity for a
    // minimum, -infinity for a maximum.
    struct Case {
        const char* what;
        std::vector<double> values;
        double start;
        double min, max;
    };
    // When no number is found the start comes back unchanged, so an empty list from +infinity
    // stays +infinity. A NaN start gives way to the first number. Zeros of either sign compare
    // equal, so the one met first is kept.
    const Case cases[] = {
        {"NaN between numbers", {kNaN, 3.0, kNaN, 7.0}, kInf, 3.0, 7.0},
        {"empty", {}, kInf, kInf, kInf},
        {"NaN only", {kNaN}, -kInf, -kInf, -kInf},
        {"NaN start is replaced", {2.0, 1.0}, kNaN, 1.0, 2.0},
        {"infinities take part", {1.0, kInf, -kInf}, 0.0, -kInf, kInf},
        {"start wins", {1.0, 2.0}, 0.0, 0.0, 2.0},
        {"negative zero after zero stays zero", {0.0, -0.0}, kNaN, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameValue(c.min, tarmel::nan_min(c.values, c.start)));
    }
    // The same inputs searched for the maximum: {1, 2} from a start of 5 stays at 5.
    const Case max_cases[] = {
        {"NaN between numbers", {kNaN, 3.0, kNaN, 7.0}, -kInf, 0, 7.0},
        {"empty", {}, -kInf, 0, -kInf},
        {"NaN only", {kNaN}, -kInf, 0, -kInf},
        {"NaN start is replaced", {2.0, 1.0}, kNaN, 0, 2.0},
        {"infinities take part", {1.0, kInf, -kInf}, 0.0, 0, kInf},
        {"start wins", {1.0, 2.0}, 5.0, 0, 5.0},
    };
    for (const Case& c : max_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameValue(c.max, tarmel::nan_max(c.values, c.start)));
    }
}

TEST(SpectrumArithmetic, ShiftedCopies) {
    // p is a percentage of the value itself: 50 with p = 10 goes up to 55 and down to 45. A
    // negative value is scaled too, so "up" takes -50 to -55, further from zero.
    struct Case {
        std::int32_t p;
        double y, up, down;
    };
    const Case cases[] = {
        {10, 50.0, 55.0, 45.0},
        {0, 50.0, 50.0, 50.0},
        {100, 2.0, 4.0, 0.0},
        {10, -50.0, -55.0, -45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_DOUBLE_EQ(tarmel::shift_up(Spectrum{c.y}, c.p)[0], c.up);
        EXPECT_DOUBLE_EQ(tarmel::shift_down(Spectrum{c.y}, c.p)[0], c.down);
    }
}

// With background 10 and reference 20 the divisor is 10 at each pixel, so a sample of 16 has
// transmission 0.6. scale() reads the fields when it is called, so a test can change one and ask
// again.
class LiveAutoscale : public ::testing::Test {
  protected:
    tarmel::TraceStore traces = tarmel::empty_trace_store();
    tarmel::YModes modes = tarmel::default_y_modes();
    std::optional<Spectrum> background = Spectrum{10.0, 10.0, 10.0};
    std::optional<Spectrum> reference = Spectrum{20.0, 20.0, 20.0};

    Range scale() { return tarmel::autoscale_live_trace(traces, modes, background, reference); }
};

TEST_F(LiveAutoscale, EmptyResultWhenNothingTakesPart) {
    // The lower end is fixed at 0 and the upper end is still the start of a maximum search, so the
    // pair shows that no value was found.
    const Range empty{0.0, -kInf};
    EXPECT_EQ(scale(), empty);  // hidden and empty
    // Storing makes the current trace visible even when there is no spectrum in it, which
    // separates this case from the one above.
    tarmel::store_spectrum(traces, std::nullopt);
    EXPECT_EQ(scale(), empty);  // shown but empty
    tarmel::store_spectrum(traces, Spectrum{12.0, 14.0, 16.0});
    traces.traces[0].visible = false;
    EXPECT_EQ(scale(), empty);  // data but hidden
    traces.traces[0].visible = true;
    modes.mode = YMode::Transmission;
    reference.reset();
    EXPECT_EQ(scale(), empty);  // no Reference for a derived mode
    EXPECT_FALSE(tarmel::is_valid_interval(empty));
}

TEST_F(LiveAutoscale, ScalesTheCurrentTraceFromZero) {
    tarmel::store_spectrum(traces, Spectrum{12.0, 14.0, 16.0});
    // store_spectrum writes to the current trace, so the selection moves to slot 1 for the larger
    // data and then back to slot 0.
    traces.current = 1;
    tarmel::store_spectrum(traces, Spectrum{100.0, 200.0, 300.0});
    traces.current = 0;
    EXPECT_EQ(scale(), (Range{0.0, 16.0}));  // the other, larger trace does not count
    modes.mode = YMode::Transmission;
    // The largest sample gives (16 - 10) / (20 - 10) = 0.6.
    EXPECT_EQ(scale(), (Range{0.0, 0.6}));
}

TEST_F(LiveAutoscale, InfiniteMaximumBecomesTheModesUpperBound) {
    reference = Spectrum{20.0, 10.0, 20.0};  // R = B at pixel 1: transmission +inf there
    tarmel::store_spectrum(traces, Spectrum{12.0, 14.0, 16.0});
    modes.mode = YMode::Transmission;
    // The transmissions are 0.2, +infinity and 0.6. The infinite maximum is replaced by the bound
    // 10 and not by the largest finite value.
    EXPECT_EQ(scale(), (Range{0.0, 10.0}));
    modes.mode = YMode::Raw;
    // Raw values are shown as stored, so here the infinity sits in the data itself and the bound
    // for counts, 65536, takes its place.
    traces.traces[0].data = Spectrum{1.0, kInf};
    EXPECT_EQ(scale(), (Range{0.0, 65536.0}));
}

TEST_F(LiveAutoscale, AbsorbanceStillStartsAtZero) {
    // Transmissions 10^0.5 and 10^-2: absorbances -0.5 and 2.
    background = Spectrum{0.0};
    // With background 0 and reference 1 the transmission equals the stored sample, so the
    // absorbances follow directly from the data.
    reference = Spectrum{1.0};
    tarmel::store_spectrum(traces, Spectrum{std::pow(10.0, 0.5), 0.01});
    modes.mode = YMode::Absorbance;
    const Range r = scale();
    // The smallest absorbance is -0.5, but the live range keeps its lower end at 0 and does not
    // follow the data below it.
    EXPECT_EQ(r.min, 0.0);
    EXPECT_NEAR(r.max, 2.0, 1e-12);
}

// Two sources feed one range: the latest spectrum, converted with background and reference, and
// the imported traces, converted with the rows of their file. The spectra are missing at the
// start, so each test fills in just the ones it needs.
class LoadDataAutoscale : public ::testing::Test {
  protected:
    tarmel::TraceStore imported = tarmel::empty_trace_store();
    tarmel::YModes modes = tarmel::default_y_modes();
    std::optional<Spectrum> latest;
    std::optional<Spectrum> background;
    std::optional<Spectrum> reference;
    std::optional<Spectrum> file_background;
    std::optional<Spectrum> file_reference;
    std::string file_mode = "Transmission";

    Range scale() {
        return tarmel::autoscale_loaddata(latest, background, reference, imported, file_mode,
                                          file_background, file_reference, modes);
    }
};

TEST_F(LoadDataAutoscale, NothingTakesPart) {
    const Range r = scale();
    // Unlike the live range, the lower end is searched for as well, so an empty result keeps both
    // starting infinities.
    EXPECT_EQ(r, (Range{kInf, -kInf}));
    EXPECT_FALSE(tarmel::is_valid_interval(r));
}

TEST_F(LoadDataAutoscale, StoredValuesInTheirOwnModeAndSkippedWithoutRows) {
    // The five entries fill slots 0 to 4, and the filled ones become visible. The NaN in slot 2 is
    // skipped, so that trace still supplies the minimum 0.1.
    tarmel::set_imported_traces(imported, {Spectrum{0.2, 0.9}, std::nullopt, Spectrum{0.1, kNaN},
                                           std::nullopt, std::nullopt});
    modes.mode = YMode::Transmission;
    EXPECT_EQ(scale(), (Range{0.1, 0.9}));
    // Without slot 2 the minimum goes back to 0.2, which comes from slot 0.
    imported.traces[2].visible = false;
    EXPECT_EQ(scale(), (Range{0.2, 0.9}));
    // Shown as counts the file needs its Background and Reference rows.
    modes.mode = YMode::Raw;
    EXPECT_EQ(scale(), (Range{kInf, -kInf}));
    // A mode text that is not recognised leaves the trace out, even though no rows would be needed
    // for a file already in transmission.
    file_mode = "Counts";
    modes.mode = YMode::Transmission;
    EXPECT_EQ(scale(), (Range{kInf, -kInf}));
}

TEST_F(LoadDataAutoscale, LatestSpectrumAlwaysTakesPart) {
    // No imported trace is present, and the spectrum alone sets both ends. The default mode shows
    // counts, so its values are used as they are.
    latest = Spectrum{500.0, 40000.0};
    EXPECT_EQ(scale(), (Range{500.0, 40000.0}));
    tarmel::set_imported_traces(
        imported, {Spectrum{0.5}, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // Now the imported value is in counts as well and joins the search: 0.5 becomes the minimum
    // while the latest spectrum keeps the maximum.
    file_mode = "Raw";
    EXPECT_EQ(scale(), (Range{0.5, 40000.0}));
}

TEST_F(LoadDataAutoscale, InfiniteEndsBecomeTheModesBounds) {
    // With background 10 and reference 20 the transmissions are 0, 0.5 and 1. The infinite
    // absorbance of the first pixel becomes the upper bound 4.
    latest = Spectrum{10.0, 15.0, 20.0};
    background = Spectrum{10.0};
    reference = Spectrum{20.0};
    modes.mode = YMode::Absorbance;  // absorbances +inf, 0.301..., -0
    EXPECT_EQ(scale(), (Range{-0.0, 4.0}));
    modes.mode = YMode::Transmission;
    reference = Spectrum{10.0, 20.0, 10.0};  // transmissions NaN, 0.5, +inf
    EXPECT_EQ(scale(), (Range{0.5, 10.0}));
    latest = Spectrum{10.0, 5.0};
    reference = Spectrum{10.0};  // transmissions NaN, -inf
    // The lower end, -infinity, is replaced by the bound 0. At the upper end just +infinity is
    // replaced, so a maximum of -infinity stays and the range is not a valid interval.
    EXPECT_EQ(scale(), (Range{0.0, -kInf}));
}

// Both ends must be finite and the lower one strictly smaller, so {0, 0} is refused. Empty
// autoscale results, which contain an infinity, fail the same test.
TEST(RangeValidity, OnlyFiniteIncreasingPairsAreIntervals) {
    struct Case {
        Range r;
        bool valid;
    };
    const Case cases[] = {
        {{0.0, 1.0}, true},   {{-5.0, -4.0}, true},  {{0.0, 0.0}, false},  {{1.0, 0.0}, false},
        {{0.0, kInf}, false}, {{-kInf, 0.0}, false}, {{kNaN, 1.0}, false}, {{0.0, kNaN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r.min) + ", " + std::to_string(c.r.max));
        EXPECT_EQ(tarmel::is_valid_interval(c.r), c.valid);
    }
}

}  // namespace
