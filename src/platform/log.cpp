/*
 * Writes the program's log records by two separate routes. Ordinary records go through spdlog
 * loggers, created on demand by target name, which share one list of sinks and one level filter
 * held here so that later loggers get the same setup as registered ones. Panic records bypass
 * spdlog: they are built in a fixed buffer and written straight to a descriptor, guided by atomics
 * that the ordinary route keeps current. start_file_logging joins the two routes, and installing
 * sinks drops the old descriptor, so the new one is opened after that. Both routes lay out a
 * record alike, so a change to one layout must be made in the other too.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>

#include "textbase/ascii.h"

namespace tarmel::log {

namespace {

// Guards current_sinks() and current_filter(). It is held across the registry update as well, so a
// logger being created either sees the new settings or is already registered when they are applied
// to the existing loggers. The lock order is this mutex first, then spdlog's registry lock.
std::mutex& sinks_mutex() {
    static std::mutex m;
    return m;
}

std::vector<spdlog::sink_ptr>& current_sinks() {
    static std::vector<spdlog::sink_ptr> sinks;
    return sinks;
}

// What a signal handler needs to write a record, kept up to date by the logger and read without
// a lock: a descriptor of its own on the log file, whether error records of target "panic" pass
// (they do at the default level, before any setting), and the UTC offset of the latest record
// (the time-zone code cannot run in a signal handler). `file_logging` tells whether records reach
// a log file at all.
std::atomic<int> raw_log_fd{-1};
std::atomic<bool> panic_records_pass{true};
std::atomic<long> latest_utc_offset_s{0};
std::atomic<bool> file_logging{false};
// An atomic that fell back to a hidden lock could deadlock a signal handler that interrupted the
// lock's holder, so such a platform must fail to compile.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<long>::is_always_lock_free);

// Takes the descriptor out of the atomic before closing it, so two callers cannot close the same
// one twice and a later load sees -1. Does nothing when there is none.
void close_raw_log_fd() {
    if (const int fd = raw_log_fd.exchange(-1); fd >= 0) {
        ::close(fd);
    }
}

// Set once start-up has chosen the levels; until then loggers keep spdlog's global level, which
// is what the test capture relies on.
std::optional<LogFilter>& current_filter() {
    static std::optional<LogFilter> filter;
    return filter;
}

// Returns a view into the same text, empty when there is nothing but white space. The casts are
// needed because std::isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Accepts just the six names in the table; another spdlog level name such as "critical" gives no
// value, which makes the whole filter text invalid.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
    static constexpr std::pair<std::string_view, spdlog::level::level_enum> names[] = {
        {"off", spdlog::level::off},     {"error", spdlog::level::err},
        {"warn", spdlog::level::warn},   {"info", spdlog::level::info},
        {"debug", spdlog::level::debug}, {"trace", spdlog::level::trace},
    };
    for (const auto& [name, level] : names) {
        if (textbase::ascii::equal_ignoring_case(text, name)) {
            return level;
        }
    }
    return std::nullopt;
}

// Targets are module paths: names of letters, digits and "_" joined by "::".
bool valid_target(std::string_view name) {
    // The empty name is refused here, so a part such as "=info" fails to parse instead of becoming
    // an entry without a target.
    return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == ':';
    });
}

// True when `name` is `target` or one of the targets above it in the "::" hierarchy.
bool covers(std::string_view name, std::string_view target) {
    if (!target.starts_with(name)) {
        return false;
    }
    // A shared prefix is not enough: "Tarmel" covers "Tarmel" and "Tarmel::config", but not
    // "Tarmelish", where the rest is "ish".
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
        // Covers critical as well as err, so both appear as ERROR.
        default:
            return "ERROR";
    }
}

class RecordFormatter final : public spdlog::formatter {
  public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        using namespace std::chrono;
        const auto since_epoch = msg.time.time_since_epoch();
        // Rounding down, not toward zero, keeps the microseconds within 0 to 999999 even for a
        // time before the epoch.
        auto whole = floor<seconds>(since_epoch);
        auto micros = duration_cast<microseconds>(since_epoch - whole).count();
        std::time_t t = static_cast<std::time_t>(whole.count());
        std::tm local{};
        localtime_r(&t, &local);
        // Leaves the offset for write_panic_record. Relaxed order is enough because the number
        // stands alone and no other data is published through it.
        latest_utc_offset_s.store(local.tm_gmtoff, std::memory_order_relaxed);
        // The sign is split off before the division into hours and minutes, so that it is printed
        // once: -19800 s gives -330 minutes, then '-' and 330, shown as -05:30.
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
        // The formatter has no state, so a fresh one is as good as a copy.
        return std::make_unique<RecordFormatter>();
    }
};

void configure(spdlog::logger& l, const LogFilter& filter) {
    l.set_level(filter.level_for(l.name()));
    // A record must be on disk before anything else happens: the next thing may be a crash.
    l.flush_on(spdlog::level::trace);
}

}  // namespace

// Scans all entries and keeps the longest covering name. With
// "info,Tarmel=warn,Tarmel::config=trace", the target "Tarmel::config" matches lengths 6 and 14
// and gets trace, "Tarmel::save_file" gets warn, and "panic" keeps info.
spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
    auto level = default_level;
    std::size_t best = 0;
    for (const auto& [name, target_level] : targets) {
        // With >= instead of >, the later of two entries for the same name wins, so
        // "Tarmel=info,Tarmel=debug" gives debug.
        if (covers(name, target) && name.size() >= best) {
            best = name.size();
            level = target_level;
        }
    }
    return level;
}

// Takes one comma-separated part per round. Empty parts are skipped, so "info,,Tarmel=debug,"
// parses, but a text with nothing except commas and spaces gives no value.
std::optional<LogFilter> parse_log_filter(std::string_view text) {
    LogFilter filter;
    bool has_default = false;
    bool has_any = false;
    while (true) {
        auto comma = text.find(',');
        // When there is no comma, find returns npos and substr takes all that is left.
        auto part = trim(text.substr(0, comma));
        if (!part.empty()) {
            has_any = true;
            auto eq = part.find('=');
            if (eq == std::string_view::npos) {
                auto level = parse_level(part);
                // A second bare level, as in "info,debug", is ambiguous and rejects the whole
                // text.
                if (!level || has_default) {
                    return std::nullopt;
                }
                filter.default_level = *level;
                has_default = true;
            } else {
                auto name = trim(part.substr(0, eq));
                auto level = parse_level(trim(part.substr(eq + 1)));
                if (!level || !valid_target(name)) {
                    return std::nullopt;
                }
                filter.targets.emplace_back(std::string(name), *level);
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
    return filter;
}

LogFilter log_filter_or_default(const char* text) {
    if (text != nullptr) {
        if (auto filter = parse_log_filter(text)) {
            return *filter;
        }
    }
    return LogFilter{};
}

void set_log_filter(const LogFilter& filter) {
    std::lock_guard lock(sinks_mutex());
    current_filter() = filter;
    // spdlog orders levels from trace up to off, so this is false just when the level for "panic"
    // is above err, as with "off" or "panic=off". The result is stored now because the signal
    // handler must not walk the filter's strings.
    panic_records_pass = filter.level_for("panic") <= spdlog::level::err;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { configure(*l, filter); });
}

// The first lookup serves the common case without taking sinks_mutex; a miss leads to the locked
// path that creates the logger.
std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    std::string name(target);
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    std::lock_guard lock(sinks_mutex());
    // Another thread may have registered the name between the first lookup and the lock. spdlog
    // throws when a name is registered twice, so it must be looked up again.
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    auto created =
        std::make_shared<spdlog::logger>(name, current_sinks().begin(), current_sinks().end());
    // Registers the logger and gives it spdlog's global level and formatter. The filter has to be
    // applied afterwards, or the global level would overwrite it.
    spdlog::initialize_logger(created);
    if (const auto& filter = current_filter()) {
        configure(*created, *filter);
    }
    return created;
}

// Also ends file logging for panic records: with the descriptor gone they go to standard error
// until start_file_logging opens a new one.
void set_sinks(std::vector<spdlog::sink_ptr> sinks) {
    std::lock_guard lock(sinks_mutex());
    current_sinks() = sinks;
    close_raw_log_fd();
    file_logging = false;
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) { l->sinks() = sinks; });
}

// The fields run from year to second with zero padding, so sorting by name sorts by local start
// time. Fractions of a second are dropped.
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
    const LogFilter& filter) {
    auto path = directory / log_file_name(start);
    // Set before any record is written, so that a crash before the first one still gets the right
    // local time.
    latest_utc_offset_s = static_cast<long>(start.utc_offset.count());
    spdlog::sink_ptr sink;
    try {
        // Appending keeps the records of an earlier start within the same second.
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
    } catch (const spdlog::spdlog_ex& e) {
        // Without a file, the log filter still decides which panic records reach standard
        // error.
        set_sinks({});
        set_log_filter(filter);
        return std::unexpected(std::string("Could not create the log file ") + path.string() +
                               ": " + e.what());
    }
    // New loggers take the registry's formatter onto the shared sink, so it must be ours.
    spdlog::set_formatter(make_record_formatter());
    sink->set_formatter(make_record_formatter());
    // Must come before the descriptor and file_logging are set below, since set_sinks closes the
    // one and clears the other. The sink has already created the file, so the open needs no
    // O_CREAT; if it fails, the stored -1 sends panic records to standard error.
    set_sinks({sink});
    set_log_filter(filter);
    // Appending, like the sink, so that records written either way never overwrite each other.
    raw_log_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    file_logging = true;
    return path;
}

namespace {

// Appends text to a fixed buffer, dropping what does not fit; never allocates.
class RawBuffer {
  public:
    // The buffer stays the caller's and must outlive this object. Throughout, used_ never exceeds
    // out_.size(), which keeps the subtraction in text() from wrapping around.
    explicit RawBuffer(std::span<char> out) : out_(out) {}
    void text(std::string_view s) {
        const std::size_t n = std::min(s.size(), out_.size() - used_);
        std::memcpy(out_.data() + used_, s.data(), n);
        used_ += n;
    }
    // Pads with zeros on the left up to `width`: 7 with width 2 gives "07", and width 0 means no
    // padding. The 24 characters hold any long long with its sign, so to_chars cannot run out of
    // room.
    void digits(long long value, int width) {
        char d[24];
        auto [end, ec] = std::to_chars(d, d + sizeof d, value);
        for (auto n = end - d; n < width; ++n) {
            text("0");
        }
        text({d, static_cast<std::size_t>(end - d)});
    }
    // Ends the record with a line feed, in place of its last character when it is full.
    std::size_t finish() {
        if (out_.empty()) {
            return 0;
        }
        // Gives up the last character to make room: in a full buffer of 2048, the line feed lands
        // at index 2047 and the length stays 2048.
        if (used_ == out_.size()) {
            --used_;
        }
        out_[used_++] = '\n';
        return used_;
    }

  private:
    std::span<char> out_;
    std::size_t used_ = 0;
};

}  // namespace

std::size_t format_raw_record(std::span<char> out,
                              std::chrono::sys_time<std::chrono::microseconds> when,
                              std::chrono::seconds utc_offset, spdlog::level::level_enum level,
                              std::string_view target, std::string_view file, int line,
                              std::span<const std::string_view> message) noexcept {
    using namespace std::chrono;
    // Calendar arithmetic only: no time-zone database, no locale, no allocation.
    const auto local = when + utc_offset;
    // The day is taken after the offset is added, so 23:30 UTC at +01:00 is dated the next day at
    // 00:30. Rounding down also keeps in_day from being negative.
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const auto in_day = local - day;
    const auto offset_minutes = duration_cast<minutes>(utc_offset).count();
    const long abs_minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    RawBuffer b(out);
    b.text("[");
    b.digits(static_cast<int>(date.year()), 4);
    b.text("-");
    b.digits(static_cast<unsigned>(date.month()), 2);
    b.text("-");
    b.digits(static_cast<unsigned>(date.day()), 2);
    b.text(" ");
    b.digits(duration_cast<hours>(in_day).count(), 2);
    b.text(":");
    // in_day counts microseconds since local midnight. For 10:15:02.123456 it is 36902123456: 615
    // whole minutes leave 15 after the hours, 36902 seconds leave 2, and the remainder by 1000000
    // is 123456.
    b.digits(duration_cast<minutes>(in_day).count() % 60, 2);
    b.text(":");
    b.digits(duration_cast<seconds>(in_day).count() % 60, 2);
    b.text(".");
    b.digits(in_day.count() % 1000000, 6);
    b.text(offset_minutes < 0 ? " -" : " +");
    b.digits(abs_minutes / 60, 2);
    b.text(":");
    b.digits(abs_minutes % 60, 2);
    b.text("] ");
    b.text(level_text(level));
    b.text(" [");
    b.text(target.empty() ? "<unnamed>" : target);
    b.text("] ");
    b.text(file);
    b.text(":");
    b.digits(line, 0);
    b.text(": ");
    for (std::string_view piece : message) {
        b.text(piece);
    }
    return b.finish();
}

bool has_log_file() noexcept {
    return file_logging.load();
}

// Formats on the stack and calls write directly, because a signal may have interrupted code that
// holds the heap's or spdlog's lock.
void write_panic_record(std::string_view file, int line,
                        std::span<const std::string_view> message) noexcept {
    if (!panic_records_pass.load()) {
        return;
    }
    // Standard error is the last place a crash can still be seen when there is no log file.
    int fd = raw_log_fd.load();
    if (fd < 0) {
        fd = STDERR_FILENO;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::chrono::sys_time<std::chrono::microseconds> when{
        std::chrono::seconds{now.tv_sec} + std::chrono::microseconds{now.tv_nsec / 1000}};
    // Limits the whole record, prefix included; a longer message is cut, and the line feed is
    // kept.
    char record[2048];
    const std::size_t length =
        format_raw_record(record, when, std::chrono::seconds{latest_utc_offset_s.load()},
                          spdlog::level::err, "panic", file, line, message);
    // write may accept only part of the record, so the loop continues from what is done. An
    // interrupted call is repeated; any other failure ends the attempt, as there is nowhere left
    // to report it.
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(fd, record + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The clock is read once, so the file's name and the first UTC offset come from the same moment.
// An unset variable arrives as null and gives the default filter.
std::expected<std::filesystem::path, std::string> start_logging(platform::Clock& clock) {
    return start_file_logging(".", clock.local_now(),
                              log_filter_or_default(std::getenv(level_env_var)));
}

}  // namespace tarmel::log
