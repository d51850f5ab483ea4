/*
 * Turns the update-check record into JSON text and back, keeps it in a file under the
 * application-data folder, and decides at start-up whether the release list is consulted. The
 * start-up path runs from locating the file, through creating it if missing, reading and parsing
 * it, to the ignore flag, the age of the last check and finally the network request; the first
 * step that settles the outcome ends it. Dates stay as text in the record and become instants only
 * where an age is computed. Both the due decision and the day countdown take that age from the
 * same subtraction, so they share its rounding.
 */
#include "model/config.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <system_error>

#include "model/strict_json.h"
#include "platform/files.h"
#include "platform/log.h"

namespace tarmel {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG_TARGET = "Tarmel::config";

using strict_json::Node;

// The text is complete before the file is touched, so a record that can't be serialized leaves the
// stored file as it was.
std::expected<void, std::string> write_config_file(const fs::path& path, const Config& config) {
    auto text = serialize_config(config);
    if (!text) {
        return std::unexpected(text.error());
    }
    return platform::replace_file(path, *text);
}

// ---------------------------------------------------------------------------------------------
// Dates

bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    // Checking the length first lets callers pass any position, even past the end, and have short
    // text refused instead of read out of bounds.
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    // Written only once every character has proved to be a digit; on failure the caller's variable
    // keeps its old value.
    out = value;
    return true;
}

// now - then, as whole seconds plus a non-negative nanosecond part.
struct Elapsed {
    // Rounded down, so it is negative for a `then` in the future: 0.25 s ahead is held as -1 s
    // plus 750'000'000 ns.
    std::int64_t seconds;
    std::int64_t nanoseconds;
};

Elapsed elapsed_since(const DateTimeInstant& then, platform::Clock& clock) {
    const auto now = clock.local_now().utc;
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    const std::int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - now_s).count();
    Elapsed e{(now_s - then.seconds).count(), now_ns - then.nanoseconds};
    // Borrows one second when the nanoseconds go below zero: 10 s + 100 ns minus 8 s + 300 ns
    // gives 2 s and -200 ns, which becomes 1 s and 999'999'800 ns.
    if (e.nanoseconds < 0) {
        e.seconds -= 1;
        e.nanoseconds += 1'000'000'000;
    }
    return e;
}

}  // namespace

// The first 19 characters have fixed positions; after them `pos` walks over the optional fraction
// and the mandatory offset, and must end exactly at the end of the text.
std::expected<DateTimeInstant, std::string> parse_rfc3339(std::string_view text) {
    using namespace std::chrono;
    auto bad = [&](std::string_view why) {
        return std::unexpected(fmt::format("invalid RFC 3339 date-time ({})", why));
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The test for 19 characters has to come before the first direct index; it covers every fixed
    // position up to the seconds, including those read further down.
    if (!read_digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' ||
        !read_digits(text, 5, 2, mo) || text[7] != '-' || !read_digits(text, 8, 2, d)) {
        return bad("date");
    }
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') {
        return bad("separator");
    }
    if (!read_digits(text, 11, 2, h) || text[13] != ':' || !read_digits(text, 14, 2, mi) ||
        text[16] != ':' || !read_digits(text, 17, 2, s)) {
        return bad("time");
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // Second 60 is a leap second; it is counted as the first second of the next minute.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) {
        return bad("out of range");
    }
    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Digits after the ninth are still consumed and counted but dropped, so the fraction
            // is cut, not rounded, and `nanos` can't overflow however long it is.
            if (digits < 9) {
                nanos = nanos * 10 + (text[pos] - '0');
            }
            ++digits;
            ++pos;
        }
        if (digits == 0) {
            return bad("fraction");
        }
        // Scales a short fraction up to nanoseconds: ".25" leaves 25 after two digits, and seven
        // multiplications make it 250'000'000.
        for (std::size_t i = digits; i < 9; ++i) {
            nanos *= 10;
        }
    }
    if (pos >= text.size()) {
        return bad("missing offset");
    }
    int offset_minutes = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        int oh = 0, om = 0;
        // The order matters: the length test must precede the look at the colon, because two
        // digits read successfully only prove that the text reaches as far as `pos + 2`.
        if (!read_digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
            !read_digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
            return bad("offset");
        }
        offset_minutes = (oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return bad("offset");
    }
    if (pos != text.size()) {
        return bad("trailing characters");
    }
    // Plain addition carries a second of 60 into the next minute, and from there into the hour or
    // day if needed.
    const sys_seconds local_as_utc = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    // The offset is local time minus UTC, so it is subtracted: 14:50:16+01:00 becomes 13:50:16
    // UTC.
    return DateTimeInstant{local_as_utc - minutes{offset_minutes},
                           static_cast<std::int32_t>(nanos)};
}

