// Arbitrary reply texts against `des` of every value type, checked against each other: the
// types share one number syntax, so their verdicts must agree, and the duration derived from a
// reply must also work in the measurement-time arithmetic and its debug text.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "rask/codec.h"
#include "rask/duration.h"
#include "rask/timing.h"

namespace {

using fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Text parameters take the reply unchanged.
    auto as_text = rask::des<std::string>(text);
    check(as_text.has_value() && *as_text == text);

    const auto pieces = rask::pieces(text);
    check(!pieces.empty());

    auto f = rask::des<double>(text);
    auto i = rask::des<std::int32_t>(text);
    auto u = rask::des<std::uint32_t>(text);
    auto d = rask::des<rask::Duration>(text);
    auto p = rask::des<rask::U16Pair>(text);

    // Every type reads only the first piece (the pair the first two).
    check(f.has_value() == rask::parse_f64(pieces[0]).has_value());
    check(i.has_value() == rask::parse_i32(pieces[0]).has_value());
    check(u.has_value() == rask::parse_u32(pieces[0]).has_value());

    // An integer that fits both types reads the same as either.
    if (u && *u <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        check(i && static_cast<std::int64_t>(*i) == static_cast<std::int64_t>(*u));
    }
    // ("-0" is a valid signed zero but no unsigned number.)
    if (i && *i >= 0 && !pieces[0].starts_with('-')) {
        check(u && static_cast<std::int64_t>(*u) == static_cast<std::int64_t>(*i));
    }
    // Every integer is also a float of the same value.
    if (i) {
        check(f && *f == static_cast<double>(*i));
    }

    // A duration is a float number of milliseconds.
    if (d) {
        check(f.has_value());
        check(d->subsec_nanos() < rask::Duration::kNanosPerSec);
        auto expected = rask::Duration::try_from_secs_f64(*f / 1000.0);
        check(expected && *expected == *d);
        // The waits built from it either hold or report an overflow; never wrap.
        for (std::uint32_t averages : {0u, 1u, 100u, 0xFFFFFFFFu}) {
            auto m = rask::timing::measurement_time(*d, averages);
            if (m) {
                check(averages == 0 ? *m == rask::Duration{} : *m >= *d);
                auto wait = rask::timing::single_wait(*m);
                check(!wait || *wait > *m);
                check(!rask::timing::debug_text(*m).empty());
            }
        }
        (void)rask::timing::burst_arguments(*d, 10);
    } else if (f && *f >= 0 && *f / 1000.0 < 18446744073709551616.0) {
        __builtin_trap();  // a valid non-negative number of milliseconds must convert
    }

    // A pair is two 16-bit integers from the first two pieces.
    if (p) {
        check(pieces.size() >= 2);
        auto a = rask::parse_u16(pieces[0]);
        auto b = rask::parse_u16(pieces[1]);
        check(a && b && *a == p->first && *b == p->second);
    } else if (pieces.size() >= 2) {
        check(!rask::parse_u16(pieces[0]) || !rask::parse_u16(pieces[1]));
    }
    return 0;
}
