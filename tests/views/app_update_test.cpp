/*
 * Runs update() frame by frame with pages that record their names instead of drawing, so the tests
 * cover what surrounds the pages: shortcuts, the choice of page, dialogs, close requests and the
 * connection to the instrument. FrameRig passes input in and keeps the FrameEffects of the latest
 * frame, and the tests compare these with the App and the items drawn. Flags that may last for a
 * single frame are collected separately, because a press or click can run several frames. The key
 * snapshot is tested on a bare driver, and new_app() in an ImGui context of its own.
 */
#include "views/app_update.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../model/device_fixture.h"
#include "fake_clock.h"
#include "model/app.h"
#include "model/traces.h"
#include "temp_folder.h"
#include "ui/fonts.h"
#include "ui/keys.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui_driver.h"

namespace tarmel {
namespace {

using testing::FakeClock;
using testing::UiDriver;

// Both folders point into `dir`, so files the App writes there stay within the test's folder.
// Callers declare that folder before the App, so it is destroyed after it.
Services offline_services(const std::filesystem::path& dir) {
    Services services;
    services.clock = std::make_shared<FakeClock>();
    services.documents_dir = dir;
    services.app_data_dir = dir;
    return services;  // no port lister: no instrument is ever found
}

// Runs `update` as the window shell does and records what the frame drew and asked for.
struct FrameRig {
    explicit FrameRig(App& app_ref) : app(app_ref) {}

    // Builds page functions that note their name when called. Pages is filled by position, so the
    // order of the names here must follow the order of its fields. The functions hold `this`, so a
    // rig must stay where it was built and not be copied or moved.
    Pages pages() {
        auto recorder = [this](const char* name) {
            // Keeps the pointer and not a copy of the text, which is fine because the names are
            // string literals and live as long as the program.
            return [this, name](App& a) {
                drawn.emplace_back(name);
                // Collected with "or" because the request is gone again one frame later, before a
                // test gets to look at the App.
                saw_save_single = saw_save_single || a.save_single_request;
                if (std::string(name) == "load_data_central_panel") {
                    // The function runs inside whatever window update() has opened around it, so
                    // this tells which window the page would draw into.
                    central_window = ImGui::GetCurrentWindow()->Name;
                }
            };
        };
        return {recorder("top_panel"),
                recorder("main_page"),
                recorder("band_monitoring_page"),
                recorder("icon_bar"),
                recorder("loaddata_side_panel"),
                recorder("load_data_central_panel"),
                recorder("about_page")};
    }

    // One pass of the shell's loop. The list of pages is cleared first and so describes the latest
    // frame alone, and std::exchange hands close_next over once, so a close request lasts for
    // exactly one frame.
    void frame() {
        drawn.clear();
        effects = update(app, std::exchange(close_next, false), page_functions);
        cursor = ui::requested_cursor();
        // `effects` is overwritten by the next frame, so a close asked for in an earlier frame of
        // the same press or click would otherwise be lost.
        any_close_window = any_close_window || effects.close_window;
    }

