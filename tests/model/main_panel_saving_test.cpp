/*
 * Checks when saving is allowed, how single and repeated captures reach their files, and what the
 * status line and the log report afterwards. Repeated captures work through flags in the App: a
 * start creates the file, an append request is turned into a row by service_multi_requests, and a
 * stop or finish request closes the capture with its result. The tests set these flags by hand, in
 * the order a running window would. Times passed as plain numbers feed the status line, while the
 * fake clock drives the capture timing.
 */
#include "model/main_panel_saving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "captured_log.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "model/app.h"
#include "model/save_file.h"
#include "model/traces.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using spdlog::level::err;
using spdlog::level::info;
using testing::CapturedLog;
namespace fs = std::filesystem;

// The log name of the panel. Records of the file writer carry "Tarmel::save_file" instead, so the
// tests can tell which of the two reported something.
constexpr const char* kPanel = "Tarmel::main_panel";

class MainPanelSaving : public testing::FilesFixture {
  protected:
    // Lists the regular files directly in the folder; subfolders are neither listed nor entered.
    // The order is whatever directory_iterator yields, which the standard leaves open.
    std::vector<fs::path> files_in(const fs::path& folder) const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                out.push_back(entry.path());
            }
        }
        return out;
    }
    CapturedLog log;
};

TEST(SaveRules, FileNameTracesAndDevice) {
    struct Case {
        const char* name;
        bool auto_naming;
        bool trace_data;
        bool connected;
        bool single;
        bool multi;
    };
    // The rows follow two rules that share one condition, a typed name or automatic naming. A
    // single save also needs trace data, and a multi save needs a connection. The fourth and the
    // last row separate them, each allowing just one kind.
    const Case cases[] = {
        {"", true, true, true, true, true},       {"", false, true, true, false, false},
        {"x", false, true, true, true, true},     {"", true, false, true, false, true},
        {"x", false, false, false, false, false}, {"x", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.auto_naming ? " auto" : "") +
                     (c.trace_data ? " data" : "") + (c.connected ? " connected" : ""));
        App app = testing::TestServices{}.app();
        app.save_options.file_name = c.name;
        app.save_options.auto_naming = c.auto_naming;
        app.connected = c.connected;
        if (c.trace_data) {
            // One filled trace is enough, and it is deliberately not the first, so a rule that
            // looked only at index 0 would fail.
            app.traces.traces[3].data = Spectrum(2048, 1.0);
        }
        EXPECT_EQ(single_save_allowed(app), c.single);
        EXPECT_EQ(multi_save_allowed(app), c.multi);
    }
}

