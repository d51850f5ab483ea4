#include "rask/duration.h"

#include <bit>
#include <cmath>
#include <limits>

namespace rask {
namespace {
// 53 mantissa bits times 10^9 need more than 64 bits.
__extension__ typedef unsigned __int128 U128;
}  // namespace

Result<Duration> Duration::try_from_secs_f64(double secs) {
    if (secs < 0.0) {
        return fail("cannot convert float seconds to Duration: value is negative");
    }
    // 2^64 is exactly representable; everything from there on, and NaN and inf, is out of range.
    if (!(secs < 18446744073709551616.0)) {
        return fail("cannot convert float seconds to Duration: value is either too big or NaN");
    }
    // Work on the exact binary value mantissa * 2^exp so the rounding is exact.
    const auto bits = std::bit_cast<std::uint64_t>(secs);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
    int exp;
    if (biased == 0) {
        exp = -1074;  // subnormal (or zero)
    } else {
        mant |= std::uint64_t{1} << 52;
        exp = biased - 1075;
    }
    if (exp >= 0) {
        return Duration(mant << exp, 0);
    }
    const int shift = -exp;
    const std::uint64_t whole = shift >= 64 ? 0 : mant >> shift;
    const std::uint64_t frac = shift >= 64 ? mant : mant & ((std::uint64_t{1} << shift) - 1);
    if (shift > 120) {
        // Below 2^53 * 1e9 / 2^121 of a nanosecond: rounds to zero.
        return Duration(whole, 0);
    }
    const U128 scaled = static_cast<U128>(frac) * kNanosPerSec;
    U128 q = scaled >> shift;
    const U128 rem = scaled & ((static_cast<U128>(1) << shift) - 1);
    const U128 half = static_cast<U128>(1) << (shift - 1);
    if (rem > half || (rem == half && (q & 1) != 0)) {
        ++q;
    }
    // q can reach exactly one second after rounding; the constructor carries it.
    return Duration(whole, static_cast<std::uint32_t>(q));
}

std::uint32_t Duration::as_millis_u32() const {
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    if (secs_ > max / 1000) {
        return static_cast<std::uint32_t>(max);
    }
    const std::uint64_t ms = secs_ * 1000 + nanos_ / 1'000'000;
    return static_cast<std::uint32_t>(ms > max ? max : ms);
}

}  // namespace rask
