/*
 * Checks how the update-check record is read, written, dated and used at program start. The text
 * tests feed tables of inputs straight to the parsing and formatting functions. The file tests
 * give the library a temporary application-data folder and then compare what it returned with the
 * bytes left on disk. Depending on the test they also look at the captured log, the requests that
 * reached a loopback server and the names left in the folder. A fake clock supplies the time, and
 * the due dates are counted from one shared instant, so results do not depend on when or where the
 * tests run.
 */
#include "model/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "captured_log.h"
#include "fake_clock.h"
#include "loopback_http.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarmel::Config;
using tarmel::UpdateCheckStatus;
using tarmel::testing::CapturedLog;
using tarmel::testing::FakeClock;
using tarmel::testing::HttpReply;
using tarmel::testing::LoopbackHttpServer;

// Log checks match on this target together with level and text, so renaming the target in the
// library breaks them even if the messages stay the same.
constexpr const char* TARGET = "Tarmel::config";

// A fresh application-data folder per test, removed afterwards.
class AppDataFolder {
  public:
    const fs::path& path() const { return root_.path(); }
    // The layout is spelled out here instead of being taken from config_path, so that the
    // ConfigPath tests have something independent to compare with.
    fs::path folder() const { return root_ / "VESK" / "tarmel"; }
    fs::path file() const { return folder() / "app.json"; }
    void write(const std::string& content) const {
        fs::create_directories(folder());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the test calls the library. Binary mode keeps the bytes exactly as given.
        std::ofstream(file(), std::ios::binary) << content;
    }
    std::string read() const { return tarmel::testing::read_text(file()); }
    // Lists what is really in the folder, so a leftover temporary file shows up as a second name.
    // The iterator gives no fixed order, which does not matter while callers expect a single
    // entry. It throws if the folder does not exist.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

  private:
    // Tests declare their AppDataFolder before the log, server and clock, so it is destroyed after
    // them and the folder outlives everything that may still use it.
    tarmel::testing::TempFolder root_{"tarmel-config"};
};

// Builds the instant by adding the time of day to midnight of the date. The parts are not
// range-checked, so an hour of 24 would simply roll into the next day.
std::chrono::system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return std::chrono::sys_days{std::chrono::year{y} / mo / d} + std::chrono::hours{h} +
           std::chrono::minutes{mi} + std::chrono::seconds{s};
}

// DEFAULT_LAST_CHECK as an instant: 2024-12-03 13:50:16 UTC.
const auto DEFAULT_INSTANT = utc(2024, 12, 3, 13, 50, 16);

// ---------------------------------------------------------------------------------------------