    App& app;
    // pages() runs here before the members below have been constructed. This works because the
    // functions merely store `this` and touch those members later, when a frame calls them.
    Pages page_functions = pages();
    std::vector<std::string> drawn;
    FrameEffects effects;
    ui::Cursor cursor = ui::Cursor::Default;
    bool close_next = false;
    bool saw_save_single = false;
    bool any_close_window = false;
    std::string central_window;
    // Declared last, so the driver is built after everything its frame function uses and is
    // destroyed before it.
    UiDriver ui{[this] { frame(); }};
};

// ---- keys ------------------------------------------------------------------------------------

// Runs frames on the driver's context with the GLFW key `code` held for `frames` frames and
// returns the snapshot of the last one.
KeySnapshot snapshot_after(UiDriver& ui, int code, bool ctrl, int frames) {
    // The loop below calls ImGui directly and not through the driver, so the driver's context must
    // be made current first.
    ImGui::SetCurrentContext(ui.context());
    ImGuiIO& io = ImGui::GetIO();
    KeySnapshot snapshot;
    for (int i = 0; i < frames; ++i) {
        // The other keys are released first, so a snapshot can hold nothing but the key under
        // test.
        for (bool& k : io.KeysDown) {
            k = false;
        }
        io.KeysDown[code] = true;
        io.KeyCtrl = ctrl;
        // NewFrame() works out from KeysDown which keys are newly pressed, so the keys must be set
        // before it. The snapshot is then taken while the frame is open, before Render().
        ImGui::NewFrame();
        ui::begin_frame();
        snapshot = key_snapshot();
        ImGui::Render();
    }
    // Ends with a frame in which nothing is held. Without it, a following call with the same key,
    // such as the round with Ctrl, would find the key still down and see no new press.
    for (bool& k : io.KeysDown) {
        k = false;
    }
    io.KeyCtrl = false;
    ImGui::NewFrame();
    ui::begin_frame();
    ImGui::Render();
    return snapshot;
}

// Checks the table in both directions: the code a key maps to, and the key reported when that code
// goes down, with and without Ctrl. A count of 1 rules out that one code sets off a second
// shortcut.
TEST(KeySnapshot, EachShortcutKeyComesFromItsGlfwKey) {
    const std::pair<Key, int> keys[] = {
        {Key::Escape, GLFW_KEY_ESCAPE}, {Key::Space, GLFW_KEY_SPACE}, {Key::Q, GLFW_KEY_Q},
        {Key::S, GLFW_KEY_S},           {Key::M, GLFW_KEY_M},         {Key::H, GLFW_KEY_H},
        {Key::F, GLFW_KEY_F},           {Key::F1, GLFW_KEY_F1},       {Key::F2, GLFW_KEY_F2},
        {Key::F3, GLFW_KEY_F3},         {Key::F4, GLFW_KEY_F4},       {Key::F11, GLFW_KEY_F11},
        {Key::Num0, GLFW_KEY_0},        {Key::Num1, GLFW_KEY_1},      {Key::Num2, GLFW_KEY_2},
        {Key::Num3, GLFW_KEY_3},        {Key::Num4, GLFW_KEY_4},      {Key::Num5, GLFW_KEY_5},
    };
    UiDriver ui;
    for (const auto& [key, code] : keys) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ui::key_code(key), code);
        for (bool ctrl : {false, true}) {
            const KeySnapshot s = snapshot_after(ui, code, ctrl, 1);
            EXPECT_TRUE(s.is_pressed(key));
            EXPECT_EQ(s.pressed.count(), 1u);
            EXPECT_EQ(s.ctrl, ctrl);
        }
        // Held down, a key is pressed once: no repeated measurements or toggles.
        EXPECT_EQ(snapshot_after(ui, code, false, 2).pressed.count(), 0u);
    }
    // Keys the program does not name, among them the keypad digits, give nothing.
    for (int code : {GLFW_KEY_B, GLFW_KEY_KP_1, GLFW_KEY_F12}) {
        // Ctrl is held here, and it does not count as a pressed key.
        EXPECT_EQ(snapshot_after(ui, code, true, 1).pressed.count(), 0u) << code;
    }
}

// ---- the first frame ---------------------------------------------------------------------------

// A fresh program's first frame without an instrument: the Main Panel under the connection
// warning, no other window asking anything, an ordinary window that repaints every 50 ms.
TEST(FirstFrame, ShowsTheMainPanelUnderTheConnectionWarningOnly) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.run_frames(1);
    // The names are in drawing order: the top panel comes before the page.
    EXPECT_EQ(rig.drawn, (std::vector<std::string>{"top_panel", "main_page"}));
    EXPECT_NE(rig.ui.find("Attempting connection to device"), nullptr);
    EXPECT_EQ(rig.ui.find("Are you sure you want to exit?"), nullptr);
    EXPECT_EQ(rig.ui.find("Continue"), nullptr) << "the freeze warning's";
    EXPECT_EQ(rig.effects.title_buttons, TitleButtons{});
    EXPECT_FALSE(rig.effects.fullscreen);
    EXPECT_FALSE(rig.effects.close_window);
    EXPECT_EQ(rig.effects.repaint_after, std::chrono::milliseconds(50));
}

// ---- shortcuts through the frame ---------------------------------------------------------------

