// The Main Panel's saving against the simulated instrument: the whole frame (update, top bar,
// pages) runs in a headless context on a fake clock, and the files written are read back with a
// plain split at the delimiter and compared with the frames the simulator sent.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../model/device_fixture.h"
#include "../model/files_fixture.h"
#include "captured_log.h"
#include "model/app.h"
#include "model/data_text.h"
#include "model/save_file.h"
#include "model/traces.h"
#include "plain_file.h"
#include "ui_driver.h"
#include "views/app_update.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using spdlog::level::err;
using spdlog::level::info;
using testing::CapturedLog;
using testing::expected_spectrum;
using testing::MeasuringInstrument;
using testing::PlainFile;
using testing::read_plain;
using testing::TestServices;
using testing::UiDriver;
namespace fs = std::filesystem;

bool all_nan(const std::vector<double>& row) {
    return row.size() == 2048 &&
           std::all_of(row.begin(), row.end(), [](double v) { return std::isnan(v); });
}

std::vector<double> frame_row(std::uint64_t frame) {
    const Spectrum s = expected_spectrum(frame);
    return {s.begin(), s.end()};
}

// The lines of a text file, each without its line feed.
std::vector<std::string> text_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(testing::read_text(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// `count` copies of `value`, tab-separated.
std::string tab_row(const std::string& value, std::size_t count) {
    std::string row;
    for (std::size_t i = 0; i < count; ++i) {
        row += (i == 0 ? "" : "\t") + value;
    }
    return row;
}

// A fresh program against the instrument: what it sends first, and the first files it saves,
// show the settings it starts with (10 ms exposure, one average, ten for a Background, bursts of
// ten) and the save options it starts with (the Documents folder, automatic names, the
// one-line-per-item header, tab-separated values with a decimal dot, the wavelength row, no
// Background or Reference row, raw counts).
TEST(FirstSession, WhatTheProgramSendsAndSavesShowsItsStartingSettings) {
    MeasuringInstrument inst;
    TestServices ts;
    const testing::TempFolder documents("tarmel_first_session");
    ts.documents_dir = documents.path();
    App app = ts.app();
    ts.show(&inst.sim);
    UiDriver ui([&] { update(app, false, standard_pages()); }, {1280, 2600});
    ui.run_frames(2);
    ASSERT_TRUE(app.connected);
    const auto connection = inst.sim.commands();
    const auto tint = std::find_if(connection.rbegin(), connection.rend(),
                                   [](const auto& line) { return line.starts_with("*PARA:TINT"); });
    ASSERT_NE(tint, connection.rend());
    EXPECT_EQ(*tint, "*PARA:TINT 10");
    // Nothing is measured before it is asked for.
    for (const std::string& line : connection) {
        EXPECT_FALSE(line.starts_with("*meas")) << line;
    }

    // The settings already match the instrument's: the measurement needs nothing before it.
    inst.sim.clear_transcript();
    ui.press(ui::Key::Space);
    std::vector<std::string> sent = inst.sim.commands();
    ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(sent);
    EXPECT_TRUE(sent[0].starts_with("*meas:dark")) << sent[0];

    ui.press(ui::Key::S, {.ctrl = true});
    std::vector<fs::path> saved(fs::directory_iterator(documents.path()), {});
    ASSERT_EQ(saved.size(), 1u);
    const std::string name = saved[0].filename().string();
    EXPECT_TRUE(name.starts_with("VESK-Spectra_") && name.ends_with(".csv")) << name;
    const std::vector<std::string> lines = text_lines(saved[0]);
    ASSERT_EQ(lines.size(), 9u + 8u);
    const std::vector<std::string> header(lines.begin() + 3, lines.begin() + 9);
    EXPECT_EQ(header, (std::vector<std::string>{
                          "# Exposure Time [ms]: 10",
                          "# Number of Averages: 1",
                          "# Trace Mode: Raw",
                          "# Rows: Wavelength [um], !Background, !Reference, Trace*",
                          "# Columns: Pixel[0:2047]",
                          "#",
                      }));
    const std::string& wavelengths = lines[9];
    EXPECT_EQ(std::count(wavelengths.begin(), wavelengths.end(), '\t'), 2047);
    EXPECT_NE(wavelengths.find('.'), std::string::npos);
    EXPECT_EQ(wavelengths.find(','), std::string::npos);
    // The instrument's wavelengths in μm, to four decimals.
    std::vector<double> um;
    for (const double w : app.x_axes[XAxisUnit::Micrometre].values) {
        um.push_back(round_spectrum_value(w));
    }
    EXPECT_EQ(read_plain(saved[0]).rows[0], um);
    const std::string nan_row = tab_row("NaN", 2048);
    EXPECT_EQ(lines[10], nan_row);
    EXPECT_EQ(lines[11], nan_row);
    std::string counts;
    for (const double v : expected_spectrum(0)) {
        if (!counts.empty()) {
            counts += '\t';
        }
        counts += std::to_string(static_cast<int>(v));
    }
    EXPECT_EQ(lines[12], counts) << "trace 1 in raw counts";
    for (std::size_t i = 13; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], nan_row) << "hidden trace " << i - 11;
    }

    // Multi-spectra: a burst of ten frames.
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ui.run_frames(1);
    ASSERT_TRUE(app.save_options.multi_path.has_value());
    const PlainFile multi = read_plain(*app.save_options.multi_path);
    ASSERT_EQ(multi.header.size(), 10u);
    EXPECT_EQ(multi.header[6], "# Capture Mode: Burst");
    EXPECT_EQ(multi.rows.size(), 3u + 10u);

    // A Background is taken with ten averages, the next spectrum with one again.
    inst.sim.clear_transcript();
    ASSERT_TRUE(ui.click("Capture Background"));
    ui.run_frames(1);
    ui.press(ui::Key::Space);
    sent = inst.sim.commands();
    ASSERT_EQ(sent.size(), 4u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "*PARA:AVER 10");
    EXPECT_TRUE(sent[1].starts_with("*meas:dark")) << sent[1];
    EXPECT_EQ(sent[2], "*PARA:AVER 1");
    EXPECT_TRUE(sent[3].starts_with("*meas:dark")) << sent[3];
}