TEST(ConfigReading, AcceptsAndRefusesAsTheRulesSay) {
    // An expected value of nullopt means the text must be refused as a whole, with no partly
    // filled record.
    struct Case {
        const char* name;
        std::string text;
        std::optional<Config> expected;
    };
    const Config plain{"2025-01-01T00:00:00+01:00", true};
    const std::vector<Case> cases = {
        {"as written",
         R"({"last_successful_check":"2025-01-01T00:00:00+01:00","ignore_updates":true})", plain},
        {"keys reversed",
         R"({"ignore_updates":true,"last_successful_check":"2025-01-01T00:00:00+01:00"})", plain},
        {"unknown keys skipped",
         R"({"v":2,"last_successful_check":"2025-01-01T00:00:00+01:00","more":{"a":[1,{"b":null}]},)"
         R"("ignore_updates":true,"tail":[[[]]]})",
         plain},
        {"array form", R"(["2025-01-01T00:00:00+01:00",true])", plain},
        {"whitespace around", " \r\n\t[ \"x\" , false ]\n\t\r ", Config{"x", false}},
        {"date not validated on reading",
         R"({"last_successful_check":"yesterday","ignore_updates":false})",
         Config{"yesterday", false}},
        {"escaped text", R"({"last_successful_check":"a\"b\u00e9","ignore_updates":false})",
         Config{"a\"b\xC3\xA9", false}},
        {"doubled date",
         R"({"last_successful_check":"x","last_successful_check":"x","ignore_updates":false})",
         std::nullopt},
        {"doubled flag",
         R"({"ignore_updates":false,"last_successful_check":"x","ignore_updates":false})",
         std::nullopt},
        {"missing flag", R"({"last_successful_check":"x"})", std::nullopt},
        {"missing date", R"({"ignore_updates":false})", std::nullopt},
        {"number for date", R"({"last_successful_check":5,"ignore_updates":false})", std::nullopt},
        {"text for flag", R"({"last_successful_check":"x","ignore_updates":"false"})",
         std::nullopt},
        {"number for flag", R"({"last_successful_check":"x","ignore_updates":0})", std::nullopt},
        {"null date", R"({"last_successful_check":null,"ignore_updates":false})", std::nullopt},
        {"null flag", R"({"last_successful_check":"x","ignore_updates":null})", std::nullopt},
        {"object for date", R"({"last_successful_check":{},"ignore_updates":false})", std::nullopt},
        {"array of one", R"(["x"])", std::nullopt},
        {"array of three", R"(["x",false,1])", std::nullopt},
        {"array in wrong order", R"([false,"x"])", std::nullopt},
        {"trailing text", R"({"last_successful_check":"x","ignore_updates":false}x)", std::nullopt},
        {"trailing second object", R"({"last_successful_check":"x","ignore_updates":false}{})",
         std::nullopt},
        {"byte-order mark",
         "\xEF\xBB\xBF{\"last_successful_check\":\"x\",\"ignore_updates\":false}", std::nullopt},
        {"text after a NUL byte",
         std::string(R"({"last_successful_check":"x","ignore_updates":false})") + '\0' + "x",
         std::nullopt},
        {"NUL byte after the value",
         std::string(R"({"last_successful_check":"x","ignore_updates":false})") + '\0',
         std::nullopt},
        {"empty file", "", std::nullopt},
        {"not an object", "true", std::nullopt},
        {"cut short", R"({"last_successful_check":"x","ignore_upd)", std::nullopt},
    };
    for (const auto& c : cases) {
        auto config = tarmel::parse_config(c.text);
        // Once both sides agree on having a value, the comparison below may dereference both. A
        // mismatch ends the test here, so later rows are not run.
        ASSERT_EQ(config.has_value(), c.expected.has_value()) << c.name;
        if (config) {
            EXPECT_EQ(*config, *c.expected) << c.name;
        }
    }
}

TEST(ConfigWriting, IsCompactWithTheDateFirst) {
    struct Case {
        Config config;
        std::string text;
    };
    // Named rather than built inside the table: g++ 12 at -O3 reports a Config made within the
    // table's braces as maybe uninitialized where the table ends (a known false positive).
    const Config plain{"2024-12-03T14:50:16+01:00", false};
    // Holds a quote, a backslash and a newline, the characters that have to be escaped in JSON. In
    // the raw literal of the expected text they appear as three two-character escapes.
    const Config escaped{"q\"\\\n", true};
    const std::vector<Case> cases = {
        {plain, R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":false})"},
        {escaped, R"({"last_successful_check":"q\"\\\n","ignore_updates":true})"},
    };
    for (const auto& c : cases) {
        auto text = tarmel::serialize_config(c.config);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
        // Reading the text back shows that writer and reader agree on the escapes, which comparing
        // the text alone would not prove.
        auto back = tarmel::parse_config(*text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.config);
    }
    // A date text that is not valid UTF-8 cannot be written as JSON.
    EXPECT_FALSE(tarmel::serialize_config({"\xFF", false}).has_value());
}

// ---------------------------------------------------------------------------------------------

