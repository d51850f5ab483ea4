/*
 * Asks for the listed parameters one after another, discards the values and keeps only success or
 * the first error. `finish_opening` runs this before it looks at the sensor class, so an
 * unreadable parameter makes opening fail.
 */
#include "rask/parameters.h"

namespace rask {

Parameters Spectrometer::p() {
    return Parameters(*this);
}

namespace {

// Reduces a parameter of any value type to plain success or failure, so that `read_all` can pass
// them all through one step.
template <typename P>
Result<void> fetch(P&& param) {
    auto v = param.get_cached();
    if (!v) {
        return std::unexpected(std::move(v.error()));
    }
    return {};
}

}  // namespace

Result<void> read_all(Spectrometer& dev) {
    // Starts out as success, which is what lets the first step run.
    Result<void> r;
    // Stops at the first failure: each step runs only while everything before it succeeded.
    auto step = [&](auto&& param) {
        if (r) {
            r = fetch(param);
        }
    };
    auto p = dev.p();
    step(p.tint());
    step(p.pixran());
    step(p.pixbin());
    step(p.pixel());
    step(p.rowcount());
    step(p.rowran());
    step(p.direct());
    step(p.aver());
    step(p.ovsamp());
    step(p.offs());
    step(p.gain());
    step(p.pdag());
    step(p.adcv());
    step(p.adcr());
    step(p.trig());
    step(p.trsl());
    step(p.func());
    step(p.fast());
    step(p.presc());
    step(p.fit0());
    step(p.fit1());
    step(p.fit2());
    step(p.fit3());
    step(p.fit4());
    step(p.sern());
    step(p.spnum());
    step(p.id_device());
    step(p.sens());
    return r;
}

}  // namespace rask