TEST(FrameShortcuts, EscapeAndCtrlQOpenTheExitConfirmationAndSwitchOffCloseAndMaximise) {
    // Escape opens the question with or without Ctrl, Q is tried with Ctrl. Each entry gets an App
    // of its own, so a dialog left by one cannot pass for the work of the next.
    const std::pair<ui::Key, ui::Modifiers> openers[] = {
        {ui::Key::Escape, {}}, {ui::Key::Escape, {.ctrl = true}}, {ui::Key::Q, {.ctrl = true}}};
    for (const auto& [key, mods] : openers) {
        const testing::TempFolder folder("tarmel_app_update");
        App app = App::create(offline_services(folder.path()));
        FrameRig rig(app);
        rig.ui.run_frames(1);
        EXPECT_EQ(rig.effects.title_buttons, TitleButtons{});
        rig.ui.press(key, mods);
        EXPECT_TRUE(app.exit_dialog_open);
        EXPECT_NE(rig.ui.find("Are you sure you want to exit?"), nullptr);
        EXPECT_EQ(rig.effects.title_buttons,
                  (TitleButtons{.close = false, .minimise = true, .maximise = false}));
        // The connection warning steps back while the exit confirmation is open.
        EXPECT_EQ(rig.ui.find("Attempting connection to device"), nullptr);
        // Waiting for the device goes on while its warning is hidden, and the warning is back once
        // the question is cancelled.
        EXPECT_TRUE(app.waiting_for_device);

        ASSERT_TRUE(rig.ui.click("Cancel"));
        // Another frame, so that the items looked up are those drawn with the dialog already
        // closed.
        rig.ui.run_frames(1);
        EXPECT_FALSE(app.exit_dialog_open);
        EXPECT_EQ(rig.ui.find("Are you sure you want to exit?"), nullptr);
        EXPECT_EQ(rig.effects.title_buttons, TitleButtons{});
        EXPECT_NE(rig.ui.find("Attempting connection to device"), nullptr);
        // Collected over all frames of this rig, so it also covers those that press() and click()
        // ran on the way.
        EXPECT_FALSE(rig.any_close_window);
    }
}

// Goes through the four pages on one App. A new App starts on the Main Panel, so F1 comes last;
// placed first, it would pass without switching anything. The entries mix keys with and without
// Ctrl, as both switch the page.
TEST(FrameShortcuts, FunctionKeysSwitchPagesAndTheFrameDrawsThePageOfTheTab) {
    struct PageCase {
        ui::Key key;
        ui::Modifiers mods;
        Tab tab;
        std::vector<std::string> drawn;
    };
    const PageCase cases[] = {
        {ui::Key::F2, {}, Tab::Second, {"top_panel", "band_monitoring_page"}},
        {ui::Key::F3,
         {.ctrl = true},
         Tab::Third,
         {"top_panel", "icon_bar", "loaddata_side_panel", "load_data_central_panel"}},
        {ui::Key::F4, {}, Tab::Fourth, {"top_panel", "about_page"}},
        {ui::Key::F1, {.ctrl = true}, Tab::First, {"top_panel", "main_page"}},
    };
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    for (const PageCase& c : cases) {
        rig.ui.press(c.key, c.mods);
        EXPECT_EQ(app.tab, c.tab);
        EXPECT_EQ(rig.drawn, c.drawn);
    }
    // The loop ended on the first tab, so Load Data is opened again before its window is checked.
    rig.ui.press(ui::Key::F3);
    // Load Data's plot area is a central panel of its own, drawn after the two side panels.
    EXPECT_EQ(rig.central_window, "central_panel");

    // A running Band Monitoring keeps its page.
    rig.ui.press(ui::Key::F2);
    // With the flag set, F1 must be ignored: the tab stays Second instead of going to First.
    app.band_monitoring.running = true;
    rig.ui.press(ui::Key::F1);
    EXPECT_EQ(app.tab, Tab::Second);
}

// The shortcuts run one after another on the same App, so each step starts from the state the one
// before it left.
TEST(FrameShortcuts, SpaceSaveSidePanelFullScreenAndTraceSlots) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.run_frames(1);

    // Starts from continuous measurement to show that Space ends it as well as asking for a single
    // one.
    app.continuous = true;
    rig.ui.press(ui::Key::Space);
    // Without a device the single request is served at once from what is there.
    EXPECT_FALSE(app.continuous);
    EXPECT_FALSE(app.single_request);
    EXPECT_FALSE(app.main_shows_logo);

    rig.ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_TRUE(app.continuous);
    // Switched off by hand so that the steps below do not run with continuous measurement on.
    app.continuous = false;

    rig.ui.press(ui::Key::S, {.ctrl = true});
    // The rig collected this during the key's frame. The App's own flag is already cleared by the
    // time press() returns, so it could not show that the page ever saw the request.
    EXPECT_TRUE(rig.saw_save_single);       // seen by the page in the frame of the key
    EXPECT_FALSE(app.save_single_request);  // and gone in the next frame

    rig.ui.press(ui::Key::H, {.ctrl = true});
    EXPECT_FALSE(app.side_panel_shown);

    // F11 is a toggle, and Ctrl makes no difference: the first press turns full screen on, the
    // second, without Ctrl, turns it off.
    rig.ui.press(ui::Key::F11, {.ctrl = true});
    EXPECT_TRUE(rig.effects.fullscreen);
    rig.ui.press(ui::Key::F11);
    EXPECT_FALSE(rig.effects.fullscreen);

    rig.ui.press(ui::Key::Num3, {.ctrl = true});
    // Trace slots count from 0, so the 3 key selects index 2.
    EXPECT_EQ(app.traces.current, 2u);
}