TEST(DateTexts, WrittenWithLocalOffsetAndTheFractionRule) {
    // The instant and the offset are given apart because the text shows local time: the offset is
    // added to the instant and then written at the end.
    struct Case {
        std::chrono::system_clock::time_point when;
        std::chrono::seconds offset;
        const char* text;
    };
    const auto base = utc(2026, 3, 14, 9, 0, 5);
    // The fraction takes the shortest of none, three, six or nine digits that loses nothing: 250
    // ms gives .250, 250001 us gives .250001 and 7 ns gives .000000007. Offsets can move the date
    // as well: 09:00:05 UTC at -09:30 is 23:30:05 on the day before. A zero offset is written
    // +00:00, not Z.
    const std::vector<Case> cases = {
        {base, 1h, "2026-03-14T10:00:05+01:00"},
        {base + 250ms, 1h, "2026-03-14T10:00:05.250+01:00"},
        {base + 1ms, 1h, "2026-03-14T10:00:05.001+01:00"},
        {base + 250'001us, 1h, "2026-03-14T10:00:05.250001+01:00"},
        {base + 7ns, 1h, "2026-03-14T10:00:05.000000007+01:00"},
        {base + 123'456'789ns, 1h, "2026-03-14T10:00:05.123456789+01:00"},
        {base, 0s, "2026-03-14T09:00:05+00:00"},
        {base, -(9h + 30min), "2026-03-13T23:30:05-09:30"},
        {base, 5h + 45min, "2026-03-14T14:45:05+05:45"},
        {utc(2024, 12, 31, 23, 59, 59), 2h, "2025-01-01T01:59:59+02:00"},
    };
    for (const auto& c : cases) {
        const std::string text = tarmel::format_rfc3339({c.when, c.offset});
        EXPECT_EQ(text, c.text);
        // Every text written reads back as the same instant.
        auto back = tarmel::parse_rfc3339(text);
        ASSERT_TRUE(back.has_value()) << text;
        // The parser returns whole seconds and the fraction separately, so they are added up again
        // before comparing with the original instant.
        EXPECT_EQ(std::chrono::system_clock::time_point(back->seconds) +
                      std::chrono::nanoseconds(back->nanoseconds),
                  c.when)
            << text;
    }
}

// RFC 3339 has no room for seconds in an offset. Noon UTC at 9 min 21 s is 12:09:21 local, but the
// text says 12:09:00+00:09: the 21 seconds are dropped from the clock time as well as from the
// offset. Dropping them from the offset alone would make the text read back as 12:00:21 UTC.
TEST(DateTexts, OffsetWithSecondsStillNamesTheSameInstant) {
    const auto when = utc(1900, 1, 1, 12, 0, 0);
    const std::string text = tarmel::format_rfc3339({when, 9min + 21s});
    EXPECT_EQ(text, "1900-01-01T12:09:00+00:09");
    auto back = tarmel::parse_rfc3339(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::chrono::system_clock::time_point(back->seconds), when);
}

TEST(DateTexts, ReadingAcceptsRfc3339Only) {
    // Rows that must be refused leave seconds and nanos at their defaults, which are not looked at
    // because nothing was parsed.
    struct Case {
        const char* text;
        bool valid;
        std::chrono::sys_seconds seconds{};
        std::int32_t nanos = 0;
    };
    using std::chrono::sys_seconds;
    // A lower-case t or z and a blank between date and time are accepted. The offset is taken off
    // to reach UTC: 05:50:16.5 at -08:00 is 13:50:16 plus 500,000,000 ns. A tenth fraction digit
    // does not reach the result. The offset is required and needs its colon, a dot needs at least
    // one digit, hour 24 is refused in both time and offset, and blanks at either end are not
    // trimmed. The floor is needed because DEFAULT_INSTANT has a finer unit, which does not
    // convert to seconds implicitly.
    const std::vector<Case> cases = {
        {"2024-12-03T14:50:16+01:00", true,
         sys_seconds(std::chrono::floor<std::chrono::seconds>(DEFAULT_INSTANT))},
        {"2024-12-03t13:50:16z", true,
         sys_seconds(std::chrono::floor<std::chrono::seconds>(DEFAULT_INSTANT))},
        {"2024-12-03 13:50:16Z", true,
         sys_seconds(std::chrono::floor<std::chrono::seconds>(DEFAULT_INSTANT))},
        {"2024-12-03T05:50:16.5-08:00", true,
         sys_seconds(std::chrono::floor<std::chrono::seconds>(DEFAULT_INSTANT)), 500'000'000},
        {"2024-12-03T13:50:16.1234567891Z", true,
         sys_seconds(std::chrono::floor<std::chrono::seconds>(DEFAULT_INSTANT)), 123'456'789},
        {"2024-02-29T00:00:00Z", true,
         sys_seconds(std::chrono::sys_days{std::chrono::year{2024} / 2 / 29})},
        {"2023-02-29T00:00:00Z", false},
        {"2024-12-03T14:50:16", false},
        {"2024-12-03", false},
        {"2024-13-03T14:50:16Z", false},
        {"2024-12-03T24:00:00Z", false},
        {"2024-12-03T14:60:16Z", false},
        {"2024-12-03T14:50:16+24:00", false},
        {"2024-12-03T14:50:16+0100", false},
        {"2024-12-03T14:50:16.Z", false},
        {"2024-12-03T14:50:16Z ", false},
        {"2024-12-03X14:50:16Z", false},
        {" 2024-12-03T14:50:16Z", false},
        {"", false},
        {"+2024-12-03T14:50:16Z", false},
    };
    for (const auto& c : cases) {
        auto parsed = tarmel::parse_rfc3339(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->seconds, c.seconds) << c.text;
            EXPECT_EQ(parsed->nanoseconds, c.nanos) << c.text;
        }
    }
}