class SavingWithInstrument : public ::testing::Test {
  protected:
    void SetUp() override {
        app.save_options.folder = folder;
        ts.show(&inst.sim);
        ui.run_frames(2);
        ASSERT_TRUE(app.connected);
        inst.sim.clear_transcript();
    }

    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            out.push_back(e.path());
        }
        return out;
    }
    std::size_t commands(const std::string& prefix) const {
        const auto lines = inst.sim.transcript();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.starts_with(prefix); }));
    }
    bool status_shows(const char* text) const { return ui.find(text) != nullptr; }

    void open_more_saving_options() {
        ASSERT_TRUE(ui.click("More saving options"));
        ui.run_frames(1);
        ASSERT_NE(ui.find("Save Multi Spectra"), nullptr);
    }
    // The spectrum rows of the multi-spectra file, after its three fixed rows.
    std::vector<std::vector<double>> multi_rows() const {
        EXPECT_TRUE(app.save_options.multi_path.has_value());
        if (!app.save_options.multi_path) {
            return {};
        }
        PlainFile file = read_plain(*app.save_options.multi_path);
        EXPECT_EQ(file.header.size(), 10u);
        EXPECT_GE(file.rows.size(), 3u);
        if (file.rows.size() < 3) {
            return {};
        }
        return {file.rows.begin() + 3, file.rows.end()};
    }
    // One periodic interval of the default 10 ms exposure and 1 s setting.
    void next_period() {
        ts.clock->advance(1010ms);
        ui.run_frames(1);
    }

    MeasuringInstrument inst;
    TestServices ts;
    App app = ts.app();
    CapturedLog log;
    UiDriver ui{[this] { update(app, false, standard_pages()); }, {1280, 2600}};
    testing::TempFolder folder_{"tarmel_saving"};
    const fs::path folder = folder_.path();
};

