#pragma once

// One logger per target ("Tarmel", "Tarmel::save_file", ...), created on first use with the sinks
// and levels that start-up installed. Before that (and in tests that install nothing) records go
// nowhere, so library code can log unconditionally.

#include <spdlog/formatter.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace tarmel::log {

std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Replaces the sinks of every logger, existing and future ones.
void set_sinks(std::vector<spdlog::sink_ptr> sinks);

// Which records pass: a default level and levels for targets. A target level also covers the
// targets below it ("Tarmel=info" covers "Tarmel::config"); the longest matching name wins.
struct LogFilter {
    spdlog::level::level_enum default_level = spdlog::level::warn;
    std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

    spdlog::level::level_enum level_for(std::string_view target) const;
};

// The environment variable whose text replaces the default filter "warn".
inline constexpr const char* level_env_var = "TARMEL_LOG";

// Parses "LEVEL", "LEVEL,target=LEVEL,..." or "target=LEVEL,..." (levels: off, error, warn, info,
// debug, trace, in any case). No value when any part of the text does not parse.
std::optional<LogFilter> parse_log_filter(std::string_view text);

// The log filter from the environment variable's text (null when unset): "warn" unless the text
// parses.
LogFilter log_filter_or_default(const char* text);

// Applies the log filter to every logger, existing and future ones.
void set_log_filter(const LogFilter& filter);

// "VESK_Logging_2025-02-26_10-15-02.log" for a start at that local time.
std::string log_file_name(const platform::LocalDateTime& start);

// The formatter of the log file's records:
// "[2025-02-26 10:15:02.123456 +01:00] WARN [Tarmel::config] src/model/config.cpp:42: text".
std::unique_ptr<spdlog::formatter> make_record_formatter();

// Sends every record to the log file for this start in `directory` (appending when a file of that
// name exists already) and flushes each record as it is written. Returns the file's path. When the
// file cannot be created, records go nowhere except panic records (see `write_panic_record`); the
// log filter applies all the same.
std::expected<std::filesystem::path, std::string> start_file_logging(
    const std::filesystem::path& directory, const platform::LocalDateTime& start,
    const LogFilter& filter);

// Formats one record as make_record_formatter does, with the message given in pieces, without
// allocating, locking or asking the time-zone code: usable in a signal handler. The UTC offset is
// given. Returns the record's length; one that does not fit in `out` is cut short and still ends
// with a line feed.
std::size_t format_raw_record(std::span<char> out,
                              std::chrono::sys_time<std::chrono::microseconds> when,
                              std::chrono::seconds utc_offset, spdlog::level::level_enum level,
                              std::string_view target, std::string_view file, int line,
                              std::span<const std::string_view> message) noexcept;

// Whether records reach a log file: logging was started and its file could be created.
bool has_log_file() noexcept;

// Writes one error record of target "panic" at the time of the call, with the UTC offset of the
// latest record or of the start when none was written since: to the log file, or to standard
// error when there is none, so that a crash always leaves a trace. Async-signal-safe, for the
// signal handler; does nothing when the log filter keeps such records out.
void write_panic_record(std::string_view file, int line,
                        std::span<const std::string_view> message) noexcept;

// Start-up's logging: the log filter from the environment variable and the log file for
// this start in the working directory.
std::expected<std::filesystem::path, std::string> start_logging(platform::Clock& clock);

}  // namespace tarmel::log

// Records carry the source file and line, so they go through spdlog's location-aware macro.
#define TLOG_TRACE(target, ...) SPDLOG_LOGGER_TRACE(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_DEBUG(target, ...) SPDLOG_LOGGER_DEBUG(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_INFO(target, ...) SPDLOG_LOGGER_INFO(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_WARN(target, ...) SPDLOG_LOGGER_WARN(::tarmel::log::logger(target), __VA_ARGS__)
#define TLOG_ERROR(target, ...) SPDLOG_LOGGER_ERROR(::tarmel::log::logger(target), __VA_ARGS__)