// The count is seven minus the whole days elapsed, with the part-day cut towards zero. So
// 86399.999 s still gives 7 and 86400 s gives 6. For a clock behind the stored date, half a second
// cuts to 0 and gives 7, while a day and a half second cuts to -1 and gives 8. Flooring instead
// would turn that half second into a full day and give 8 too early.
TEST(DaysUntilUpdateCheck, CountsDownFromSevenAtTheBoundaries) {
    struct Case {
        const char* name;
        std::chrono::nanoseconds elapsed;
        std::int64_t days;
    };
    const std::vector<Case> cases = {
        {"just checked", 0s, 7},
        {"almost a day", 86399s + 999ms, 7},
        {"one day", 86400s, 6},
        {"six days", 6 * 86400s, 1},
        {"almost seven days", 7 * 86400s - 1ns, 1},
        {"seven days", 7 * 86400s, 0},
        {"eight days", 8 * 86400s, -1},
        {"half a second ahead", -500ms, 7},
        {"just under a day ahead", -86399s - 999ms, 7},
        {"a day ahead", -86400s, 8},
        {"a day and a half second ahead", -86400s - 500ms, 8},
        {"two days ahead", -2 * 86400s, 9},
        {"years ago", 3650 * 86400s, 7 - 3650},
    };
    for (const auto& c : cases) {
        // The clock is moved around the default date while the record stays the same. Its two-hour
        // offset differs from the record's one hour and must not matter, since the difference is
        // taken between instants.
        FakeClock clock(
            DEFAULT_INSTANT +
                std::chrono::duration_cast<std::chrono::system_clock::duration>(c.elapsed),
            2h);
        auto days = tarmel::days_until_update_check(
            Config{std::string(tarmel::DEFAULT_LAST_CHECK), false}, clock);
        ASSERT_TRUE(days.has_value()) << c.name;
        EXPECT_EQ(*days, c.days) << c.name;
    }
    // A date that cannot be parsed gives no count at all, which keeps it apart from zero or
    // negative results that mean a check is due.
    FakeClock clock;
    EXPECT_FALSE(tarmel::days_until_update_check(Config{"soon", false}, clock).has_value());
}

// ---------------------------------------------------------------------------------------------

TEST(ConfigPath, CreatesTheFolderChainOnlyWhenMissing) {
    // The temporary root starts without the two folder levels, so their presence afterwards shows
    // that config_path made them. It must not make app.json as well, because a missing file is
    // what marks a first start.
    AppDataFolder app;
    auto path = tarmel::config_path(app.path());
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(*path, app.file());
    EXPECT_TRUE(fs::is_directory(app.folder()));
    EXPECT_FALSE(fs::exists(app.file()));

    // An empty path stands for an application-data folder that could not be found. It is reported
    // as an error instead of being joined into a path relative to the working directory.
    auto none = tarmel::config_path({});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "Could not determine AppData path");
}

// A plain file where the program folder belongs is not an error for config_path, which still
// returns a path and leaves the file as it is. The trouble surfaces later, when the record is
// saved or loaded, and other tests here cover those cases.
TEST(ConfigPath, LeavesAFileInPlaceOfTheFolder) {
    AppDataFolder app;
    fs::create_directories(app.path() / "VESK");
    std::ofstream(app.folder()) << "not a folder";
    auto path = tarmel::config_path(app.path());
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(fs::is_regular_file(app.folder()));
}

