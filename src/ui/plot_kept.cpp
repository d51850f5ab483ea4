// The paths of keyed lines kept from the frame that traced them (`plot_kept.h`), taken again for
// the same keys in the next frame while the bounds, the area and the reduction stay; and
// `points_content_key`, which makes such a key from a line's points.

#include "ui/plot_kept.h"

#include <algorithm>
#include <bit>

namespace tarmel::ui {

namespace plot_detail {

const Extent* KeptPaths::extent(std::uint64_t key) const {
    if (key == 0) {
        return nullptr;
    }
    const auto kept =
        std::find_if(paths_.begin(), paths_.end(), [&](const KeptPath& k) { return k.key == key; });
    return kept != paths_.end() ? &kept->line.extent : nullptr;
}

std::optional<TracedLine> KeptPaths::take(std::uint64_t key, const Transform& t, bool reduce) {
    if (key == 0) {
        return std::nullopt;
    }
    const auto kept = std::find_if(paths_.begin(), paths_.end(),
                                   [&](const KeptPath& k) { return k.fits(key, t, reduce); });
    if (kept == paths_.end()) {
        return std::nullopt;
    }
    kept->key = 0;  // taken
    return std::move(kept->line);
}

void KeptPaths::keep(const std::vector<Line>& lines, std::vector<TracedLine>& traced,
                     const Transform& t, bool reduce) {
    paths_.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].points_key != 0 && traced[i].traced) {
            paths_.push_back(
                {lines[i].points_key, t.b, t.min, t.max, reduce, std::move(traced[i])});
        }
    }
}

}  // namespace plot_detail

// Rounds after the manner of xxHash64, in four lanes that do not wait for each other: the Main
// Panel keys each of its lines in every frame.
std::uint64_t points_content_key(std::span<const PlotPoint> points) {
    constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL, kPrime2 = 0xC2B2AE3D27D4EB4FULL;
    auto round = [](std::uint64_t acc, std::uint64_t v) {
        acc += v * kPrime2;
        acc = (acc << 31) | (acc >> 33);
        return acc * kPrime1;
    };
    auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t i = 0;
    for (; i + 2 <= points.size(); i += 2) {
        lanes[0] = round(lanes[0], bits(points[i].x));
        lanes[1] = round(lanes[1], bits(points[i].y));
        lanes[2] = round(lanes[2], bits(points[i + 1].x));
        lanes[3] = round(lanes[3], bits(points[i + 1].y));
    }
    std::uint64_t h = points.size();
    if (i < points.size()) {
        h = round(h, bits(points[i].x));
        h = round(h, bits(points[i].y));
    }
    for (const std::uint64_t lane : lanes) {
        h = round(h ^ round(0, lane), kPrime1);
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return h == 0 ? 1 : h;
}

}  // namespace tarmel::ui