TEST_F(SavingWithInstrument, SingleSaveOfTwoTraces) {
    ui.press(ui::Key::Space);
    ASSERT_TRUE(ui.click("Trace 2"));
    ui.press(ui::Key::Space);
    app.traces.traces[2].visible = true;  // shown but empty: its row cannot be made
    ui.press(ui::Key::S, {.ctrl = true});

    ASSERT_EQ(files().size(), 1u);
    ASSERT_EQ(app.save_options.single_path, files()[0]);
    EXPECT_TRUE(files()[0].filename().string().starts_with("VESK-Spectra_2026-03-14_"));
    const PlainFile file = read_plain(files()[0]);
    ASSERT_EQ(file.header.size(), 9u);
    EXPECT_EQ(file.header[0], "# Software: Tarmel v1.0.2");
    EXPECT_EQ(file.header[1], "# Device Serial Number: SIMULATOR");
    ASSERT_EQ(file.rows.size(), 8u);
    EXPECT_EQ(file.rows[0].size(), 2048u);  // the wavelengths
    EXPECT_TRUE(all_nan(file.rows[1]));
    EXPECT_TRUE(all_nan(file.rows[2]));
    EXPECT_EQ(file.rows[3], frame_row(0));
    EXPECT_EQ(file.rows[4], frame_row(1));
    EXPECT_TRUE(file.rows[5].empty());
    EXPECT_TRUE(all_nan(file.rows[6]));
    EXPECT_TRUE(all_nan(file.rows[7]));

    EXPECT_TRUE(status_shows("File saved successfully!"));
    EXPECT_EQ(log.count(info, "Tarmel::main_panel",
                        "Successfully saved file 'Some(\"" + files()[0].string() + "\")'."),
              1u);
}

TEST_F(SavingWithInstrument, AFailedSingleSaveLeavesNothingAndTheNextOneSucceeds) {
    ui.press(ui::Key::Space);
    const fs::path bad_folders[] = {folder / "missing", testing::read_only_folder(folder)};
    for (const fs::path& bad : bad_folders) {
        SCOPED_TRACE(bad);
        app.save_options.folder = bad;
        log.clear();
        ui.press(ui::Key::S, {.ctrl = true});
        EXPECT_TRUE(app.save_options.single_failed);
        EXPECT_TRUE(status_shows("Failed to save file"));
        EXPECT_TRUE(status_shows("bytes://images/cross.png"));
        ASSERT_TRUE(app.save_options.single_path.has_value());
        // One record, naming the file and why it could not be written.
        const std::string record =
            "Failed to save file '" + quoted_path(*app.save_options.single_path) + "': ";
        std::size_t records = 0;
        for (const auto& r : log.records()) {
            records += r.level == err && r.target == "Tarmel::main_panel" &&
                       r.message.starts_with(record) && r.message.size() > record.size();
        }
        EXPECT_EQ(records, 1u);
        EXPECT_FALSE(fs::exists(*app.save_options.single_path));
    }
    // The panel stays usable: the next save into a good folder succeeds.
    app.save_options.folder = folder;
    ASSERT_TRUE(ui.click("Save Single Spectrum"));
    EXPECT_FALSE(app.save_options.single_failed);
    ui.run_frames(1);  // the top bar is drawn before the page that saves
    EXPECT_TRUE(status_shows("File saved successfully!"));
    ASSERT_TRUE(app.save_options.single_path.has_value());
    EXPECT_EQ(read_plain(*app.save_options.single_path).rows[3], frame_row(0));
}