TEST(SaveConfig, WritesTheWholeRecordAndTakesTheNewDate) {
    AppDataFolder app;
    // The capture is set up before the call so that a warning raised during the save is caught; a
    // successful save must log nothing.
    CapturedLog log;
    Config config{"2025-01-01T00:00:00+01:00", true};
    tarmel::save_config(app.path(), config, "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(config.last_successful_check, "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(app.read(),
              R"({"last_successful_check":"2026-03-14T10:00:00+01:00","ignore_updates":true})");

    // Saving without a date keeps the one already in the record. Only the flag was changed here,
    // so the earlier stamp has to appear again in the file.
    config.ignore_updates = false;
    tarmel::save_config(app.path(), config);
    EXPECT_EQ(app.read(),
              R"({"last_successful_check":"2026-03-14T10:00:00+01:00","ignore_updates":false})");
    // The file is replaced, no temporary file is left behind.
    EXPECT_EQ(app.folder_entries(), std::vector<std::string>{"app.json"});
    EXPECT_TRUE(log.records().empty());
}

TEST(SaveConfig, StampsWithTheClocksLocalTime) {
    AppDataFolder app;
    // The instant is 09:00:00.250 UTC with an offset of one hour, so the stamp must read
    // 10:00:00.250+01:00 in the record and on disk alike.
    FakeClock clock(utc(2026, 3, 14, 9, 0, 0) + 250ms, 1h);
    Config config{"old", false};
    tarmel::save_config(app.path(), config, tarmel::rfc3339_now(clock));
    EXPECT_EQ(config.last_successful_check, "2026-03-14T10:00:00.250+01:00");
    EXPECT_EQ(
        app.read(),
        R"({"last_successful_check":"2026-03-14T10:00:00.250+01:00","ignore_updates":false})");
}

TEST(SaveConfig, FailedWriteKeepsThePreviousFile) {
    AppDataFolder app;
    const std::string previous =
        R"({"last_successful_check":"2025-01-01T00:00:00+01:00","ignore_updates":false})";
    app.write(previous);
    CapturedLog log;
    Config config{"2025-01-01T00:00:00+01:00", false};
    // A date that cannot be written as JSON makes the write fail part-way.
    tarmel::save_config(app.path(), config, std::string("\xFF\xFE"));
    // The caller's record takes the new date even though it could not be written, so after a
    // failure memory and disk differ. The old file must survive byte for byte, with no
    // half-written companion beside it.
    EXPECT_EQ(config.last_successful_check, "\xFF\xFE");
    EXPECT_EQ(app.read(), previous);
    EXPECT_EQ(app.folder_entries(), std::vector<std::string>{"app.json"});
    EXPECT_TRUE(log.contains(spdlog::level::warn, TARGET, "Couldn't update config file"));
}

// A link into a folder of dot-files is written through; a file without write permission is not
// written at all, even for a user whom the permission bits do not stop.
TEST(SaveConfig, WritesThroughALinkAndLeavesAReadOnlyFileAlone) {
    struct Case {
        const char* name;
        bool link;          // app.json links to dots/app.json, which holds the record
        bool target_there;  // the record exists before the write
        fs::perms mode;     // of the record
        bool written;
    };
    using fs::perms;
    // The group-read bit is part of the test. Since a save replaces the file, the new one has to
    // be given the old mode on purpose, and the permission check at the end of the loop would
    // notice if it were not.
    const auto usual = perms::owner_read | perms::owner_write | perms::group_read;
    const std::vector<Case> cases = {
        {"a link to the record", true, true, usual, true},
        {"a link to a record yet to be made", true, false, usual, true},
        {"a read-only record", false, true, perms::owner_read | perms::group_read, false},
        {"a link to a read-only record", true, true, perms::owner_read, false},
    };
    const std::string previous =
        R"({"last_successful_check":"2025-01-01T00:00:00+01:00","ignore_updates":false})";
    const std::string stamped =
        R"({"last_successful_check":"2026-03-14T10:00:00+01:00","ignore_updates":false})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDataFolder app;
        const fs::path dots = app.path() / "dots";
        fs::create_directories(app.folder());
        fs::create_directories(dots);
        // The record is the file that really holds the bytes. In the link rows app.json is only
        // the way to it.
        const fs::path record = c.link ? dots / "app.json" : app.file();
        if (c.link) {
            // The target comes first and need not exist. In the row whose record is yet to be made
            // this leaves a dangling link, and the save has to create the file it points to.
            fs::create_symlink(record, app.file());
        }
        if (c.target_there) {
            // The content goes in before the mode is set, because a read-only file could no longer
            // be filled by an ordinary user.
            std::ofstream(record) << previous;
            fs::permissions(record, c.mode);
        }
        CapturedLog log;
        Config config{"2025-01-01T00:00:00+01:00", false};
        tarmel::save_config(app.path(), config, "2026-03-14T10:00:00+01:00");
        // The record is read at its own path, so a save that only replaced the link would be found
        // out here.
        EXPECT_EQ(tarmel::testing::read_text(record), c.written ? stamped : previous);
        EXPECT_EQ(log.contains(spdlog::level::warn, TARGET, "Couldn't update config file"),
                  !c.written);
        // Renaming a new file onto app.json itself would turn the link into a regular file and cut
        // it off from the record.
        EXPECT_EQ(fs::is_symlink(app.file()), c.link);
        // A record that did not exist before has no earlier mode to keep, so its permissions are
        // left out.
        if (c.target_there) {
            EXPECT_EQ(fs::status(record).permissions(), c.mode);
        }
        EXPECT_EQ(app.folder_entries(), std::vector<std::string>{"app.json"});
    }
}

