// Arbitrary text as the logging environment variable: a level setting or a refusal, never a
// crash. A setting names only well-formed targets, an empty part added at the end changes
// nothing, and a refused text leaves the default "warn".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/log.h"

namespace {

using fuzz::check;

bool same(const tarmel::log::LevelSpec& a, const tarmel::log::LevelSpec& b) {
    return a.default_level == b.default_level && a.targets == b.targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto spec = tarmel::log::parse_level_spec(text);
    const auto extended = tarmel::log::parse_level_spec(text + ",");
    check(spec.has_value() == extended.has_value());
    if (spec) {
        check(same(*spec, *extended));
        for (const auto& [target, level] : spec->targets) {
            check(!target.empty() && target.find_first_of(" ,=\t") == std::string::npos);
            check(level >= spdlog::level::trace && level <= spdlog::level::off);
            // A target's own level is the one the setting gives the longest matching name.
            const auto effective = spec->level_for(target);
            check(effective >= spdlog::level::trace && effective <= spdlog::level::off);
        }
    }
    // The environment variable cannot hold a NUL; up to one, the text is what start-up reads.
    if (text.find('\0') == std::string::npos) {
        const auto effective = tarmel::log::level_spec_or_default(text.c_str());
        check(spec ? same(effective, *spec)
                   : effective.default_level == spdlog::level::warn && effective.targets.empty());
    }
    return 0;
}
