// Arbitrary text as the logging environment variable: a log filter or a refusal, never a
// crash. A filter names only well-formed targets, an empty part added at the end changes
// nothing, and a refused text leaves the default "warn".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/log.h"

namespace {

using fuzz::check;

bool same(const tarmel::log::LogFilter& a, const tarmel::log::LogFilter& b) {
    return a.default_level == b.default_level && a.targets == b.targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto filter = tarmel::log::parse_log_filter(text);
    const auto extended = tarmel::log::parse_log_filter(text + ",");
    check(filter.has_value() == extended.has_value());
    if (filter) {
        check(same(*filter, *extended));
        for (const auto& [target, level] : filter->targets) {
            check(!target.empty() && target.find_first_of(" ,=\t") == std::string::npos);
            check(level >= spdlog::level::trace && level <= spdlog::level::off);
            // A target's own level is the one the filter gives the longest matching name.
            const auto effective = filter->level_for(target);
            check(effective >= spdlog::level::trace && effective <= spdlog::level::off);
        }
    }
    // The environment variable cannot hold a NUL; up to one, the text is what start-up reads.
    if (text.find('\0') == std::string::npos) {
        const auto effective = tarmel::log::log_filter_or_default(text.c_str());
        check(filter ? same(effective, *filter)
                     : effective.default_level == spdlog::level::warn && effective.targets.empty());
    }
    return 0;
}