// A named pipe where the record should be, or at the end of its link, is no record: it stays
// a pipe, and the write is reported like any other that failed.
TEST(SaveConfig, LeavesANamedPipeAlone) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a named pipe" : "a named pipe");
        AppDataFolder app;
        fs::create_directories(app.folder());
        const fs::path pipe = link ? app.path() / "pipe" : app.file();
        // Opening a pipe for writing normally waits until somebody reads from it. A save that
        // opened it like a regular file would hang here instead of failing.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        if (link) {
            fs::create_symlink(pipe, app.file());
        }
        CapturedLog log;
        Config config{"2025-01-01T00:00:00+01:00", false};
        tarmel::save_config(app.path(), config, "2026-03-14T10:00:00+01:00");
        EXPECT_TRUE(log.contains(spdlog::level::warn, TARGET, "Couldn't update config file"));
        EXPECT_TRUE(fs::is_fifo(pipe));
        EXPECT_EQ(fs::is_symlink(app.file()), link);
        EXPECT_EQ(app.folder_entries(), std::vector<std::string>{"app.json"});
    }
}

// Two ways for a save to have nowhere to write: no path can be formed at all, or a path is formed
// but its parent is a plain file. Both end in the same warning, and the caller learns of the
// failure only through the log.
TEST(SaveConfig, FailuresAreLoggedAndTheCopyKeepsTheNewDate) {
    struct Case {
        const char* name;
        bool app_data_known;
        bool folder_is_a_file;
    };
    const std::vector<Case> cases = {
        {"no application-data folder", false, false},
        {"program folder taken by a file", true, true},
    };
    for (const auto& c : cases) {
        AppDataFolder app;
        if (c.folder_is_a_file) {
            fs::create_directories(app.path() / "VESK");
            std::ofstream(app.folder()) << "x";
        }
        CapturedLog log;
        Config config{"old", false};
        tarmel::save_config(c.app_data_known ? app.path() : fs::path{}, config, "new");
        EXPECT_EQ(config.last_successful_check, "new") << c.name;
        EXPECT_TRUE(log.contains(spdlog::level::warn, TARGET, "Couldn't update config file"))
            << c.name;
    }
}

// ---------------------------------------------------------------------------------------------

const std::string LIST_WITH_UPDATE =
    R"({"applications":[{"display_name":"Tarmel","project_name":"tarmel","latest_version":"1.1.0",)"
    R"("release_date":"2025-02-01","manual_download":"https://x.example.com/dl"}]})";

