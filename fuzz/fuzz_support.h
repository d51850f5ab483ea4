#pragma once

// Small helpers shared by the fuzz targets.

namespace fuzz {

// A broken property is a finding: stop at once so that libFuzzer keeps the input.
inline void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace fuzz