TEST_F(MainPanelSaving, FreezeEstimateDecidesBetweenWarningAndImmediateStart) {
    struct Case {
        CaptureMode mode;
        double exposure_ms;
        std::uint64_t count;
        double timeout_s;
        const char* warning;  // nullptr: starts at once
    };
    // A burst asks first once its estimate reaches 1 s. At 10 ms each spectrum counts 12.4 ms, so
    // 80 take 0.992 s and start at once, while 81 take 1.0044 s and ask. For triggers the timeout
    // decides instead: 10 s asks and 0.5 s does not.
    const Case cases[] = {
        {CaptureMode::Burst, 10.0, 80, 10.0, nullptr},
        {CaptureMode::Burst, 10.0, 81, 10.0,
         "This action will temporarily freeze the program for approximately 1.00s."},
        {CaptureMode::Burst, 1000.0, 2, 10.0,
         "This action will temporarily freeze the program for approximately 2.00s."},
        // The exposure counts at least 0.1 ms: 2.5 ms x 400 = 1 s exactly asks first.
        {CaptureMode::Burst, 0.012, 400, 10.0,
         "This action will temporarily freeze the program for approximately 1.00s."},
        {CaptureMode::Burst, 0.012, 399, 10.0, nullptr},
        {CaptureMode::Trigger, 10.0, 10, 10.0,
         "This action will temporarily freeze the program until either\n10 trigger events occur "
         "or 10s have passed."},
        {CaptureMode::Trigger, 10.0, 3, 12.5,
         "This action will temporarily freeze the program until either\n3 trigger events occur "
         "or 12.5s have passed."},
        {CaptureMode::Trigger, 10.0, 3, 0.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        App& a = app();
        a.capture_mode = c.mode;
        a.exposure_ms = c.exposure_ms;
        a.multi_count = c.count;
        a.trigger_timeout_s = c.timeout_s;
        // All cases share the fixture's App, so the flags of the previous case must be cleared or
        // they would satisfy the checks below.
        a.multi_running = a.freeze_warning_pending = a.last_save_multi = false;
        a.freeze_warning_text.clear();
        start_multi_capture(a, 5.0);
        // Set in both outcomes, even when the capture is still waiting for the warning to be
        // answered.
        EXPECT_TRUE(a.last_save_multi);
        EXPECT_EQ(a.freeze_warning_pending, c.warning != nullptr);
        EXPECT_EQ(a.multi_running, c.warning == nullptr);
        EXPECT_EQ(a.freeze_warning_text, c.warning ? c.warning : "");
    }
    EXPECT_TRUE(files_in(dir_).empty()) << "bursts and triggered captures write after capturing";
    app().exposure_ms = 10.0;
    app().multi_count = 81;
    // 81 x 12.4 ms = 1004.4 ms, checked to the nanosecond because the warning text rounds it to
    // 1.00s.
    EXPECT_EQ(burst_freeze_estimate(app()), 1004400000ns);
}

TEST_F(MainPanelSaving, PeriodicStartCreatesTheFileAndRestartsTheCount) {
    App& a = app();
    a.capture_mode = CaptureMode::Periodic;
    // A count left over from an earlier capture, which the start has to reset to 0.
    a.multi_done = 7;
    // Moves the clock off its starting value, so multi_last can match only if the start really
    // reads the clock.
    services_.clock->advance(3s);
    start_multi_capture(a, 12.0);
    EXPECT_TRUE(a.multi_running);
    EXPECT_EQ(a.multi_done, 0u);
    EXPECT_EQ(a.multi_last, services_.clock->monotonic_now());
    ASSERT_TRUE(a.save_options.multi_path.has_value());
    EXPECT_TRUE(fs::exists(*a.save_options.multi_path));
    EXPECT_TRUE(log.contains(info, kPanel, "Started capturing multispectra in periodic mode."));
    // Created, not saved: the status line waits for the rows.
    EXPECT_EQ(a.save_options.multi_saved_at, SaveOptions::kNever);
}

TEST_F(MainPanelSaving, StartingOverFinishesTheRunningPeriodicFileWithAllItsRows) {
    App& a = app();
    a.capture_mode = CaptureMode::Periodic;
    a.latest_spectrum = Spectrum(2048, 100.0);
    start_multi_capture(a, 10.0);
    const fs::path first = a.save_options.multi_path.value();
    a.multi_append_request = true;
    // Turns the request into the first row of the first file. The count of 2 below is reached only
    // if the later row follows it.
    service_multi_requests(a, 11.0);
    // The second measurement was taken in the frame of the new start: its row is still due.
    a.latest_spectrum = Spectrum(2048, 200.0);
    a.multi_append_request = true;
    a.multi_done = 2;
    // Drops the records so far, so the success and finish messages found below must come from the
    // second start.
    log.clear();

    services_.clock->advance(1s);
    start_multi_capture(a, 12.0);
    // Counts the lines that are not "#" comments and takes off the three leading ones, so 5 such
    // lines mean 2 spectra. The file must hold at least those three, or the unsigned result would
    // wrap.
    auto spectrum_rows = [&](const fs::path& path) {
        std::size_t n = 0;
        for (const std::string& line : read_lines(path)) {
            n += !line.starts_with("#");
        }
        return n - 3;  // wavelengths, background and reference come first
    };
    EXPECT_EQ(spectrum_rows(first), 2u);
    EXPECT_TRUE(log.contains(info, "Tarmel::save_file",
                             "Successfully saved file 'Some(\"" + first.string() + "\")'."));
    EXPECT_TRUE(log.contains(info, kPanel, "Finished capturing multispectra in periodic mode."));
    // A request left standing would write the old spectrum again as the first row of the new file,
    // which must still have none.
    EXPECT_FALSE(a.multi_append_request);
    EXPECT_TRUE(a.multi_running);
    EXPECT_EQ(a.multi_done, 0u);
    ASSERT_NE(a.save_options.multi_path, first);
    EXPECT_EQ(spectrum_rows(a.save_options.multi_path.value()), 0u);
}

TEST_F(MainPanelSaving, FinishAndStopKeepAFailureOnShow) {
    // LostRow makes the only append fail, LostThenWritten follows it with two that succeed, and
    // NoFile points the capture at a folder that does not exist.
    enum class Fault { None, LostRow, LostThenWritten, NoFile };
    struct Case {
        bool stop;  // "Stop" rather than the end of the count
        Fault fault;
        const char* lost;  // the count record at the end, if rows were lost
    };
    const Case cases[] = {
        {true, Fault::None, nullptr},
        {true, Fault::LostRow, "Lost 1 of 1 rows"},
        {false, Fault::None, nullptr},
        {false, Fault::LostRow, "Lost 1 of 1 rows"},
        // Rows written after a lost one do not make the capture a success.
        {true, Fault::LostThenWritten, "Lost 1 of 3 rows"},
        {false, Fault::LostThenWritten, "Lost 1 of 3 rows"},
        // A file that could not be made is not saved, with or without rows.
        {true, Fault::NoFile, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.stop ? "stop " : "end ") + std::to_string(static_cast<int>(c.fault)));
        // Success and loss are judged by the presence or absence of records, so those of earlier
        // cases must not remain.
        log.clear();
        services_.clock->advance(1s);
        App& a = app();
        SaveOptions& o = a.save_options;
        a.capture_mode = CaptureMode::Periodic;
        a.latest_spectrum = Spectrum(2048, 5.0);
        o.folder = c.fault == Fault::NoFile ? dir_ / "missing" : dir_;
        start_multi_capture(a, 1.0);
        // Dereferenced for NoFile too: the start has to record the path it tried even when the
        // file could not be made.
        const fs::path path = *o.multi_path;
        if (c.fault == Fault::LostRow || c.fault == Fault::LostThenWritten) {
            // With the file moved away the append finds nothing to write to and the row is lost.
            // Moving it back afterwards lets later rows and the end of the capture reach the same
            // path.
            fs::rename(path, dir_ / "away.csv");
            a.multi_append_request = true;
            service_multi_requests(a, 2.0);
            fs::rename(dir_ / "away.csv", path);
        }
        if (c.fault == Fault::LostThenWritten) {
            // Two good rows after the lost one give 1 lost of 3, which shows that the total counts
            // attempted rows and not written ones.
            for (int i = 0; i < 2; ++i) {
                a.multi_append_request = true;
                service_multi_requests(a, 3.0);
            }
        }
        const bool failed = c.fault != Fault::None;
        // Sets up the two ways a capture ends. A stop finds it still running, whereas at the end
        // of the count it is no longer running and a finish request is pending.
        a.multi_running = c.stop;
        a.multi_finish_request = !c.stop;
        if (c.stop) {
            stop_periodic_capture(a, 9.0);
        } else {
            service_multi_requests(a, 9.0);
        }
        EXPECT_FALSE(a.multi_running);
        EXPECT_FALSE(a.multi_finish_request);
        EXPECT_EQ(o.multi_failed, failed);
        // The end shows its result, a failure as well as a success.
        EXPECT_EQ(o.multi_saved_at, 9.0);
        EXPECT_TRUE(log.contains(info, kPanel,
                                 c.stop ? "Finished capturing multispectra in periodic mode."
                                        : "Finshed capturing multispectra in periodic mode."));
        // Comparing with !failed checks both directions: the success record must appear after a
        // good capture and must be absent after a failed one.
        EXPECT_EQ(log.contains(info, "Tarmel::save_file",
                               "Successfully saved file 'Some(\"" + path.string() + "\")'."),
                  !failed);
        if (c.lost) {
            EXPECT_TRUE(
                log.contains(spdlog::level::warn, "Tarmel::save_file",
                             std::string(c.lost) + " of file '\"" + path.string() + "\"'."));
        }
    }
}

