#include "ui/plot_kept.h"

#include <algorithm>

namespace tarmel::ui::plot_detail {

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

}  // namespace tarmel::ui::plot_detail
