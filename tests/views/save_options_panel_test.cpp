/*
 * Drives the save options and the save status line through a simulated UI, checking both what is
 * drawn and what ends up in the app state. Each fixture owns an App and a UiDriver whose callback
 * draws the widgets under test from that App. Tests click, type or change the state directly, then
 * look widgets up by label. A change made after the last draw needs another frame before its
 * effect on the widgets can be checked. Time comes from a fake clock and folder choices from a
 * fake desktop, so no test waits or opens a real dialog.
 */
#include "views/save_options_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../model/files_fixture.h"
#include "model/app.h"
#include "view_fixture.h"
#include "views/main_panel.h"
#include "views/pages.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using testing::constant_spectrum;
using testing::FakeClock;
using testing::make_test_app;
using testing::UiDriver;

// Draws the option groups together in one panel, without the rest of the page. The driver's
// callback captures this and reads app, so app is declared ahead of ui and outlives it.
class SaveOptionsPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        app.services.desktop = picker;
        // Draws once so that a test can look widgets up straight away.
        ui.run_frames(1);
    }
    App app = make_test_app();
    std::shared_ptr<testing::FakeDesktop> picker = std::make_shared<testing::FakeDesktop>();
    UiDriver ui{[this] {
        // Stays in scope to the end of the callback, so the rows below are drawn inside this
        // panel.
        ui::Panel central = ui::Panel::central();
        save_location_rows(app);
        metadata_format_combo(app.save_options.metadata_format);
        number_format_rows(app.save_options);
        saved_data_options(app);
    }};
};

TEST_F(SaveOptionsPanel, ChooseFolderTakesThePickedFolderAndACancelChangesNothing) {
    const auto before = app.save_options.folder;
    EXPECT_NE(ui.find(before.string()), nullptr);
    // No folder has been given to the fake desktop yet, so this click stands for a cancelled
    // dialog: it is asked once and the old folder remains.
    ASSERT_TRUE(ui.click("Choose Folder"));
    EXPECT_EQ(picker->folders_asked, 1);
    EXPECT_EQ(app.save_options.folder, before);

    picker->folder_to_pick = "/data/runs";
    ASSERT_TRUE(ui.click("Choose Folder"));
    EXPECT_EQ(app.save_options.folder, "/data/runs");
    // The click changed the folder after its text was drawn; another frame is needed to show the
    // new path.
    ui.run_frames(1);
    EXPECT_NE(ui.find("/data/runs"), nullptr);
}

TEST_F(SaveOptionsPanel, AFolderNameThatIsNotUtf8ShowsEveryCharacter) {
    // A lone 0xE9 byte followed by a space is not valid UTF-8. Only that byte may be replaced by
    // U+FFFD in the display; the text on both sides must survive.
    picker->folder_to_pick = "/data/caf\xe9 latin1";
    ASSERT_TRUE(ui.click("Choose Folder"));
    ui.run_frames(1);
    EXPECT_NE(ui.find("/data/caf\uFFFD latin1"), nullptr);
}

TEST_F(SaveOptionsPanel, TheNameFieldBelongsToThePageAndWaitsForAutoNamingToBeOff) {
    // Auto naming starts switched on, which locks the name field until it is unticked.
    EXPECT_EQ(ui.checked("Auto naming"), true);
    EXPECT_EQ(ui.enabled("file_name"), false);
    ASSERT_TRUE(ui.click("Auto naming"));
    EXPECT_FALSE(app.save_options.auto_naming);
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("file_name"), true);
    ASSERT_TRUE(ui.click("file_name"));
    ui.type_text("run 7 ");
    // The trailing space matters here: trimming while typing would make it impossible to enter a
    // name of several words.
    EXPECT_EQ(app.save_options.file_name, "run 7 ") << "kept as typed";
    EXPECT_TRUE(app.text_input_focused);

    app.tab = Tab::Second;
    // Typed without clicking first: focus gained on the first page must not carry over and put the
    // x into this page's name.
    ui.type_text("x");
    EXPECT_EQ(app.save_options.bm_file_name, "");
    // Both pages use the same label for the field but bind it to different strings, so the first
    // page's name must still be intact afterwards.
    ASSERT_TRUE(ui.click("file_name"));
    ui.type_text("bands");
    EXPECT_EQ(app.save_options.bm_file_name, "bands");
    EXPECT_EQ(app.save_options.file_name, "run 7 ");

    for (const Tab page : {Tab::Third, Tab::Fourth}) {
        app.tab = page;
        ui.run_frames(1);
        EXPECT_EQ(ui.find("Selected folder:"), nullptr);
        EXPECT_EQ(ui.find("file_name"), nullptr);
        EXPECT_EQ(ui.find("Choose Folder"), nullptr);
    }
}