TEST_F(SavingWithInstrument, PeriodicCaptureOfThreeSpectraFinishesOnce) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("Periodic"));
    app.multi_count = 3;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ASSERT_TRUE(app.multi_running);
    EXPECT_TRUE(multi_rows().empty()) << "header and fixed rows only";
    EXPECT_FALSE(status_shows("File saved successfully!"));

    for (int n = 1; n <= 3; ++n) {
        next_period();
        EXPECT_EQ(multi_rows().size(), static_cast<std::size_t>(n));
        EXPECT_EQ(ui.find(std::to_string(n) + " / 3")->kind, "progress");
    }
    ui.run_frames(3);
    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(multi_rows(),
              (std::vector<std::vector<double>>{frame_row(0), frame_row(1), frame_row(2)}));
    EXPECT_EQ(read_plain(*app.save_options.multi_path).header[6], "# Capture Mode: Periodic (1 s)");
    EXPECT_EQ(log.count(info, "Tarmel::save_file",
                        "Successfully saved file 'Some(\"" + app.save_options.multi_path->string() +
                            "\")'."),
              1u);
    EXPECT_EQ(
        log.count(info, "Tarmel::main_panel", "Finshed capturing multispectra in periodic mode."),
        1u);
    EXPECT_TRUE(status_shows("File saved successfully!"));
    next_period();
    EXPECT_EQ(multi_rows().size(), 3u);
    EXPECT_EQ(commands("*meas:dark"), 3u);
}

// Every row of a running capture reaches the file, whatever the user does with the section or
// the page in the meantime.
TEST_F(SavingWithInstrument, PeriodicRowsAreKeptWhileTheSectionIsClosedOrAnotherPageShown) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("Periodic"));
    app.multi_count = 4;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    next_period();
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    ASSERT_EQ(ui.find("Save Multi Spectra"), nullptr);
    next_period();
    ui.press(ui::Key::F4, {.ctrl = true});
    ASSERT_EQ(app.tab, Tab::Fourth);
    next_period();
    next_period();
    ui.run_frames(1);
    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(multi_rows(), (std::vector<std::vector<double>>{frame_row(0), frame_row(1),
                                                              frame_row(2), frame_row(3)}));
    EXPECT_EQ(
        log.count(info, "Tarmel::main_panel", "Finshed capturing multispectra in periodic mode."),
        1u);
    EXPECT_FALSE(app.save_options.multi_failed);
}

TEST_F(SavingWithInstrument, StopEndsAPeriodicCaptureAfterTheRowsTaken) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("Periodic"));
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    next_period();
    ASSERT_EQ(multi_rows().size(), 1u);

    // "Stop" released in the frame of the second measurement: that row is still written.
    ASSERT_TRUE(ui.hover_text("Stop").has_value());
    ui.mouse_down();
    ts.clock->advance(1010ms);
    ui.mouse_up();
    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(
        log.count(info, "Tarmel::main_panel", "Finished capturing multispectra in periodic mode."),
        1u);
    for (int i = 0; i < 3; ++i) {
        next_period();
    }
    EXPECT_EQ(multi_rows(), (std::vector<std::vector<double>>{frame_row(0), frame_row(1)}));
    EXPECT_EQ(commands("*meas:dark"), 2u);
    EXPECT_EQ(ui.enabled("Stop"), false);
    EXPECT_TRUE(status_shows("File saved successfully!"));
}

