/*
 * Checks logging from the level setting down to the file that a dying process leaves behind. Some
 * tests call the filter, file name and record functions directly with fixed times and compare the
 * exact text. Others start the log child through run_child and judge its wait status, its standard
 * error and its log file, which parse_records splits into fields. The time zone and the log sinks
 * belong to the whole process, so the TimeZone guard restores the former and the test that opens a
 * log file clears the latter at its end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using spdlog::level::level_enum;
using tarmel::log::LogFilter;

using tarmel::testing::read_text;
using tarmel::testing::TempFolder;

// One log line taken apart. From "[2025-02-26 10:15:02.123456 +05:30]" the timestamp is
// "2025-02-26 10:15:02.123456" and the offset "+05:30", both without the brackets.
struct Record {
    std::string timestamp;
    std::string offset;
    std::string level;
    std::string target;
    std::string file;
    int line = 0;
    std::string message;
};

// Every line of a log file must be one record in the file's format; a line that is not fails.
std::vector<Record> parse_records(const std::string& text) {
    // Built once, on the first call. The file part cannot cross a blank, so colons and digits
    // inside the message stay in the message.
    static const std::regex format(
        R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}) ([+-]\d{2}:\d{2})\] )"
        R"((ERROR|WARN|INFO|DEBUG|TRACE) \[([^\]]+)\] (\S+):(\d+): (.*)$)");
    std::vector<Record> records;
    std::istringstream lines(text);
    std::string line;
    // The newline that ends the last record does not produce an extra empty line, and an empty
    // text gives no records.
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, format)) {
            ADD_FAILURE() << "not a log record: " << line;
            // The failure is already noted and does not stop the test, so the remaining lines are
            // still read.
            continue;
        }
        // The matches point into line, so they are copied into the record before the next getline
        // overwrites it.
        records.push_back({m[1], m[2], m[3], m[4], m[5], std::stoi(m[6]), m[7]});
    }
    return records;
}

// Lists each entry whatever its name, so a caller that expects exactly one file also notices stray
// ones. The order is that of the directory, which is unspecified.
std::vector<fs::path> log_files(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        found.push_back(e.path());
    }
    return found;
}

struct ChildResult {
    // The raw value from waitpid, to be read with WIFEXITED, WIFSIGNALED and their companions.
    int status = 0;
    std::string standard_error;
};

// Runs the log child in `dir` with the given extra environment entries; with `removed`, the child
// removes `dir` once it works there.
ChildResult run_child(const fs::path& dir, const std::string& mode,
                      const std::vector<std::string>& env, bool removed = false) {
    // Placed beside `dir`, not in it: for ".../work" it is ".../work.stderr". Inside, it would be
    // counted by log_files, and it would keep the child from removing the folder, since rmdir
    // needs an empty one.
    fs::path err = dir.parent_path() / (dir.filename().string() + ".stderr");
    std::vector<std::string> args = {TARMEL_LOG_CHILD, dir.string(), mode};
    if (removed) {
        args.emplace_back("removed");
    }
    // These pointers lead into the strings of args, so args must be complete by now; a later
    // append could move the strings. The null pointer at the end marks the end of the list for
    // posix_spawn.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The child gets these entries alone and nothing of the test's own environment, so a
    // TARMEL_LOG or TZ set outside cannot change the results. A copy is needed because envp takes
    // pointers to non-const characters.
    std::vector<std::string> env_copy = env;
    env_copy.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> envp;
    for (auto& e : env_copy) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 2 in the child only; the test's own standard error is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Reports failure by its return value, not through errno.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    ChildResult result;
    // Once this returns the child has ended, so its standard error and its log file have their
    // final content.
    waitpid(pid, &result.status, 0);
    result.standard_error = read_text(err);
    fs::remove(err);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Level settings

struct SpecCase {
    const char* text;
    // Whether parse_log_filter accepts the text.
    bool parses;
    // The default that log_filter_or_default arrives at. It is checked for refused texts too,
    // which is why those cases say warn.
    level_enum default_level;
    std::vector<std::pair<const char*, level_enum>> expected;  // target -> level
};

TEST(LogFilter, ParsesDefaultsAndTargetLevels) {
    using namespace spdlog::level;
    // Entries are separated by commas, and empty ones are skipped as long as something remains:
    // "info," parses, " , " does not. A second default, a target without a level or an unknown
    // level makes the whole setting invalid. Where several targets fit, the more specific one
    // decides: with Tarmel=debug and Tarmel::config=trace, "Tarmel::config::x" gets trace, whereas
    // "Tarmel::configuration" is only covered by Tarmel and gets debug.
    const SpecCase cases[] = {
        {"warn", true, warn, {{"Tarmel", warn}}},
        {"TRACE", true, trace, {{"Tarmel::config", trace}}},
        {" info ", true, info, {}},
        {"off", true, off, {{"Tarmel", off}}},
        {"warn,Tarmel::config=info",
         true,
         warn,
         {{"Tarmel::config", info}, {"Tarmel", warn}, {"Tarmel::updates", warn}}},
        // A target level covers the targets below it, but not names that merely start alike.
        {"error,Tarmel=debug,Tarmel::config=trace",
         true,
         err,
         {{"Tarmel", debug},
          {"Tarmel::save_file", debug},
          {"Tarmel::config", trace},
          {"Tarmel::config::x", trace},
          {"Tarmel::configuration", debug},
          {"Tarmelx", err},
          {"panic", err}}},
        // Without a default the program's own default stays, so errors elsewhere still show.
        {"Tarmel::panels=trace", true, warn, {{"Tarmel::panels", trace}, {"Tarmel", warn}}},
        {"info,", true, info, {}},
        {"", false, warn, {}},
        {" , ", false, warn, {}},
        {"verbose", false, warn, {}},
        {"warn,info", false, warn, {}},
        {"=info", false, warn, {}},
        {"Tarmel::config=loud", false, warn, {}},
        {"Tarmel::config", false, warn, {}},
        {"warn;Tarmel=info", false, warn, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto filter = tarmel::log::parse_log_filter(c.text);
        ASSERT_EQ(filter.has_value(), c.parses);
        auto effective = tarmel::log::log_filter_or_default(c.text);
        EXPECT_EQ(effective.default_level, c.default_level);
        for (const auto& [target, level] : c.expected) {
            EXPECT_EQ(effective.level_for(target), level) << target;
        }
        // A refused setting is dropped as a whole, so none of its target levels may survive.
        if (!c.parses) {
            EXPECT_TRUE(effective.targets.empty());
        }
    }
    // getenv returns a null pointer for a variable that is not set, so null must work like a
    // missing setting.
    EXPECT_EQ(tarmel::log::log_filter_or_default(nullptr).default_level, warn);
}

// ---------------------------------------------------------------------------------------------
// File name and record format

TEST(LogFile, NameUsesLocalStartTime) {
    struct Case {
        sys_time<milliseconds> utc;
        // Added to the UTC time to get local time, so it is negative west of Greenwich.
        seconds offset;
        const char* name;
    };
    // The first case drops the fraction: 09:15:02.900 plus one hour is named 10-15-02, not 03. The
    // other two cross a date line: 02:00:05 on 1 January less five hours falls in the old year,
    // and 23:59:59 plus 5:30 is 05:29:59 on the next day.
    const Case cases[] = {
        {sys_days{2025y / 2 / 26} + 9h + 15min + 2s + 900ms, 1h,
         "VESK_Logging_2025-02-26_10-15-02.log"},
        {sys_days{2025y / 1 / 1} + 2h + 5s, -5h, "VESK_Logging_2024-12-31_21-00-05.log"},
        {sys_days{2026y / 7 / 4} + 23h + 59min + 59s, 5h + 30min,
         "VESK_Logging_2026-07-05_05-29-59.log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarmel::log::log_file_name({c.utc, c.offset}), c.name);
    }
}

// Sets the time zone of the whole process for one scope and puts the former one back at its end.
// As the environment is shared, it must not be used while other threads read the time zone.
class TimeZone {
  public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            // Copied at once, because the setenv below may invalidate the pointer that getenv
            // returned.
            saved_ = old;
        }
        setenv("TZ", tz, 1);
        // Makes the C library take over the new TZ; localtime_r, for one, is not required to look
        // at it by itself.
        tzset();
    }
    ~TimeZone() {
        // An unset TZ has to be unset again and not set to "", since an empty value means UTC
        // while an unset one means the system's zone.
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

TEST(LogFile, RecordFormat) {
    TimeZone tz("Asia/Kolkata");
    auto formatter = tarmel::log::make_record_formatter();
    // 04:45:02 UTC is 10:15:02 at +05:30. The extra 789 nanoseconds check that the fraction is cut
    // to six digits and not rounded up to .123457.
    auto when = sys_days{2025y / 2 / 26} + 4h + 45min + 2s + 123456us + 789ns;
    struct Case {
        const char* logger;
        level_enum level;
        spdlog::source_loc source;
        const char* expected;
    };
    // The level names are the file's own, WARN and ERROR for warn and err. The last case has
    // neither a logger name nor a source location, and both gaps must be filled with "<unnamed>"
    // so that the line keeps its shape.
    const Case cases[] = {
        {"Tarmel::config",
         spdlog::level::warn,
         {"src/model/config.cpp", 42, "f"},
         "[2025-02-26 10:15:02.123456 +05:30] WARN [Tarmel::config] src/model/config.cpp:42: "
         "the text\n"},
        {"Tarmel",
         spdlog::level::err,
         {"src/main.cpp", 7, "f"},
         "[2025-02-26 10:15:02.123456 +05:30] ERROR [Tarmel] src/main.cpp:7: the text\n"},
        {"Tarmel",
         spdlog::level::info,
         {"a.cpp", 1, "f"},
         "[2025-02-26 10:15:02.123456 +05:30] INFO [Tarmel] a.cpp:1: the text\n"},
        {"Tarmel",
         spdlog::level::debug,
         {"a.cpp", 1, "f"},
         "[2025-02-26 10:15:02.123456 +05:30] DEBUG [Tarmel] a.cpp:1: the text\n"},
        {"Tarmel",
         spdlog::level::trace,
         {"a.cpp", 1, "f"},
         "[2025-02-26 10:15:02.123456 +05:30] TRACE [Tarmel] a.cpp:1: the text\n"},
        {"",
         spdlog::level::warn,
         {},
         "[2025-02-26 10:15:02.123456 +05:30] WARN [<unnamed>] <unnamed>:0: the text\n"},
    };
    for (const auto& c : cases) {
        // Built by hand instead of through a logger, so that the time can be set to a fixed value.
        spdlog::details::log_msg msg(c.source, c.logger, c.level, "the text");
        // The clock's own duration differs between platforms and may be coarser than nanoseconds,
        // hence the explicit cast.
        msg.time = time_point_cast<spdlog::log_clock::duration>(when);
        spdlog::memory_buf_t out;
        formatter->format(msg, out);
        EXPECT_EQ(std::string(out.data(), out.size()), c.expected);
    }
}

// The offset is -12600 seconds. Plain division splits that into -3 hours and -30 minutes, but only
// one sign may appear in the text. The half hour makes a mistake visible, and 12:00 UTC must read
// 08:30.
TEST(LogFile, NegativeOffsetKeepsItsSign) {
    TimeZone tz("America/St_Johns");  // -03:30 in winter
    auto formatter = tarmel::log::make_record_formatter();
    spdlog::details::log_msg msg({"a.cpp", 3, "f"}, "Tarmel", spdlog::level::warn, "x");
    msg.time = time_point_cast<spdlog::log_clock::duration>(sys_days{2025y / 1 / 10} + 12h);
    spdlog::memory_buf_t out;
    formatter->format(msg, out);
    EXPECT_EQ(std::string(out.data(), out.size()),
              "[2025-01-10 08:30:00.000000 -03:30] WARN [Tarmel] a.cpp:3: x\n");
}

// The signal handler's records are made without the time-zone code and without allocating; they
// must read exactly as the logger's own.
TEST(LogFile, RawRecordsMatchTheLoggersRecords) {
    struct Case {
        const char* tz;
        sys_time<microseconds> when;
        level_enum level;
        const char* target;
        spdlog::source_loc source;
    };
    // Chosen for number formatting: a fraction that needs leading zeros (000007), a line number of
    // seven digits and a line number of 0, an empty target, a leap day, and a time that local
    // conversion moves back into the previous year.
    const Case cases[] = {
        {"Asia/Kolkata",
         sys_days{2025y / 2 / 26} + 4h + 45min + 2s + 123456us,
         spdlog::level::err,
         "panic",
         {"src/platform/fatal.cpp", 76, "f"}},
        {"America/St_Johns",
         sys_days{2025y / 1 / 1} + 2h + 5s + 7us,
         spdlog::level::warn,
         "Tarmel",
         {"a.cpp", 1234567, "f"}},
        {"UTC",
         sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999999us,
         spdlog::level::trace,
         "",
         {"b.cpp", 0, "f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        TimeZone tz(c.tz);
        // The raw formatter takes the offset as an argument, so it is worked out here from the
        // zone set above, for the very moment of the record.
        const std::time_t t = system_clock::to_time_t(c.when);
        std::tm local{};
        localtime_r(&t, &local);
        spdlog::details::log_msg msg(c.source, c.target, c.level, "a record: 42");
        msg.time = time_point_cast<spdlog::log_clock::duration>(c.when);
        spdlog::memory_buf_t expected;
        tarmel::log::make_record_formatter()->format(msg, expected);

        // Joined, the pieces give "a record: 42", the same text as the message passed to the
        // logger's formatter above.
        const std::string_view pieces[] = {"a record", ": ", "42"};
        char out[256];
        const auto length =
            tarmel::log::format_raw_record(out, c.when, seconds{local.tm_gmtoff}, c.level, c.target,
                                           c.source.filename, c.source.line, pieces);
        EXPECT_EQ(std::string_view(out, length),
                  std::string_view(expected.data(), expected.size()));

        // Cut short to fit, a record still ends its line.
        char small[20];
        // The buffer of 20 takes 19 bytes of the record and the newline. In the first case that
        // leaves "[2025-02-26 10:15:0". The returned length, not a terminator, tells where the
        // text ends.
        const auto cut =
            tarmel::log::format_raw_record(small, c.when, seconds{local.tm_gmtoff}, c.level,
                                           c.target, c.source.filename, c.source.line, pieces);
        EXPECT_EQ(std::string(small, cut), std::string(expected.data(), 19) + "\n");
    }
}

// Records reach the file as they are logged (the logger stays open while the file is read), a
// start within the same second appends to the earlier file, and the per-target levels hold.
TEST(LogFile, WritesAtOnceAppendsAndFiltersPerTarget) {
    // Made before the levels are chosen: it must follow them all the same.
    auto early = tarmel::log::logger("Tarmel::config");
    TempFolder dir;
    // 09:00 UTC at +1h, so the file name carries 10-00-00. The earlier file gets its name from the
    // same value and is therefore the one that logging opens.
    tarmel::platform::LocalDateTime start{sys_days{2026y / 3 / 14} + 9h, 1h};
    auto earlier = dir.path() / tarmel::log::log_file_name(start);
    { std::ofstream(earlier) << "[earlier start]\n"; }
    auto filter = tarmel::log::parse_log_filter("warn,Tarmel::config=info");
    ASSERT_TRUE(filter);
    auto path = tarmel::log::start_file_logging(dir.path(), start, *filter);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, earlier);

    // Keep the four calls and logged_at below together, with no line added between them: __LINE__
    // - 4 is meant to be the line of the first call, and the warning is expected two lines after
    // it.
    TLOG_INFO("Tarmel::config", "Config file read.");
    TLOG_INFO("Tarmel", "not at this level");
    TLOG_WARN("Tarmel", "No device found.");
    TLOG_DEBUG("Tarmel::config", "not at this level either");
    const int logged_at = __LINE__ - 4;

    auto text = read_text(*path);
    // Shows that the file was continued, not emptied. It has to hold before the prefix is cut off
    // for parse_records, which would refuse that line.
    ASSERT_TRUE(text.starts_with("[earlier start]\n"));
    auto records = parse_records(text.substr(std::string("[earlier start]\n").size()));
    // Of the four calls two remain: Tarmel::config lets info through but not debug, and Tarmel
    // falls under the default, warn, which drops its info record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].target, "Tarmel::config");
    EXPECT_EQ(records[0].message, "Config file read.");
    EXPECT_EQ(records[0].file, "tests/platform/log_file_test.cpp");
    EXPECT_EQ(records[1].level, "WARN");
    EXPECT_EQ(records[1].target, "Tarmel");
    EXPECT_EQ(records[1].line, logged_at + 2);
    // Drops the file sink, so that later tests do not go on logging into this test's file.
    tarmel::log::set_sinks({});
}

TEST(LogFile, UncreatableFileIsAnError) {
    TempFolder dir;
    // A regular file stands where the folder should be. Nothing can be created below it, even by
    // root, whom permission bits would not stop.
    std::ofstream(dir.path() / "plain_file") << "x";
    auto path = tarmel::log::start_file_logging(dir.path() / "plain_file", {}, LogFilter{});
    ASSERT_FALSE(path);
    EXPECT_NE(path.error().find("Could not create the log file"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// A real process: file name, format, levels from the environment

struct EnvCase {
    const char* log_env;                // nullptr: unset
    std::vector<std::string> expected;  // "LEVEL target" in order
};

TEST(LogProcess, LevelsFromTheEnvironment) {
    // For each target the child logs once at each of five levels, from trace up to error. The
    // default of warn keeps the last two, which makes eight records for four targets.
    const std::vector<std::string> warn_and_error = {"WARN Tarmel",
                                                     "ERROR Tarmel",
                                                     "WARN Tarmel::config",
                                                     "ERROR Tarmel::config",
                                                     "WARN Tarmel::config::detail",
                                                     "ERROR Tarmel::config::detail",
                                                     "WARN Other",
                                                     "ERROR Other"};
    // A setting that does not parse ("loud") must act like none at all. In the last case "off"
    // silences Other completely, while Tarmel gives all five records and Tarmel::config, together
    // with the target below it, only its errors.
    const EnvCase cases[] = {
        {nullptr, warn_and_error},
        {"loud", warn_and_error},
        {"error,Tarmel::config=info",
         {"ERROR Tarmel", "INFO Tarmel::config", "WARN Tarmel::config", "ERROR Tarmel::config",
          "INFO Tarmel::config::detail", "WARN Tarmel::config::detail",
          "ERROR Tarmel::config::detail", "ERROR Other"}},
        {"off,Tarmel=trace,Tarmel::config=error",
         {"TRACE Tarmel", "DEBUG Tarmel", "INFO Tarmel", "WARN Tarmel", "ERROR Tarmel",
          "ERROR Tarmel::config", "ERROR Tarmel::config::detail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log_env ? c.log_env : "(unset)");
        TempFolder dir;
        // The child does not inherit the zone, so it is handed over here; the offset check below
        // relies on it.
        std::vector<std::string> env = {"TZ=Asia/Kolkata"};
        if (c.log_env) {
            env.push_back(std::string("TARMEL_LOG=") + c.log_env);
        }
        auto result = run_child(dir.path(), "records", env);
        ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)
            << result.standard_error;
        // Holds for the invalid setting as well, so that one is ignored without a message.
        EXPECT_EQ(result.standard_error, "");

        auto files = log_files(dir.path());
        ASSERT_EQ(files.size(), 1u);
        std::string name = files[0].filename().string();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(
            name, m,
            std::regex(R"(VESK_Logging_(\d{4}-\d{2}-\d{2})_(\d{2})-(\d{2})-(\d{2})\.log)")));
        // Puts the parts of the file name into the layout of a record's timestamp, such as
        // "2025-02-26 10:15:02". Both then have 19 characters with the largest unit first, so
        // comparing them as strings compares the times.
        std::string started = m[1].str() + " " + m[2].str() + ":" + m[3].str() + ":" + m[4].str();

        std::vector<std::string> seen;
        for (const auto& r : parse_records(read_text(files[0]))) {
            seen.push_back(r.level + " " + r.target);
            EXPECT_EQ(r.offset, "+05:30");
            EXPECT_GE(r.timestamp.substr(0, 19), started) << "record before the start";
            EXPECT_EQ(r.file, "tests/platform/log_child.cpp");
            EXPECT_GT(r.line, 0);
            EXPECT_TRUE(r.message.ends_with("from " + r.target)) << r.message;
        }
        // Compares the order as well as the content, so a missing, doubled or misplaced record
        // fails.
        EXPECT_EQ(seen, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Panic records

TEST(PanicRecord, MessageForm) {
    EXPECT_EQ(tarmel::panic::panic_message("main", "Unexpected index", "src/model/traces.cpp", 88),
              "thread 'main' panicked at 'Unexpected index': src/model/traces.cpp:88");
}

// One way for the child to die and the traces expected of it. The last two members have defaults
// so that most cases can leave them out.
struct PanicCase {
    const char* mode;
    int signal;                          // that ends the process
    std::optional<std::string> pattern;  // of the one record's message; none: no record
    std::vector<std::string> env = {};
    const char* standard_error = "";  // a pattern; the default: nothing at all
};

// However the process ends, the log file holds one panic record and the process ends as it would
// have without the hook; the level setting that drops error records drops these too.
TEST(PanicRecord, EveryWayOfDyingLeavesOneRecord) {
    const std::string signal_record = R"(thread 'main' panicked at 'fatal signal )";
    // Uncaught exceptions end in abort, so they raise SIGABRT after their record is written, and
    // that signal must not add a second one. The forged text must stay within one line: its line
    // break appears as a backslash and an "n". The records carry the target "panic", which is why
    // "off,Tarmel=trace" drops them and "off,panic=error" lets them through.
    const PanicCase cases[] = {
        {"fatal", SIGABRT,
         R"(thread 'main' panicked at 'Unexpected index': tests/platform/log_child\.cpp:\d+)"},
        {"throw", SIGABRT, R"(thread 'main' panicked at 'device table corrupt': <unnamed>:0)"},
        {"throw_forged", SIGABRT,
         R"(thread 'main' panicked at 'cannot read data\\n\[2026-01-01 00:00:00\.000000 )"
         R"(\+00:00\] ERROR \[panic\] x\.cpp:1: forged': <unnamed>:0)"},
        {"throw_int", SIGABRT, R"(thread 'main' panicked at 'Box<Any>': <unnamed>:0)"},
        {"terminate", SIGABRT,
         R"(thread 'main' panicked at 'std::terminate called without an active exception': )"
         R"(<unnamed>:0)"},
        {"thread_throw", SIGABRT, R"(thread '<unnamed>' panicked at 'band index': <unnamed>:0)"},
        {"named_thread_throw", SIGABRT,
         R"(thread 'sampler' panicked at 'band index': <unnamed>:0)"},
        {"segv", SIGSEGV, signal_record + R"(SIGSEGV \(invalid memory reference\)': <unnamed>:0)"},
        {"named_thread_segv", SIGSEGV,
         R"(thread 'sampler' panicked at 'fatal signal SIGSEGV \(invalid memory reference\)': )"
         R"(<unnamed>:0)"},
        {"stack_overflow", SIGSEGV, signal_record + R"(SIGSEGV \(invalid memory reference\)'.*)"},
        {"bus", SIGBUS, signal_record + R"(SIGBUS \(bus error\)': <unnamed>:0)"},
        {"ill", SIGILL, signal_record + R"(SIGILL \(illegal instruction\)': <unnamed>:0)"},
        {"fpe", SIGFPE,
         signal_record + R"(SIGFPE \(erroneous arithmetic operation\)': <unnamed>:0)"},
        {"abort", SIGABRT, signal_record + R"(SIGABRT \(abort\)': <unnamed>:0)"},
        // The library's assertion prints its own line before it aborts.
        {"imgui_assert",
         SIGABRT,
         signal_record + R"(SIGABRT \(abort\)': <unnamed>:0)",
         {},
         "Assertion .*failed"},
        {"segv", SIGSEGV, std::nullopt, {"TARMEL_LOG=off"}},
        {"fatal", SIGABRT, std::nullopt, {"TARMEL_LOG=off,Tarmel=trace"}},
        {"segv", SIGSEGV, signal_record + ".*", {"TARMEL_LOG=off,panic=error"}},
    };
    for (const auto& c : cases) {
        // Some modes occur more than once, so the setting is added to tell them apart in a
        // failure.
        SCOPED_TRACE(std::string(c.mode) + (c.env.empty() ? "" : " " + c.env[0]));
        TempFolder dir;
        // The default level keeps error records, so the panic record needs no setting.
        auto result = run_child(dir.path(), c.mode, c.env);
        // The process has to be ended by the signal itself. A handler that wrote its record and
        // then called exit would fail here.
        EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.signal)
            << "status " << result.status;
        // An empty pattern is found in any text, so for the default the second condition demands
        // that nothing was printed.
        EXPECT_TRUE(std::regex_search(result.standard_error, std::regex(c.standard_error)) &&
                    (*c.standard_error != '\0' || result.standard_error.empty()))
            << result.standard_error;
        auto files = log_files(dir.path());
        ASSERT_EQ(files.size(), 1u);
        auto records = parse_records(read_text(files[0]));
        // The log file exists in this case too, as checked above, but it must hold no record.
        if (!c.pattern) {
            EXPECT_EQ(records.size(), 0u);
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, "ERROR");
        EXPECT_EQ(records[0].target, "panic");
        // regex_match has to cover the whole message, so text before or after the expected form
        // fails as well.
        EXPECT_TRUE(std::regex_match(records[0].message, std::regex(*c.pattern)))
            << records[0].message;
    }
}

// When no log file can be made (its folder read-only, or gone as here, which stops root as well)
// a crash still leaves its record: on standard error, after the line saying there is no log file.
TEST(PanicRecord, WithoutALogFileTheRecordGoesToStandardError) {
    const std::string signal_record = R"(thread 'main' panicked at 'fatal signal )";
    const PanicCase cases[] = {
        {"fatal", SIGABRT,
         R"(thread 'main' panicked at 'Unexpected index': tests/platform/log_child\.cpp:\d+)"},
        {"throw", SIGABRT, R"(thread 'main' panicked at 'device table corrupt': <unnamed>:0)"},
        {"named_thread_throw", SIGABRT,
         R"(thread 'sampler' panicked at 'band index': <unnamed>:0)"},
        {"segv", SIGSEGV, signal_record + R"(SIGSEGV \(invalid memory reference\)': <unnamed>:0)"},
        {"stack_overflow", SIGSEGV, signal_record + R"(SIGSEGV \(invalid memory reference\)'.*)"},
        {"abort", SIGABRT, signal_record + R"(SIGABRT \(abort\)': <unnamed>:0)"},
        // The level setting holds as it does for the log file.
        {"fatal", SIGABRT, std::nullopt, {"TARMEL_LOG=off"}},
        {"segv", SIGSEGV, std::nullopt, {"TARMEL_LOG=off"}},
        {"segv", SIGSEGV, signal_record + ".*", {"TARMEL_LOG=off,panic=error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.env.empty() ? "" : " " + c.env[0]));
        TempFolder tmp;
        // A folder of its own below the temporary one, because the child removes it. The captured
        // standard error is written next to it, in the folder that stays.
        const fs::path dir = tmp / "work";
        fs::create_directory(dir);
        auto result = run_child(dir, c.mode, c.env, true);
        EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.signal)
            << "status " << result.status;
        // Makes sure the removal took place; otherwise the child could have created its log file
        // and the case would prove nothing.
        EXPECT_FALSE(fs::exists(dir));

        const std::string no_file = "Could not create the log file ";
        ASSERT_TRUE(result.standard_error.starts_with(no_file)) << result.standard_error;
        // Skips the first line, which gives the reason for the missing file, and reads the rest as
        // records. Without a line break find returns npos, adding one wraps to 0, and the whole
        // text goes to parse_records, which reports it as no record.
        const auto records =
            parse_records(result.standard_error.substr(result.standard_error.find('\n') + 1));
        // The level setting suppresses the record only; the line about the log file was still
        // required above.
        if (!c.pattern) {
            EXPECT_EQ(records.size(), 0u);
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << result.standard_error;
        EXPECT_EQ(records[0].level, "ERROR");
        EXPECT_EQ(records[0].target, "panic");
        EXPECT_TRUE(std::regex_match(records[0].message, std::regex(*c.pattern)))
            << records[0].message;
    }
}

// Before the hook is installed (say, in a tool without a log file) a stop still says why.
TEST(PanicRecord, WithoutHookTheMessageGoesToStandardError) {
    // EXPECT_DEATH runs the call in a child process and searches its standard error for the
    // pattern. The digits are written [0-9]+ and not \d+, because googletest uses POSIX extended
    // expressions here, which have no \d.
    EXPECT_DEATH(tarmel::fatal("Unexpected index"),
                 R"(panicked at 'Unexpected index': tests/platform/log_file_test\.cpp:[0-9]+)");
}

}  // namespace