TEST_F(SaveOptionsPanel, FormatAndMetadataLists) {
    EXPECT_EQ(ui.find("file_format")->value, ".csv");
    app.save_options.file_format = FileFormat::Json;
    ui.run_frames(1);
    EXPECT_EQ(ui.find("file_format")->value, ".json");
    // Only CSV has a number format to choose.
    EXPECT_EQ(ui.find("delimiter"), nullptr);
    // The closed list shows the extension, while its entries carry the format's name, hence .csv
    // above and CSV here. The first click opens the list and the second picks from it.
    ASSERT_TRUE(ui.click("file_format"));
    ASSERT_TRUE(ui.click("CSV"));
    EXPECT_EQ(app.save_options.file_format, FileFormat::Csv);

    EXPECT_EQ(ui.find("metadata")->value, "multi-line");
    ASSERT_TRUE(ui.click("metadata"));
    ASSERT_NE(ui.find("multi-line"), nullptr);
    ASSERT_TRUE(ui.click("json"));
    EXPECT_EQ(app.save_options.metadata_format, MetadataFormat::Json);
    ui.run_frames(1);
    EXPECT_EQ(ui.find("metadata")->value, "json");
}

// Each list disables the comma while the other one holds it. The test checks this from both sides,
// starting from tab and dot.
TEST_F(SaveOptionsPanel, DelimiterAndDecimalPointAreNeverBothTheComma) {
    EXPECT_EQ(ui.find("delimiter")->value, "tab");
    EXPECT_EQ(ui.find("decimal_point")->value, "dot");
    ASSERT_TRUE(ui.click("delimiter"));
    for (const char* entry : {"tab", "space", "comma", "semicolon"}) {
        EXPECT_EQ(ui.enabled(entry), true) << entry;
    }
    ASSERT_TRUE(ui.click("comma"));
    EXPECT_EQ(app.save_options.delimiter, Delimiter::Comma);

    ASSERT_TRUE(ui.click("decimal_point"));
    EXPECT_EQ(ui.enabled("comma"), false);
    EXPECT_EQ(ui.hover_text("comma"), std::string(kSameSeparatorHover));
    // The result is not asserted because the entry is disabled; what counts is that the decimal
    // point is still a dot afterwards.
    ui.click("comma");
    EXPECT_EQ(app.save_options.decimal_point, DecimalPoint::Dot);
    ui.click("decimal_point");  // closes the list

    // Freeing the comma directly in the state, followed by a frame, shows that the entry is
    // enabled from the current options and not from what was clicked earlier.
    app.save_options.delimiter = Delimiter::Tab;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("decimal_point"));
    EXPECT_EQ(ui.enabled("comma"), true);
    ASSERT_TRUE(ui.click("comma"));
    EXPECT_EQ(app.save_options.decimal_point, DecimalPoint::Comma);

    // Now the decimal point holds the comma, so the delimiter list has to refuse it while leaving
    // its semicolon available.
    ASSERT_TRUE(ui.click("delimiter"));
    EXPECT_EQ(ui.enabled("comma"), false);
    EXPECT_EQ(ui.hover_text("comma"), std::string(kSameSeparatorHover));
    EXPECT_EQ(ui.enabled("semicolon"), true);
}

TEST_F(SaveOptionsPanel, SavedDataChoicesNeedTheirSpectra) {
    struct Case {
        bool background, reference;
    };
    // Runs through all four combinations. With only a background, for example, its own checkbox is
    // enabled, but the reference checkbox and both computed modes stay disabled and explain why on
    // hover.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.background << c.reference);
        // Only the presence of a spectrum matters for these checks; the constants 1 and 2 merely
        // fill it.
        app.background = c.background ? std::optional(constant_spectrum(1)) : std::nullopt;
        app.reference = c.reference ? std::optional(constant_spectrum(2)) : std::nullopt;
        ui.run_frames(1);
        const bool both = c.background && c.reference;
        EXPECT_EQ(ui.enabled("Raw data"), true);
        for (const char* radio : {"Transmission data", "Absorbance data"}) {
            EXPECT_EQ(ui.enabled(radio), both);
            EXPECT_EQ(ui.hover_text(radio), both ? "" : "Capture background & reference to enable");
        }
        EXPECT_EQ(ui.enabled("Include Background data"), c.background);
        EXPECT_EQ(ui.hover_text("Include Background data"),
                  c.background ? "" : "Capture background to enable");
        EXPECT_EQ(ui.enabled("Include Reference data"), c.reference);
        EXPECT_EQ(ui.hover_text("Include Reference data"),
                  c.reference ? "" : "Capture reference to enable");
        EXPECT_EQ(ui.enabled("Include Wavelength data"), true);
    }
    // Relies on the loop ending with both spectra present, as this choice would be disabled
    // otherwise.
    ASSERT_TRUE(ui.click("Absorbance data"));
    EXPECT_EQ(app.save_options.data_mode, YMode::Absorbance);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Absorbance data"), true);
    EXPECT_EQ(ui.checked("Raw data"), false);
    ASSERT_TRUE(ui.click("Include Wavelength data"));
    EXPECT_FALSE(app.save_options.include_wavelength);
}