// A click on another mode during a periodic capture used to start a blocking capture in that
// mode with the periodic count, and leave the periodic file without its end.
TEST_F(SavingWithInstrument, APeriodicCaptureKeepsItsModeAndItsFileUntilItEnds) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("Periodic"));
    app.multi_count = 4;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    const fs::path path = app.save_options.multi_path.value();
    next_period();
    ASSERT_TRUE(ui.click("External Trigger"));
    ASSERT_TRUE(ui.click("Burst"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Periodic);
    EXPECT_FALSE(app.freeze_warning_pending);
    ui.press(ui::Key::M, {.ctrl = true});
    for (int i = 0; i < 3; ++i) {
        next_period();
    }
    ui.run_frames(1);

    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(app.save_options.multi_path, path);
    EXPECT_EQ(files(), std::vector<fs::path>{path});
    EXPECT_EQ(multi_rows(), (std::vector<std::vector<double>>{frame_row(0), frame_row(1),
                                                              frame_row(2), frame_row(3)}));
    EXPECT_EQ(read_plain(path).header[6], "# Capture Mode: Periodic (1 s)");
    EXPECT_EQ(commands("*meas:dark"), 4u);
    EXPECT_EQ(log.count(info, "Tarmel", "Started capturing multispectra in trigger mode."), 0u);
    EXPECT_EQ(log.count(info, "Tarmel::save_file",
                        "Successfully saved file 'Some(\"" + path.string() + "\")'."),
              1u);
    EXPECT_EQ(
        log.count(info, "Tarmel::main_panel", "Finshed capturing multispectra in periodic mode."),
        1u);

    // Ended: the mode is free again.
    ASSERT_TRUE(ui.click("External Trigger"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Trigger);
}

TEST_F(SavingWithInstrument, BurstOfFiveFrames) {
    open_more_saving_options();
    app.multi_count = 5;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ui.run_frames(1);
    EXPECT_FALSE(app.freeze_warning_pending);
    // The series taken in this frame keeps the mode for the frame that writes it.
    EXPECT_FALSE(app.multi_save_request);
    EXPECT_EQ(ui.enabled("External Trigger"), false);
    EXPECT_EQ(commands("*meas:cont:dark"), 1u);
    std::vector<std::vector<double>> expected;
    for (std::uint64_t f = 0; f < 5; ++f) {
        expected.push_back(frame_row(f));
    }
    EXPECT_EQ(multi_rows(), expected);
    EXPECT_EQ(read_plain(*app.save_options.multi_path).header[6], "# Capture Mode: Burst");
    ui.run_frames(1);
    EXPECT_TRUE(status_shows("File saved successfully!"));
    EXPECT_TRUE(app.last_save_multi);
    for (const char* entry : {"Burst", "Periodic", "External Trigger"}) {
        EXPECT_EQ(ui.enabled(entry), true) << entry;
    }
    ASSERT_TRUE(ui.click("External Trigger"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Trigger);
}

TEST_F(SavingWithInstrument, TriggeredCaptureOfThreeFramesAfterTheWarning) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("External Trigger"));
    app.multi_count = 3;
    inst.meas.fire_triggers(3);
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ui.run_frames(1);
    ASSERT_NE(ui.find("This action will temporarily freeze the program until either\n3 trigger "
                      "events occur or 10s have passed."),
              nullptr);
    ASSERT_TRUE(ui.click("Continue"));
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_EQ(multi_rows(),
              (std::vector<std::vector<double>>{frame_row(0), frame_row(1), frame_row(2)}));
    EXPECT_EQ(read_plain(*app.save_options.multi_path).header[6], "# Capture Mode: Triggered");
}

TEST_F(SavingWithInstrument, ABurstEstimatedAtASecondAsksFirstAndCancelWritesNothing) {
    open_more_saving_options();
    app.multi_count = 80;  // (10 + 2.4) ms x 80 = 0.992 s: no question
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ui.run_frames(1);
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_EQ(multi_rows().size(), 80u);
    EXPECT_EQ(multi_rows()[79], frame_row(79));

    fs::remove(*app.save_options.multi_path);
    inst.sim.clear_transcript();
    app.multi_count = 81;  // 1.0044 s
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ui.run_frames(1);
    EXPECT_TRUE(app.freeze_warning_pending);
    ASSERT_NE(ui.find("This action will temporarily freeze the program for approximately 1.00s."),
              nullptr);
    // The panel waits for the answer.
    EXPECT_EQ(ui.enabled("Save Single Spectrum"), false);
    ASSERT_TRUE(ui.click("Cancel"));
    ui.run_frames(2);
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(commands("*meas:cont:dark"), 0u);
    EXPECT_TRUE(files().empty());
}