std::string format_rfc3339(const platform::LocalDateTime& when) {
    using namespace std::chrono;
    // RFC 3339 offsets have no seconds; dropping them from the local time as well keeps the text
    // naming the same instant.
    const minutes offset = duration_cast<minutes>(when.utc_offset);
    const auto local = when.utc + offset;
    const auto day_start = floor<days>(local);
    const year_month_day ymd{day_start};
    const auto since_midnight = floor<seconds>(local) - day_start;
    const hh_mm_ss<seconds> hms{since_midnight};
    // Measured from the floored second, so it lies in 0 .. 999'999'999 even for times before 1970.
    const std::int64_t nanos = duration_cast<nanoseconds>(local - floor<seconds>(local)).count();

    std::string out =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                    hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    if (nanos != 0) {
        // Picks the shortest group of three that loses nothing: 250'000'000 gives ".250",
        // 250'001'000 gives ".250001".
        if (nanos % 1'000'000 == 0) {
            out += fmt::format(".{:03}", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            out += fmt::format(".{:06}", nanos / 1'000);
        } else {
            out += fmt::format(".{:09}", nanos);
        }
    }
    const auto total = offset.count();
    // The sign is split off before dividing, so that -30 minutes prints as "-00:30"; dividing the
    // signed value would lose the sign in the hours and show it in the minutes.
    const auto magnitude = total < 0 ? -total : total;
    out += fmt::format("{}{:02}:{:02}", total < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return out;
}

std::string rfc3339_now(platform::Clock& clock) {
    return format_rfc3339(clock.local_now());
}

std::expected<Config, std::string> parse_config(std::string_view text) {
    // Only the record itself is materialised; values of unknown keys are skipped by kind.
    auto tree = strict_json::parse(text, 1);
    if (!tree) {
        return std::unexpected(tree.error());
    }
    // The order is part of the logic: the callback below recognises a key by its index here, 0 for
    // the date and 1 for the flag.
    static constexpr strict_json::Field FIELDS[] = {{"last_successful_check"}, {"ignore_updates"}};
    Config config;
    auto read = strict_json::read_record(
        *tree, FIELDS, "struct Config", "",
        [&config](std::size_t i, const Node& v) -> std::expected<void, std::string> {
            const auto wanted = i == 0 ? Node::Kind::String : Node::Kind::Boolean;
            if (v.kind != wanted) {
                return std::unexpected(fmt::format("invalid type: {}, expected a {}",
                                                   strict_json::kind_name(v.kind),
                                                   i == 0 ? "string" : "boolean"));
            }
            if (i == 0) {
                // Taken over without checking that it is a date; a malformed one surfaces later,
                // when `parse_rfc3339` reads it.
                config.last_successful_check = v.text;
            } else {
                config.ignore_updates = v.boolean;
            }
            return {};
        });
    if (!read) {
        return std::unexpected(read.error());
    }
    return config;
}

std::expected<std::string, std::string> serialize_config(const Config& config) {
    try {
        // Dumped on its own so the key order is ours, not the library's sorted order.
        std::string date = nlohmann::json(config.last_successful_check).dump();
        // The dumped date already carries its quotes and escapes, so it gets none here; doubled
        // braces are how fmt writes a literal one.
        return fmt::format("{{\"last_successful_check\":{},\"ignore_updates\":{}}}", date,
                           config.ignore_updates ? "true" : "false");
    } catch (const std::exception& ex) {
        // Only a date text that is not valid UTF-8 gets here.
        return std::unexpected(std::string(ex.what()));
    }
}

std::expected<fs::path, std::string> config_path(const fs::path& app_data) {
    if (app_data.empty()) {
        return std::unexpected("Could not determine AppData path");
    }
    const fs::path folder = app_data / VENDOR_FOLDER / APP_FOLDER;
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    // Anything that exists under that name is left alone, even a plain file: writing into it
    // then fails and is reported like any other write failure.
    if (ec || !fs::exists(status)) {
        std::error_code create_ec;
        fs::create_directories(folder, create_ec);
        if (create_ec) {
            return std::unexpected(create_ec.message());
        }
    }
    // Only the folder has been seen to; the file itself may not exist yet.
    return folder / CONFIG_FILE_NAME;
}

void save_config(const fs::path& app_data, Config& config, std::optional<std::string> new_date) {
    if (new_date) {
        // The caller's record is changed before anything is written, so it holds the new date even
        // when the save fails.
        config.last_successful_check = std::move(*new_date);
    }
    auto path = config_path(app_data);
    if (!path) {
        TLOG_WARN(LOG_TARGET, "Couldn't update config file");
        return;
    }
    if (auto written = write_config_file(*path, config); !written) {
        TLOG_WARN(LOG_TARGET, "Couldn't update config file");
    }
}

std::expected<std::int64_t, std::string> days_until_update_check(const Config& config,
                                                                 platform::Clock& clock) {
    auto then = parse_rfc3339(config.last_successful_check);
    if (!then) {
        return std::unexpected(then.error());
    }
    Elapsed e = elapsed_since(*then, clock);
    // Whole seconds truncated toward zero, then whole days truncated toward zero.
    std::int64_t whole_seconds = e.seconds;
    // The seconds are rounded down, so a negative value with a fraction is moved up by one to
    // truncate toward zero: half a second ahead is -1 s plus 500'000'000 ns and becomes 0.
    if (e.seconds < 0 && e.nanoseconds > 0) {
        whole_seconds += 1;
    }
    // A check 6 days and 23 hours ago gives 7 - 6 = 1, one 9 days ago gives -2, and a date a day
    // and a half in the future gives 8.
    return 7 - whole_seconds / 86400;
}

ConfigCheckResult load_config_and_check_updates(const fs::path& app_data, platform::Clock& clock,
                                                const std::string& release_list_url,
                                                const HttpTimeouts& timeouts) {
    // Shared exit for failures that leave no usable record, hence the absent config.
    auto failure_exit = [] {
        TLOG_INFO(LOG_TARGET, "Error while checking config file data");
        return ConfigCheckResult{std::nullopt, UpdateCheckStatus::ConfigError, std::nullopt};
    };
    auto path = config_path(app_data);
    if (!path) {
        return failure_exit();
    }
    std::error_code ec;
    const auto status = fs::status(*path, ec);
    if (ec || !fs::exists(status)) {
        // The defaults are written and then read back below, so a first run goes through the same
        // parsing as any later one.
        const Config fresh{std::string(DEFAULT_LAST_CHECK), false};
        if (!write_config_file(*path, fresh)) {
            return failure_exit();
        }
    }
    auto text = platform::read_file(*path, MAX_CONFIG_FILE_SIZE);
    if (!text) {
        return failure_exit();
    }
    auto config = parse_config(*text);
    if (!config) {
        return failure_exit();
    }
    // Tested before the date is parsed, so a malformed date doesn't matter while updates are
    // ignored.
    if (config->ignore_updates) {
        TLOG_INFO(LOG_TARGET, "Updates ignored");
        return {std::move(*config), UpdateCheckStatus::Ignored, std::nullopt};
    }
    auto last = parse_rfc3339(config->last_successful_check);
    if (!last) {
        TLOG_INFO(LOG_TARGET, "Error while comparing datetimes");
        // Unlike the earlier failures, this one hands the record back, since only its date is
        // unusable.
        return {std::move(*config), UpdateCheckStatus::ConfigError, std::nullopt};
    }
    // Exactly one interval counts as due; a date in the future is never due.
    if (elapsed_since(*last, clock).seconds < UPDATE_CHECK_INTERVAL.count()) {
        return {std::move(*config), UpdateCheckStatus::NotDue, std::nullopt};
    }
    // The record is returned with its old date whatever the outcome; a new stamp gets into the
    // file only through `save_config`.
    UpdateCheckOutcome outcome = check_for_updates(release_list_url, timeouts);
    return {std::move(*config), outcome.status, std::move(outcome.update)};
}

}  // namespace tarmel