// The status line in the top bar, with the Main Panel's save controls dismissing it.
class SaveStatusLine : public ::testing::Test {
  protected:
    App app = make_test_app();
    // The cast holds because make_test_app installs a FakeClock. The app keeps that clock alive,
    // so this reference must not be used after its services are replaced.
    FakeClock& clock = static_cast<FakeClock&>(*app.services.clock);
    UiDriver ui{[this] {
        top_panel(app);
        main_page(app);
    }};

    // Save times are stored as seconds in a double, so the fake clock's reading is converted to
    // the same form.
    double now() const {
        return std::chrono::duration<double>(clock.monotonic_now().time_since_epoch()).count();
    }
    bool shows(const char* text) const { return ui.find(text) != nullptr; }
    // Imitates a finished save without writing a file: it stamps the chosen kind with the current
    // time and outcome. Clearing the dismissed flag is needed because an earlier pointer movement
    // may have hidden the line.
    void saved(bool multi, bool failed) {
        app.last_save_multi = multi;
        (multi ? app.save_options.multi_saved_at : app.save_options.single_saved_at) = now();
        (multi ? app.save_options.multi_failed : app.save_options.single_failed) = failed;
        app.save_options.status_dismissed = false;
    }
};

TEST_F(SaveStatusLine, ShowsTheMainPanelsLastResultOfEitherKind) {
    ui.run_frames(1);
    EXPECT_FALSE(shows("File saved successfully!"));
    EXPECT_FALSE(shows("Failed to save file"));

    saved(false, true);
    ui.run_frames(1);
    EXPECT_TRUE(shows("Failed to save file"));
    EXPECT_TRUE(shows("bytes://images/cross.png"));

    // A successful multi save takes over the line, but the failed single result stays stored
    // beside it.
    saved(true, false);
    ui.run_frames(1);
    EXPECT_TRUE(shows("File saved successfully!"));
    EXPECT_TRUE(shows("bytes://images/tick.png"));
    // Only the selector changes, so the failure that reappears must come from the stored single
    // result.
    app.last_save_multi = false;  // back to the failed single save
    ui.run_frames(1);
    EXPECT_TRUE(shows("Failed to save file"));

    // Band Monitoring shows its own result; the About page nothing.
    app.tab = Tab::Second;
    // The Main Panel's last result is still a failure here, so a success text can only come from
    // the Band Monitoring fields.
    app.save_options.bm_saved_at = now();
    app.save_options.bm_failed = false;
    ui.run_frames(1);
    EXPECT_TRUE(shows("File saved successfully!"));
    app.tab = Tab::Fourth;
    ui.run_frames(1);
    EXPECT_FALSE(shows("File saved successfully!"));
    EXPECT_FALSE(shows("Failed to save file"));
}

TEST_F(SaveStatusLine, StaysTwoSecondsThenUntilThePointerMoves) {
    saved(false, false);
    // Well past the two seconds, yet several frames without pointer movement must leave the line
    // up.
    clock.advance(5s);
    ui.run_frames(3);
    EXPECT_TRUE(shows("File saved successfully!")) << "the pointer has not moved";
    ui.move_mouse({600, 400});
    ui.run_frames(1);
    EXPECT_FALSE(shows("File saved successfully!"));

    // A movement within the two seconds hides the line exactly when they are over.
    saved(false, false);
    clock.advance(500ms);
    ui.move_mouse({610, 400});
    ui.run_frames(1);
    EXPECT_TRUE(shows("File saved successfully!"));
    // 500 ms + 1500 ms is exactly two seconds, which still counts as within the limit; one more
    // millisecond ends it. The pointer does not move again, so the earlier movement must have been
    // remembered.
    clock.advance(1500ms);
    ui.run_frames(1);
    EXPECT_TRUE(shows("File saved successfully!"));
    clock.advance(1ms);
    ui.run_frames(1);
    EXPECT_FALSE(shows("File saved successfully!"));
}

}  // namespace
}  // namespace tarmel