TEST_F(MainPanelSaving, SingleSaveRecordsItsResultAndLogsIt) {
    App& a = app();
    // Starts from the opposite value, so the check below shows that the single save really
    // switches it.
    a.last_save_multi = true;
    a.traces.traces[0].data = Spectrum(2048, 3.0);
    a.traces.traces[0].visible = true;
    save_single_and_record(a, 4.0);
    EXPECT_FALSE(a.last_save_multi);
    EXPECT_FALSE(a.save_options.single_failed);
    EXPECT_FALSE(a.save_options.status_dismissed);
    EXPECT_EQ(a.save_options.single_saved_at, 4.0);
    ASSERT_TRUE(a.save_options.single_path.has_value());
    EXPECT_TRUE(log.contains(
        info, kPanel,
        "Successfully saved file 'Some(\"" + a.save_options.single_path->string() + "\")'."));
    // The result shown follows the kind saved last, so after this save it must carry the time of
    // the single one.
    EXPECT_EQ(main_panel_save_result(a).saved_at, 4.0);
    // The folder's content after the good save. Each failure below must leave exactly this, with
    // no partly written file added.
    const auto saved = files_in(dir_);

    // Each failure names the file it was to write and says why.
    struct Case {
        const char* name;  // nullptr: automatic naming
        bool missing_folder;
        std::uint64_t disk_room;  // 0: no limit
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, true, 0, "No such file or directory"},
        {"my \"run\"", true, 0, "No such file or directory"},
        // The disk fills up while the file is written: no part of it stays.
        {nullptr, false, 100, "File too large"},
        {"run", false, 5000, "File too large"},
    };
    double now = 6.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        a.save_options.auto_naming = c.name == nullptr;
        a.save_options.file_name = c.name ? c.name : "";
        a.save_options.folder = c.missing_folder ? dir_ / "missing" : dir_;
        // Preset to dismissed, so a failure has to bring the status line back by itself.
        a.save_options.status_dismissed = true;
        now += 1.0;
        services_.clock->advance(1s);
        {
            // The limit lives only in this block. It must end before the checks, since otherwise
            // it would still apply to whatever they write.
            std::optional<testing::FileSizeLimit> full;
            if (c.disk_room > 0) {
                full.emplace(c.disk_room);
            }
            save_single_and_record(a, now);
        }
        EXPECT_TRUE(a.save_options.single_failed);
        EXPECT_FALSE(a.save_options.status_dismissed);
        EXPECT_EQ(a.save_options.single_saved_at, now);
        ASSERT_TRUE(a.save_options.single_path.has_value());
        // The expected text goes through quoted_path because one typed name contains quotation
        // marks itself.
        EXPECT_TRUE(log.contains(
            err, kPanel,
            "Failed to save file '" + quoted_path(*a.save_options.single_path) + "': " + c.reason));
        EXPECT_EQ(files_in(dir_), saved);
    }

    // A refused name made no path: the record names what was typed. The saving folder lies
    // inside the test's own, so that a file that escaped it would be seen there, and no file of
    // another program in a shared folder can be taken for one.
    a.save_options.auto_naming = false;
    a.save_options.file_name = "../up";
    const fs::path inner = dir_ / "inner";
    fs::create_directory(inner);
    a.save_options.folder = inner;
    save_single_and_record(a, 20.0);
    EXPECT_TRUE(a.save_options.single_failed);
    EXPECT_FALSE(a.save_options.single_path.has_value());
    const std::string refusal =
        "Refused the file name \"../up\": a typed name must not contain \"/\" or be \".\" or "
        "\"..\"";
    EXPECT_TRUE(log.contains(err, kPanel, "Failed to save file '\"../up\"': " + refusal));
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::save_file", refusal + "."));
    EXPECT_EQ(files_in(dir_), saved);
    EXPECT_TRUE(files_in(inner).empty());
    // This is where "../up" would lead from the inner folder, with the extension added.
    EXPECT_FALSE(fs::exists(dir_ / "up.csv"));
}