TEST(StartupCheck, FirstStartCreatesTheFileAndChecksAtOnce) {
    AppDataFolder app;
    LoopbackHttpServer server({HttpReply::json(LIST_WITH_UPDATE)});
    // The default fake time has to lie at least seven days after DEFAULT_LAST_CHECK, otherwise the
    // check would not be due on a first start.
    FakeClock clock;
    auto result = tarmel::load_config_and_check_updates(app.path(), clock, server.url());
    // The file still holds the default date although the check succeeded. Loading and checking
    // does not stamp the record; that takes a separate save_config call with a new date.
    EXPECT_EQ(app.read(),
              R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":false})");
    ASSERT_TRUE(result.config.has_value());
    EXPECT_EQ(*result.config, (Config{std::string(tarmel::DEFAULT_LAST_CHECK), false}));
    EXPECT_EQ(result.status, UpdateCheckStatus::Checked);
    ASSERT_TRUE(result.update.has_value());
    EXPECT_EQ(result.update->latest_version, "1.1.0");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(StartupCheck, DecidesByAgeFlagAndDate) {
    // The since_default field is added to DEFAULT_INSTANT to set the clock. One row stops a
    // nanosecond short of a week, so the table needs a system clock that counts nanoseconds.
    struct Case {
        const char* name;
        std::string date;
        bool ignore;
        std::chrono::system_clock::duration since_default;
        UpdateCheckStatus status;
        bool requested;
        std::string info_line;  // empty: none expected
    };
    const std::string def(tarmel::DEFAULT_LAST_CHECK);
    // The limit is 7 * 86400 = 604800 s, and reaching it exactly is enough. The flag is decided
    // before the date is parsed, so an invalid date with the flag set gives Ignored, not
    // ConfigError. A future date is simply not due. In the last row 05:50:16 at -08:00 is 13:50:16
    // UTC, the default instant, so a week later the check is due.
    const std::vector<Case> cases = {
        {"one second short of a week", def, false, 604799s, UpdateCheckStatus::NotDue, false, ""},
        {"a hair short of a week", def, false, 604800s - 1ns, UpdateCheckStatus::NotDue, false, ""},
        {"exactly a week", def, false, 604800s, UpdateCheckStatus::Checked, true, ""},
        {"long overdue", def, false, 400 * 86400s, UpdateCheckStatus::Checked, true, ""},
        {"date in the future", def, false, -3 * 86400s, UpdateCheckStatus::NotDue, false, ""},
        {"ignored", def, true, 400 * 86400s, UpdateCheckStatus::Ignored, false, "Updates ignored"},
        {"ignored with an invalid date", "not a date", true, 0s, UpdateCheckStatus::Ignored, false,
         "Updates ignored"},
        {"invalid date", "not a date", false, 0s, UpdateCheckStatus::ConfigError, false,
         "Error while comparing datetimes"},
        {"date in another offset", "2024-12-03T05:50:16-08:00", false, 604800s,
         UpdateCheckStatus::Checked, true, ""},
    };
    for (const auto& c : cases) {
        AppDataFolder app;
        auto file = tarmel::serialize_config({c.date, c.ignore});
        ASSERT_TRUE(file.has_value());
        app.write(*file);
        LoopbackHttpServer server({HttpReply::json(R"({"applications":[]})")});
        // The five-hour offset matches none of the stored dates, so a comparison of local times
        // instead of instants would shift the rows next to the limit.
        FakeClock clock(DEFAULT_INSTANT + c.since_default, 5h);
        CapturedLog log;
        auto result = tarmel::load_config_and_check_updates(app.path(), clock, server.url());
        EXPECT_EQ(result.status, c.status) << c.name;
        ASSERT_TRUE(result.config.has_value()) << c.name;
        // The record comes back even when its date is invalid. ConfigError therefore does not
        // imply a missing record: here the file was readable and only the comparison failed.
        EXPECT_EQ(*result.config, (Config{c.date, c.ignore})) << c.name;
        EXPECT_FALSE(result.update.has_value()) << c.name;
        EXPECT_EQ(server.requests().size(), c.requested ? 1u : 0u) << c.name;
        if (!c.info_line.empty()) {
            EXPECT_TRUE(log.contains(spdlog::level::info, TARGET, c.info_line)) << c.name;
        }
        // The decision never writes an existing file.
        EXPECT_EQ(app.read(), *file) << c.name;
    }
}

TEST(StartupCheck, PassesOnTheOutcomeOfAFailedCheck) {
    AppDataFolder app;
    tarmel::testing::RefusingPort port;
    FakeClock clock;
    // No file exists yet, so the default record is created and a check is due at once. The refused
    // connection affects only the status, and the record is still handed back.
    auto result = tarmel::load_config_and_check_updates(app.path(), clock, port.url());
    EXPECT_EQ(result.status, UpdateCheckStatus::NoConnection);
    EXPECT_TRUE(result.config.has_value());
    EXPECT_FALSE(result.update.has_value());
}

TEST(StartupCheck, UnreadableOrUnreachableFileGivesNoRecord) {
    // A row sets either content or folder_is_a_file, not both. Writing the content creates the
    // program folder, and opening that folder as a file afterwards would fail without notice.
    struct Case {
        const char* name;
        std::optional<std::string> content;  // written as app.json when present
        bool app_data_known = true;
        bool folder_is_a_file = false;
    };
    const std::vector<Case> cases = {
        {"bad JSON", std::string("{nope")},
        {"doubled key",
         std::string(
             R"({"ignore_updates":false,"ignore_updates":false,"last_successful_check":"x"})")},
        {"byte-order mark", std::string("\xEF\xBB\xBF"
                                        R"({"last_successful_check":"x","ignore_updates":false})")},
        {"trailing text", std::string(R"({"last_successful_check":"x","ignore_updates":false};)")},
        {"no application-data folder", std::nullopt, false},
        {"program folder taken by a file", std::nullopt, true, true},
    };
    // A file that is present but unreadable is not treated like a missing one: no default record
    // is written over it and no request is sent. The user's text stays as it was, so it can still
    // be repaired by hand.
    for (const auto& c : cases) {
        AppDataFolder app;
        if (c.content) {
            app.write(*c.content);
        }
        if (c.folder_is_a_file) {
            fs::create_directories(app.path() / "VESK");
            std::ofstream(app.folder()) << "x";
        }
        LoopbackHttpServer server({HttpReply::json(R"({"applications":[]})")});
        FakeClock clock;
        CapturedLog log;
        auto result = tarmel::load_config_and_check_updates(
            c.app_data_known ? app.path() : fs::path{}, clock, server.url());
        EXPECT_FALSE(result.config.has_value()) << c.name;
        EXPECT_EQ(result.status, UpdateCheckStatus::ConfigError) << c.name;
        EXPECT_FALSE(result.update.has_value()) << c.name;
        EXPECT_TRUE(server.requests().empty()) << c.name;
        EXPECT_TRUE(
            log.contains(spdlog::level::info, TARGET, "Error while checking config file data"))
            << c.name;
        if (c.content) {
            EXPECT_EQ(app.read(), *c.content) << c.name << ": an unreadable file is left alone";
        }
    }
}

// Whatever stands in place of the file, the start goes on without a record instead of waiting
// for a writer, reading for ever or filling the memory; and nothing there is touched.
TEST(StartupCheck, ConfigThatIsNoSmallFileGivesNoRecord) {
    // Each row brings its own check, because the objects cannot all be compared by content:
    // reading the pipe could wait for a writer, and reading the endless device would not finish.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> untouched;
    };
    const std::string record =
        R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":true})";
    // A record the reading rules accept (blanks may follow it), only too large.
    const std::string padded =
        record + std::string(tarmel::MAX_CONFIG_FILE_SIZE + 1 - record.size(), ' ');
    // A failed ASSERT inside one of these functions returns from that function only, and the loop
    // goes on with the row. The last two rows refer to padded, which has to outlive the table.
    const std::vector<Case> cases = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a link to an endless device",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
        {"a file larger than any record",
         [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << padded; },
         [&](const fs::path& p) { return tarmel::testing::read_text(p) == padded; }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDataFolder app;
        fs::create_directories(app.folder());
        // The program folder must exist by now, since none of the make functions creates parent
        // folders.
        c.make(app.file());
        LoopbackHttpServer server({HttpReply::json(R"({"applications":[]})")});
        FakeClock clock;
        CapturedLog log;
        auto result = tarmel::load_config_and_check_updates(app.path(), clock, server.url());
        EXPECT_FALSE(result.config.has_value());
        EXPECT_EQ(result.status, UpdateCheckStatus::ConfigError);
        EXPECT_TRUE(server.requests().empty());
        EXPECT_TRUE(
            log.contains(spdlog::level::info, TARGET, "Error while checking config file data"));
        EXPECT_TRUE(c.untouched(app.file()));
        EXPECT_EQ(app.folder_entries(), std::vector<std::string>{"app.json"});
    }
}

// Shows that reading is more lenient than writing: both accepted forms come back as the plain
// object, and the unknown key is lost on the first save.
TEST(StartupCheck, ExtraKeyAndArrayFormAreReadAndRewrittenAsTheObject) {
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"extra key",
         R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":true,"later":1})"},
        {"array form", R"(["2024-12-03T14:50:16+01:00",true])"},
    };
    for (const auto& c : cases) {
        AppDataFolder app;
        app.write(c.content);
        FakeClock clock;
        // No server is needed, because the flag is set in both rows and the call ends with Ignored
        // before it would send a request.
        auto result =
            tarmel::load_config_and_check_updates(app.path(), clock, "http://127.0.0.1:9/");
        EXPECT_EQ(result.status, UpdateCheckStatus::Ignored) << c.name;
        ASSERT_TRUE(result.config.has_value()) << c.name;
        // Saved without a new date, so any difference from the original text comes from the form
        // alone.
        tarmel::save_config(app.path(), *result.config);
        EXPECT_EQ(app.read(),
                  R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":true})")
            << c.name;
    }
}

}  // namespace