TEST_F(SavingWithInstrument, CtrlMStartsOnlyWhileTheSectionIsOpen) {
    app.capture_mode = CaptureMode::Periodic;
    ui.press(ui::Key::M, {.ctrl = true});
    EXPECT_FALSE(app.multi_running);
    EXPECT_TRUE(files().empty());

    open_more_saving_options();
    // Also while the exit confirmation asks: only the button's own rule counts for the key.
    ui.press(ui::Key::Escape);
    ASSERT_TRUE(app.exit_dialog_open);
    ui.press(ui::Key::M, {.ctrl = true});
    EXPECT_TRUE(app.multi_running);
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(SavingWithInstrument, SpaceInTheFileNameFieldTypesABlankAndMeasuresNothing) {
    ASSERT_TRUE(ui.click("Auto naming"));
    ASSERT_TRUE(ui.click("file_name"));
    ui.type_text("a");
    ui.press(ui::Key::Space);
    ui.type_text(" ");
    EXPECT_EQ(app.save_options.file_name, "a ");
    EXPECT_FALSE(app.single_request);
    EXPECT_EQ(commands("*meas:dark"), 0u);

    // Away from the field, Space measures again.
    ui.move_mouse({900, 1200});
    ui.mouse_down();
    ui.mouse_up();
    ui.press(ui::Key::Space);
    EXPECT_EQ(commands("*meas:dark"), 1u);

    // So it does on a page without the field, even when the field had the keyboard on leaving.
    ASSERT_TRUE(ui.click("file_name"));
    ui.press(ui::Key::F4, {.ctrl = true});
    ASSERT_EQ(app.tab, Tab::Fourth);
    ui.press(ui::Key::Space);
    EXPECT_EQ(commands("*meas:dark"), 2u);
}

// A periodic capture whose instrument fails waits for it, and its Stop stays usable meanwhile,
// also from a section closed and opened again, and finishes the file without the instrument.
TEST_F(SavingWithInstrument, StopEndsAPeriodicCaptureWhoseInstrumentFails) {
    open_more_saving_options();
    ASSERT_TRUE(ui.click("Periodic"));
    app.multi_count = 5;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    next_period();
    ASSERT_EQ(multi_rows().size(), 1u);
    inst.meas.replace_single({0x15}, 1000);
    next_period();
    ui.run_frames(2);  // refused, then refused again on a fresh connection
    ASSERT_FALSE(app.connected);
    ASSERT_TRUE(app.multi_running);

    EXPECT_EQ(ui.enabled("Stop"), true);
    EXPECT_EQ(ui.enabled("Save Multi Spectra"), false);
    EXPECT_EQ(ui.enabled("Save Single Spectrum"), false);
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Stop"), nullptr);
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);

    inst.sim.clear_transcript();
    ASSERT_TRUE(ui.click("Stop"));
    EXPECT_FALSE(app.multi_running);
    ASSERT_TRUE(inst.sim.wait_until_answered(std::chrono::seconds(10)));
    EXPECT_TRUE(inst.sim.transcript().empty());
    EXPECT_EQ(multi_rows(), (std::vector<std::vector<double>>{frame_row(0)}));
    EXPECT_EQ(
        log.count(info, "Tarmel::main_panel", "Finished capturing multispectra in periodic mode."),
        1u);
    EXPECT_EQ(log.count(info, "Tarmel::save_file",
                        "Successfully saved file 'Some(\"" + app.save_options.multi_path->string() +
                            "\")'."),
              1u);
    ui.run_frames(1);
    EXPECT_TRUE(status_shows("File saved successfully!"));
}

}  // namespace
}  // namespace tarmel