// The flags react to a spectrum appearing, not to its being there, so a choice made by hand
// survives the repeated calls to update_auto_includes.
TEST_F(MainPanelSaving, IncludeFlagsFollowTheSpectraOnce) {
    App& a = app();
    SaveOptions& o = a.save_options;
    update_auto_includes(a);
    EXPECT_FALSE(o.include_background);

    a.background = Spectrum(2048, 1.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_background);
    // Switched off by hand, it stays off while that Background exists.
    o.include_background = false;
    update_auto_includes(a);
    EXPECT_FALSE(o.include_background);

    a.reference = Spectrum(2048, 2.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_reference);
    // Absorbance is kept while the Reference exists; the call after its deletion is the one that
    // has to return the rows to Raw.
    o.data_mode = YMode::Absorbance;
    update_auto_includes(a);
    EXPECT_EQ(o.data_mode, YMode::Absorbance);

    // Deleting the Reference returns the rows to Raw and drops its flag.
    a.reference.reset();
    update_auto_includes(a);
    EXPECT_EQ(o.data_mode, YMode::Raw);
    EXPECT_FALSE(o.include_reference);
    EXPECT_FALSE(o.include_background);

    // A new Background after a deletion switches its flag on again.
    a.background.reset();
    // This call registers the deletion. If the old Background were replaced between two calls, an
    // update that compares with the previous call could not tell the new one from the old.
    update_auto_includes(a);
    a.background = Spectrum(2048, 1.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_background);
}

TEST(SaveStatus, ShowsTwoSecondsThenUntilThePointerMoves) {
    struct Case {
        double saved_at, now;
        bool dismissed;
        bool shown;
    };
    // The status shows for 2 s after a save, and beyond that until it is dismissed. Saved at 10,
    // it is still visible at 12.0 and hidden at 12.001 if dismissed, yet visible at 500 if not. A
    // time of kNever overrides both.
    const Case cases[] = {
        {SaveOptions::kNever, 100.0, true, false},
        // A kind never saved stays hidden although another kind's result cleared the flag.
        {SaveOptions::kNever, 100.0, false, false},
        {10.0, 10.0, true, true},
        {10.0, 12.0, true, true},
        {10.0, 12.001, true, false},
        {10.0, 500.0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save_status_visible(c.saved_at, c.now, c.dismissed), c.shown)
            << c.saved_at << " " << c.now << " " << c.dismissed;
    }
}

}  // namespace
}  // namespace tarmel
