#pragma once

// The small configuration file "app.json": the state of the weekly update check, where the file
// lives, how it is read and written, and the start-up decision whether to consult the release list.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/updates.h"
#include "platform/clock.h"

namespace tarmel {

struct Config {
    // RFC 3339 date-time with its UTC offset; only parsed when it is used.
    std::string last_successful_check;
    bool ignore_updates = false;

    bool operator==(const Config&) const = default;
};

inline constexpr std::string_view DEFAULT_LAST_CHECK = "2024-12-03T14:50:16+01:00";
inline constexpr std::chrono::seconds UPDATE_CHECK_INTERVAL{604800};
inline constexpr std::string_view VENDOR_FOLDER = "VESK";
inline constexpr std::string_view APP_FOLDER = "tarmel";
inline constexpr std::string_view CONFIG_FILE_NAME = "app.json";
// Far above any record the program writes; a larger file is not read through, it is unreadable.
inline constexpr std::size_t MAX_CONFIG_FILE_SIZE = 1 << 20;

// `app_data` is the local application-data folder (empty when the platform has none). Creates the
// vendor and program folders when they are missing; the error text is for diagnostics only.
std::expected<std::filesystem::path, std::string> config_path(
    const std::filesystem::path& app_data);

// Puts `new_date` (if any) into the caller's record, then stores the whole record. The file is
// replaced in one step, so a failed write leaves the previous file as it was, except where its
// folder takes no new file: it is then written in place, which a crash part-way can tear. A link is
// written through to its target, and a read-only file is not written. Failures are logged and
// otherwise ignored.
void save_config(const std::filesystem::path& app_data, Config& config,
                 std::optional<std::string> new_date = std::nullopt);

// 7 minus the whole days since the last check (negative once the check is overdue).
std::expected<std::int64_t, std::string> days_until_update_check(const Config& config,
                                                                 platform::Clock& clock);

struct ConfigCheckResult {
    std::optional<Config> config;  // absent when the file could not be found, created or read
    UpdateCheckStatus status = UpdateCheckStatus::ConfigError;
    std::optional<UpdateData> update;
};

// Run once at start-up: reads (or first creates) the file and consults the release list when the
// last check is at least a week old.
ConfigCheckResult load_config_and_check_updates(
    const std::filesystem::path& app_data, platform::Clock& clock,
    const std::string& release_list_url = std::string(UPDATE_LIST_URL),
    const HttpTimeouts& timeouts = {});

// The file's reading rules: an object with both keys in any order (others skipped) or the
// two-element array form; doubled keys, wrong types, a byte-order mark or trailing text refused.
std::expected<Config, std::string> parse_config(std::string_view text);

// The compact form that is written: {"last_successful_check":"...","ignore_updates":false}.
std::expected<std::string, std::string> serialize_config(const Config& config);

// A moment as an absolute instant, kept as whole seconds plus nanoseconds so that every year of
// an RFC 3339 text fits.
struct DateTimeInstant {
    std::chrono::sys_seconds seconds{};
    std::int32_t nanoseconds = 0;  // 0 .. 999'999'999
};

std::expected<DateTimeInstant, std::string> parse_rfc3339(std::string_view text);

// Local date and time with the local offset, e.g. "2026-03-14T10:00:00.250+01:00".
std::string format_rfc3339(const platform::LocalDateTime& when);

// The stamp callers store after a check: the clock's current local time in the form above.
std::string rfc3339_now(platform::Clock& clock);

}  // namespace tarmel