// ---- close handling --------------------------------------------------------------------------

TEST(FrameClose, TheCloseButtonAsksFirstAndASecondRequestCloses) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.run_frames(1);

    // The rig passes this to update() as a close request for the next frame and resets it there.
    rig.close_next = true;
    rig.ui.run_frames(1);
    // The first request is held back and the question opens instead. cancel_close lasts for that
    // one frame, as the quiet frame below shows.
    EXPECT_TRUE(rig.effects.cancel_close);
    EXPECT_TRUE(app.exit_dialog_open);
    EXPECT_NE(rig.ui.find("Are you sure you want to exit?"), nullptr);  // in the same frame
    EXPECT_FALSE(rig.effects.close_window);

    rig.ui.run_frames(1);
    EXPECT_FALSE(rig.effects.cancel_close);

    // A close request while the question is open is not held back.
    rig.close_next = true;
    // The question is still open from the first request, so this one goes through and the window
    // may close.
    rig.ui.run_frames(1);
    EXPECT_FALSE(rig.effects.cancel_close);
}

TEST(FrameClose, CloseProgramClosesTheWindowInTheSameFrame) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.press(ui::Key::Escape);
    ASSERT_FALSE(rig.any_close_window);
    // The connection warning has a "Close Program" too, but it is not drawn now.
    ASSERT_EQ(rig.ui.find("Close Program", 1), nullptr);
    ASSERT_TRUE(rig.ui.click("Close Program"));
    EXPECT_TRUE(app.shutdown_requested);
    // `effects` is that of the last frame click() ran, and the request to close the window must
    // already be in it, without another run_frames().
    EXPECT_TRUE(rig.effects.close_window);
}

TEST(FrameClose, TheConnectionWarningsCloseProgramLeadsToTheExitConfirmation) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.run_frames(1);
    // The visible warning makes sure that the "Close Program" clicked next is the warning's own,
    // as the exit question is not open yet.
    ASSERT_NE(rig.ui.find("Attempting connection to device"), nullptr);
    ASSERT_TRUE(rig.ui.click("Close Program"));
    rig.ui.run_frames(1);
    EXPECT_NE(rig.ui.find("Are you sure you want to exit?"), nullptr);
    EXPECT_EQ(rig.ui.find("Attempting connection to device"), nullptr);
    // This button opens the question and nothing more; the program is asked to shut down by the
    // question's button of the same name.
    EXPECT_FALSE(app.shutdown_requested);
}

// ---- device absence ----------------------------------------------------------------------------

TEST(FrameDevice, WithoutADeviceTheWarningShowsAndOkayLeavesWaiting) {
    const testing::TempFolder folder("tarmel_app_update");
    App app = App::create(offline_services(folder.path()));
    FrameRig rig(app);
    rig.ui.run_frames(1);
    EXPECT_FALSE(app.connected);
    EXPECT_EQ(rig.cursor, ui::Cursor::Progress);
    EXPECT_NE(rig.ui.find("Attempting connection to device"), nullptr);
    // Still false while the warning is open. Okay sets it to true, which removes the warning but
    // keeps the busy cursor, since there is still no device.
    EXPECT_FALSE(app.waiting_for_device);

    ASSERT_TRUE(rig.ui.click("Okay"));
    rig.ui.run_frames(1);
    EXPECT_EQ(rig.ui.find("Attempting connection to device"), nullptr);
    EXPECT_TRUE(app.waiting_for_device);
    EXPECT_EQ(rig.cursor, ui::Cursor::Progress);
}

