// Arbitrary reply texts against the value codec; values that parse must survive a round trip
// through their command text.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "rask/codec.h"

// Hands the same raw bytes to five `des` parsers in turn and traps when a parsed value breaks its
// rule; a refused text is simply passed over. Numbers and pairs must come back equal through
// `ser`, while a duration is only checked for range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto v = rask::des<double>(text)) {
        auto back = rask::des<double>(rask::ser(*v));
        if (!back) {
            __builtin_trap();
        }
        // Comparing bits tells -0.0 from 0.0, which == would not; NaN never equals itself and its
        // text "NaN" carries no payload, so another NaN is enough.
        const bool same = std::isnan(*v) ? std::isnan(*back)
                                         : std::bit_cast<std::uint64_t>(*v) ==
                                               std::bit_cast<std::uint64_t>(*back);
        if (!same) {
            __builtin_trap();
        }
    }
    if (auto v = rask::des<std::int32_t>(text)) {
        // A failed second parse compares unequal to the value, so it traps too.
        if (rask::des<std::int32_t>(rask::ser(*v)) != *v) {
            __builtin_trap();
        }
    }
    if (auto v = rask::des<std::uint32_t>(text)) {
        if (rask::des<std::uint32_t>(rask::ser(*v)) != *v) {
            __builtin_trap();
        }
    }
    if (auto v = rask::des<rask::U16Pair>(text)) {
        if (rask::des<rask::U16Pair>(rask::ser(*v)) != *v) {
            __builtin_trap();
        }
    }
    if (auto v = rask::des<rask::Duration>(text)) {
        // Whole seconds must have been carried: 1'500'000'000 ns is kept as 1 s and 500'000'000
        // ns.
        if (v->subsec_nanos() >= 1'000'000'000u) {
            __builtin_trap();
        }
        (void)rask::ser(*v);
    }
    return 0;
}
