#pragma once

#include <cmath>

namespace tarmel {

// A shown or allowed range of an axis: lower and upper bound.
struct Range {
    double min = 0.0;
    double max = 0.0;

    friend bool operator==(const Range&, const Range&) = default;
};

// A closed range of a setting, as the controls that clamp to it use it.
template <class T>
struct RangeInclusive {
    T start{};
    T end{};

    friend bool operator==(const RangeInclusive&, const RangeInclusive&) = default;
};

// Autoscale can come back with an empty pair such as (0, -inf) when no value took part. A plot
// range must have two finite bounds with a positive width, or the range fields get an empty
// interval and the plot an infinite bound.
inline bool is_valid_interval(Range range) {
    return std::isfinite(range.min) && std::isfinite(range.max) && range.min < range.max;
}

}  // namespace tarmel