TEST(FrameDevice, ConnectsMeasuresOnSpaceAndRunsAConfirmedBurstInTheSameFrame) {
    // The services get a pointer to the simulated instrument, so it is declared before them and
    // the App and outlives both.
    testing::MeasuringInstrument instrument;
    testing::TestServices services;
    services.show(&instrument.sim);
    App app = services.app();
    const testing::TempFolder folder("tarmel_app_update");
    // Set before the first frame, so that the burst's file further down lands in the test's
    // folder.
    app.save_options.folder = folder.path();
    FrameRig rig(app);
    rig.ui.run_frames(2);  // the first frame connects, the second sees the device
    ASSERT_TRUE(app.rask.has_value());
    EXPECT_TRUE(app.connected);
    EXPECT_EQ(rig.cursor, ui::Cursor::Default);
    EXPECT_EQ(rig.ui.find("Attempting connection to device"), nullptr);

    rig.ui.press(ui::Key::Space);
    ASSERT_TRUE(app.latest_spectrum.has_value());
    // The first measurement after connecting, so it is compared with spectrum number 0; it must
    // also have been stored in the first trace slot.
    EXPECT_EQ(*app.latest_spectrum, testing::expected_spectrum(0));
    ASSERT_TRUE(trace_at(app.traces, 0).data.has_value());

    // The recording pages offer no controls, so the burst's settings and its warning are written
    // straight into the App. The warning's "Continue" is then what starts the capture.
    app.capture_mode = CaptureMode::Burst;
    app.multi_count = 3;
    app.freeze_warning_text = "This capture blocks the program.";
    app.freeze_warning_pending = true;
    rig.ui.run_frames(1);
    ASSERT_NE(rig.ui.find("This capture blocks the program."), nullptr);
    ASSERT_TRUE(rig.ui.click("Continue"));
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_FALSE(app.multi_running);  // consumed by the acquisition step of the click's frame
    // Three captures of 2048 values each stand one after another, 6144 in all.
    EXPECT_EQ(app.multi_raw.size(), 3u * 2048u);
    // Written in the same frame although no Main Panel drew its multi-spectra block.
    EXPECT_FALSE(app.multi_save_request);
    // Must hold before the next line dereferences the path.
    ASSERT_TRUE(app.save_options.multi_path.has_value());
    EXPECT_TRUE(std::filesystem::exists(*app.save_options.multi_path));
    EXPECT_FALSE(app.save_options.multi_failed);
}

// ---- construction ----------------------------------------------------------------------------

TEST(NewApp, InstallsTheDarkVisualsAndTheFontsBeforeBuildingTheApp) {
    // The test uses a context of its own, and the one current before is remembered and restored at
    // the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    // Starting from Light gives the check for Dark its meaning: the theme can only have changed
    // inside new_app().
    ui::set_theme(ui::Theme::Light);  // whatever was there before

    const testing::TempFolder folder("tarmel_app_update");
    Services services = offline_services(folder.path());
    // Refused at once, so the due update check ends quickly without the network.
    services.release_list_url = "http://127.0.0.1:9/download-spec-v1.json";
    {
        // The inner block ends the App's life before the context is released and destroyed below.
        App app = new_app(std::move(services));
        EXPECT_TRUE(app.dark_mode);
        // True although rask is empty, so `connected` by itself does not show that an instrument
        // was opened.
        EXPECT_TRUE(app.connected);
        EXPECT_TRUE(app.show_connection_warning);
        EXPECT_FALSE(app.rask.has_value());

        EXPECT_EQ(ui::visuals().theme, ui::Theme::Dark);
        EXPECT_EQ(ui::visuals().selection_bg, ui::rgb(115, 20, 23));
        EXPECT_EQ(ui::visuals().link, ui::rgb(115, 20, 23));
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        EXPECT_TRUE(atlas.IsBuilt());
        // Stops the test if no font was added, as element 0 would then not exist.
        ASSERT_FALSE(atlas.ConfigData.empty());
        EXPECT_TRUE(std::string(atlas.ConfigData[0].Name).starts_with(ui::kProportionalFontName))
            << atlas.ConfigData[0].Name;
    }
    // The order matters: the ui code lets go of the context while it still exists, then it is
    // destroyed, and last the earlier context is made current again for whatever runs next.
    ui::release_context(context);
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
}

}  // namespace
}  // namespace tarmel
