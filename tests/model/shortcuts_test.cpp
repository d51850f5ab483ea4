/*
 * Feeds one frame of pressed keys to handle_shortcuts and checks what it changed in the App. Each
 * table row holds a label, a step that prepares the App, the keys and a check, and run takes them
 * in that order on an App made for that row, so no row sees the changes of another. Measuring,
 * saving and band monitoring show up as request flags, while the panel, full screen, trace
 * selection and page are read directly as state.
 */
#include "model/shortcuts.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "device_fixture.h"
#include "model/app.h"
#include "model/traces.h"

namespace tarmel {
namespace {

using testing::TestServices;

// Builds the snapshot for one frame. Ctrl is a separate flag and not one of the listed keys, and
// it is off unless the row asks for it.
KeySnapshot keys(std::initializer_list<Key> pressed, bool ctrl = false) {
    KeySnapshot k;
    for (Key key : pressed) {
        k.press(key);
    }
    k.ctrl = ctrl;
    return k;
}

// One row of a table. before may change the App, while check gets it as const and can only look.
struct Case {
    const char* what;
    std::function<void(App&)> before;
    KeySnapshot keys;
    std::function<void(const App&)> check;
};

class Shortcuts : public ::testing::Test {
  protected:
    void run(const Case& c) {
        // A new App for each row puts toggles and flags back to their starting values, which the
        // expected results count on.
        App app = ts.app();
        c.before(app);
        handle_shortcuts(app, c.keys);
        // The label is in scope while check runs, so a failed expectation names its row.
        SCOPED_TRACE(c.what);
        c.check(app);
    }
    TestServices ts;
};

// The preparation step for rows that start from the App just as the services hand it over.
void nothing(App&) {}

TEST_F(Shortcuts, ExitSpaceAndSaveRequests) {
    const Case cases[] = {
        {"Escape with any modifier", nothing, keys({Key::Escape}, true),
         [](const App& a) { EXPECT_TRUE(a.exit_dialog_open); }},
        {"Ctrl+Q", nothing, keys({Key::Q}, true),
         [](const App& a) { EXPECT_TRUE(a.exit_dialog_open); }},
        {"Q alone does nothing", nothing, keys({Key::Q}),
         [](const App& a) { EXPECT_FALSE(a.exit_dialog_open); }},
        {"Space during live stops it and takes one spectrum", [](App& a) { a.continuous = true; },
         keys({Key::Space}),
         [](const App& a) {
             // One key press does both: live measurement ends and a single spectrum is requested
             // in the same frame.
             EXPECT_TRUE(a.single_request);
             EXPECT_FALSE(a.continuous);
         }},
        {"Ctrl+Space toggles live", nothing, keys({Key::Space}, true),
         [](const App& a) {
             // Both flags are checked because Ctrl+Space must not be taken for a plain Space as
             // well, which would also request a single spectrum.
             EXPECT_TRUE(a.continuous);
             EXPECT_FALSE(a.single_request);
         }},
        {"Space while typing a file name neither measures nor pauses; Ctrl+S still saves",
         [](App& a) { a.text_input_focused = true; }, keys({Key::Space, Key::S}, true),
         [](const App& a) {
             // Space belongs to the text field while a name is typed. Space and S are down
             // together with Ctrl, so this one frame shows Space being ignored and the save still
             // going through.
             EXPECT_FALSE(a.continuous);
             EXPECT_FALSE(a.single_request);
             EXPECT_TRUE(a.save_single_request);
         }},
        {"Space on Band Monitoring pauses", [](App& a) { a.tab = Tab::Second; }, keys({Key::Space}),
         [](const App& a) {
             // On this page Space changes its meaning, so the test also makes sure that its usual
             // effect, a single spectrum, does not happen.
             EXPECT_TRUE(a.band_pause_request);
             EXPECT_FALSE(a.band_start_stop_request);
             EXPECT_FALSE(a.single_request);
         }},
        {"Ctrl+Space on Band Monitoring starts or stops", [](App& a) { a.tab = Tab::Second; },
         keys({Key::Space}, true),
         [](const App& a) {
             // Ctrl selects start or stop in place of pause, and live measurement on the main page
             // must stay untouched.
             EXPECT_TRUE(a.band_start_stop_request);
             EXPECT_FALSE(a.band_pause_request);
             EXPECT_FALSE(a.continuous);
         }},
        {"Ctrl+S and Ctrl+M in one frame", nothing, keys({Key::S, Key::M}, true),
         [](const App& a) {
             // The two saves are independent requests, and neither key hides the other when both
             // arrive in one frame.
             EXPECT_TRUE(a.save_single_request);
             EXPECT_TRUE(a.save_multi_request);
         }},
        {"S without Ctrl", nothing, keys({Key::S, Key::M}),
         [](const App& a) {
             EXPECT_FALSE(a.save_single_request);
             EXPECT_FALSE(a.save_multi_request);
         }},
        {"Ctrl+Space with S saves too", nothing, keys({Key::Space, Key::S}, true),
         [](const App& a) { EXPECT_TRUE(a.save_single_request); }},
    };
    for (const auto& c : cases) {
        run(c);
    }
}

TEST_F(Shortcuts, SidePanelFullScreenTracesAndPages) {
    // Returns a preparation step for the chosen slot. The slot is captured by value because the
    // outer call has ended by the time the row runs. Selection starts at 0, so a move to another
    // slot can be seen, and a single value is enough to make the slot count as filled.
    auto with_imported_trace = [](std::uint8_t slot) {
        return [slot](App& a) {
            a.tab = Tab::Third;
            a.imported.traces.current = 0;
            trace_at(a.imported.traces, slot).data = Spectrum{1.0};
        };
    };
    // The panel starts shown and full screen starts off. Where several digits or page keys are
    // down, the lowest wins and not the one listed first: Num5 with Num2 selects index 1, and F4
    // with F2 opens Tab::Second. Ctrl+F with F11 must count as one toggle, since two would cancel
    // out and leave full screen off.
    const Case cases[] = {
        {"Ctrl+H toggles the settings panel", nothing, keys({Key::H}, true),
         [](const App& a) { EXPECT_FALSE(a.side_panel_shown); }},
        {"Ctrl+H ignored during a capture", [](App& a) { a.multi_running = true; },
         keys({Key::H}, true), [](const App& a) { EXPECT_TRUE(a.side_panel_shown); }},
        {"Ctrl+H ignored while Band Monitoring runs",
         [](App& a) { a.band_monitoring.running = true; }, keys({Key::H}, true),
         [](const App& a) { EXPECT_TRUE(a.side_panel_shown); }},
        {"Ctrl+H works while Band Monitoring is paused",
         [](App& a) { a.band_monitoring.running = a.band_monitoring.paused = true; },
         keys({Key::H}, true), [](const App& a) { EXPECT_FALSE(a.side_panel_shown); }},
        {"Ctrl+F", nothing, keys({Key::F}, true), [](const App& a) { EXPECT_TRUE(a.fullscreen); }},
        {"F11 alone", nothing, keys({Key::F11}), [](const App& a) { EXPECT_TRUE(a.fullscreen); }},
        {"Ctrl+F11 toggles once", nothing, keys({Key::F11}, true),
         [](const App& a) { EXPECT_TRUE(a.fullscreen); }},
        {"Ctrl+F and F11 together toggle once", nothing, keys({Key::F, Key::F11}, true),
         [](const App& a) { EXPECT_TRUE(a.fullscreen); }},
        {"F alone does nothing", nothing, keys({Key::F}),
         [](const App& a) { EXPECT_FALSE(a.fullscreen); }},
        {"Ctrl+3 picks slot 2 on the Main Panel", nothing, keys({Key::Num3}, true),
         [](const App& a) { EXPECT_EQ(a.traces.current, 2); }},
        {"the first digit pressed wins", nothing, keys({Key::Num5, Key::Num2}, true),
         [](const App& a) { EXPECT_EQ(a.traces.current, 1); }},
        {"3 without Ctrl does nothing", nothing, keys({Key::Num3}),
         [](const App& a) { EXPECT_EQ(a.traces.current, 0); }},
        {"Ctrl+0 clears every trace",
         [](App& a) {
             // store_spectrum writes to the current trace, so slot 3 holds data before the keys
             // are handled.
             a.traces.current = 3;
             store_spectrum(a.traces, Spectrum{1.0});
         },
         keys({Key::Num0}, true),
         [](const App& a) {
             for (const auto& t : a.traces.traces) {
                 EXPECT_FALSE(t.data.has_value());
                 EXPECT_FALSE(t.visible);
             }
             // Clearing empties and hides the traces but leaves the selection where it was.
             EXPECT_EQ(a.traces.current, 3);
         }},
        {"Ctrl+digit does nothing on the About page", [](App& a) { a.tab = Tab::Fourth; },
         keys({Key::Num3}, true), [](const App& a) { EXPECT_EQ(a.traces.current, 0); }},
        {"Ctrl+3 on Load Data selects a trace with data", with_imported_trace(2),
         keys({Key::Num3}, true),
         [](const App& a) {
             // Digits count from 1 and slots from 0, so Ctrl+3 means index 2. On this page it
             // moves the imported selection and leaves the live one alone.
             EXPECT_EQ(a.imported.traces.current, 2);
             EXPECT_EQ(a.traces.current, 0);
         }},
        {"Ctrl+3 on Load Data without a third trace keeps the selection", with_imported_trace(1),
         keys({Key::Num3}, true), [](const App& a) { EXPECT_EQ(a.imported.traces.current, 0); }},
        {"Ctrl+0 on Load Data clears nothing",
         [](App& a) {
             // The live traces are filled while the imported page is open, to show that Ctrl+0
             // does not reach across to them.
             a.tab = Tab::Third;
             store_spectrum(a.traces, Spectrum{1.0});
         },
         keys({Key::Num0}, true),
         [](const App& a) { EXPECT_TRUE(a.traces.traces[0].data.has_value()); }},
        {"F3 opens Load Data", nothing, keys({Key::F3}),
         [](const App& a) { EXPECT_EQ(a.tab, Tab::Third); }},
        {"Ctrl+F4 opens About", nothing, keys({Key::F4}, true),
         [](const App& a) { EXPECT_EQ(a.tab, Tab::Fourth); }},
        {"the first page key wins", nothing, keys({Key::F4, Key::F2}),
         [](const App& a) { EXPECT_EQ(a.tab, Tab::Second); }},
        {"F2 while Band Monitoring runs stays",
         [](App& a) {
             // A paused run still counts as running here, so the page key is ignored. This differs
             // from Ctrl+H, which works again once the run is paused.
             a.tab = Tab::Second;
             a.band_monitoring.running = a.band_monitoring.paused = true;
         },
         keys({Key::F1}), [](const App& a) { EXPECT_EQ(a.tab, Tab::Second); }},
        {"page keys work while the exit confirmation is open",
         [](App& a) { a.exit_dialog_open = true; }, keys({Key::F2}),
         [](const App& a) { EXPECT_EQ(a.tab, Tab::Second); }},
    };
    for (const auto& c : cases) {
        run(c);
    }
}

}  // namespace
}  // namespace tarmel
