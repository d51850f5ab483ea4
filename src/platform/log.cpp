#include "platform/log.h"

#include <spdlog/sinks/basic_file_sink.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>

namespace tarmel::log {

namespace {

std::mutex& sinks_mutex() {
    static std::mutex m;
    return m;
}

std::vector<spdlog::sink_ptr>& current_sinks() {
    static std::vector<spdlog::sink_ptr> sinks;
    return sinks;
}

// Set once start-up has chosen the levels; until then loggers keep spdlog's global level, which
// is what the test capture relies on.
std::optional<LevelSpec>& current_spec() {
    static std::optional<LevelSpec> spec;
    return spec;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
    std::string lower;
    std::ranges::transform(text, std::back_inserter(lower),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, spdlog::level::level_enum> names[] = {
        {"off", spdlog::level::off},     {"error", spdlog::level::err},
        {"warn", spdlog::level::warn},   {"info", spdlog::level::info},
        {"debug", spdlog::level::debug}, {"trace", spdlog::level::trace},
    };
    for (const auto& [name, level] : names) {
        if (lower == name) {
            return level;
        }
    }
    return std::nullopt;
}

// Targets are module paths: names of letters, digits and "_" joined by "::".
bool valid_target(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == ':';
    });
}

// True when `name` is `target` or one of the targets above it in the "::" hierarchy.
bool covers(std::string_view name, std::string_view target) {
    if (!target.starts_with(name)) {
        return false;
    }
    return target.size() == name.size() || target.substr(name.size()).starts_with("::");
}

std::string_view level_text(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return "TRACE";
        case spdlog::level::debug:
            return "DEBUG";
        case spdlog::level::info:
            return "INFO";
        case spdlog::level::warn:
            return "WARN";
        default:
            return "ERROR";
    }
}

class RecordFormatter final : public spdlog::formatter {
  public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        using namespace std::chrono;
        const auto since_epoch = msg.time.time_since_epoch();
        auto whole = floor<seconds>(since_epoch);
        auto micros = duration_cast<microseconds>(since_epoch - whole).count();
        std::time_t t = static_cast<std::time_t>(whole.count());
        std::tm local{};
        localtime_r(&t, &local);
        long offset_minutes = local.tm_gmtoff / 60;
        char sign = offset_minutes < 0 ? '-' : '+';
        offset_minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;

        std::string_view target(msg.logger_name.data(), msg.logger_name.size());
        if (target.empty()) {
            target = "<unnamed>";
        }
        const bool has_source = msg.source.filename != nullptr && *msg.source.filename != '\0';
        std::string_view file = has_source ? msg.source.filename : "<unnamed>";
        int line = has_source ? msg.source.line : 0;

        fmt::format_to(std::back_inserter(dest),
                       "[{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06} {}{:02}:{:02}] {} [{}] {}:{}: ",
                       local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec, micros, sign, offset_minutes / 60,
                       offset_minutes % 60, level_text(msg.level), target, file, line);
        dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
        dest.push_back('\n');
    }

    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<RecordFormatter>();
    }
};

void configure(spdlog::logger& l, const LevelSpec& spec) {
    l.set_level(spec.level_for(l.name()));
    // A record must be on disk before anything else happens: the next thing may be a crash.
    l.flush_on(spdlog::level::trace);
}

}  // namespace

spdlog::level::level_enum LevelSpec::level_for(std::string_view target) const {
    auto level = default_level;
    std::size_t best = 0;
    for (const auto& [name, target_level] : targets) {
        if (covers(name, target) && name.size() >= best) {
            best = name.size();
            level = target_level;
        }
    }
    return level;
}

std::optional<LevelSpec> parse_level_spec(std::string_view text) {
    LevelSpec spec;
    bool has_default = false;
    bool has_any = false;
    while (true) {
        auto comma = text.find(',');
        auto part = trim(text.substr(0, comma));
        if (!part.empty()) {
            has_any = true;
            auto eq = part.find('=');
            if (eq == std::string_view::npos) {
                auto level = parse_level(part);
                if (!level || has_default) {
                    return std::nullopt;
                }
                spec.default_level = *level;
                has_default = true;
            } else {
                auto name = trim(part.substr(0, eq));
                auto level = parse_level(trim(part.substr(eq + 1)));
                if (!level || !valid_target(name)) {
                    return std::nullopt;
                }
                spec.targets.emplace_back(std::string(name), *level);
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    if (!has_any) {
        return std::nullopt;
    }
    return spec;
}

LevelSpec level_spec_or_default(const char* text) {
    if (text != nullptr) {
        if (auto spec = parse_level_spec(text)) {
            return *spec;
        }
    }
    return LevelSpec{};
}

void set_level_spec(const LevelSpec& spec) {
    std::lock_guard lock(sinks_mutex());
    current_spec() = spec;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { configure(*l, spec); });
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    std::string name(target);
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    std::lock_guard lock(sinks_mutex());
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    auto created =
        std::make_shared<spdlog::logger>(name, current_sinks().begin(), current_sinks().end());
    spdlog::initialize_logger(created);
    if (const auto& spec = current_spec()) {
        configure(*created, *spec);
    }
    return created;
}

void set_sinks(std::vector<spdlog::sink_ptr> sinks) {
    std::lock_guard lock(sinks_mutex());
    current_sinks() = sinks;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->sinks() = sinks; });
}

std::string log_file_name(const platform::LocalDateTime& start) {
    using namespace std::chrono;
    auto local = floor<seconds>(start.local());
    auto day = floor<days>(local);
    year_month_day date(day);
    hh_mm_ss time(local - day);
    return fmt::format("VESK_Logging_{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.log",
                       static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::unique_ptr<spdlog::formatter> make_record_formatter() {
    return std::make_unique<RecordFormatter>();
}

std::expected<std::filesystem::path, std::string> start_file_logging(
    const std::filesystem::path& directory, const platform::LocalDateTime& start,
    const LevelSpec& spec) {
    auto path = directory / log_file_name(start);
    spdlog::sink_ptr sink;
    try {
        // Appending keeps the records of an earlier start within the same second.
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
    } catch (const spdlog::spdlog_ex& e) {
        return std::unexpected(std::string("Could not create the log file ") + path.string() +
                               ": " + e.what());
    }
    // New loggers take the registry's formatter onto the shared sink, so it must be ours.
    spdlog::set_formatter(make_record_formatter());
    sink->set_formatter(make_record_formatter());
    set_sinks({sink});
    set_level_spec(spec);
    return path;
}

std::expected<std::filesystem::path, std::string> start_logging(platform::Clock& clock) {
    return start_file_logging(".", clock.local_now(),
                              level_spec_or_default(std::getenv(level_env_var)));
}

}  // namespace tarmel::log
