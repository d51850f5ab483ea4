/*
 * Checks the show/hide-all rules of two trace lists: the main one works on a TraceStore, the
 * imported one on the whole App, since the live spectrum and the rows of the loaded file count
 * there too. In both, one function derives the shown state from the single flags and another
 * writes those flags. The tests therefore set flags by hand, read the state, and look at what a
 * click leaves behind.
 */
#include "model/trace_lists.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/app.h"
#include "model/load_file.h"
#include "model/traces.h"
#include "test_services.h"

namespace tarmel {
namespace {

TEST(MainTraceRules, ShowHideAllActsOnTracesWithData) {
    TraceStore store = empty_trace_store();
    // No data: ticked, and a click changes nothing.
    EXPECT_TRUE(all_data_traces_visible(store));
    set_data_traces_visible(store, false);
    for (const Trace& t : store.traces) {
        EXPECT_FALSE(t.visible);
    }

    store.traces[1].data = Spectrum(3, 1.0);
    store.traces[3].data = Spectrum(3, 2.0);
    store.traces[1].visible = store.traces[3].visible = true;
    store.traces[4].visible = true;  // an empty slot keeps whatever it holds
    EXPECT_TRUE(all_data_traces_visible(store));
    set_data_traces_visible(store, false);
    EXPECT_FALSE(store.traces[1].visible);
    EXPECT_FALSE(store.traces[3].visible);
    EXPECT_TRUE(store.traces[4].visible);
    // One of the two filled slots is on again and the other still off, which is enough to make the
    // state false.
    store.traces[1].visible = true;
    EXPECT_FALSE(all_data_traces_visible(store));

    // Slot 1 is refused as the current one and slot 0 as empty; slot 3 holds data and is editable
    // although it is hidden.
    store.current = 1;
    EXPECT_FALSE(trace_row_editable(store, 1));
    EXPECT_TRUE(trace_row_editable(store, 3));
    EXPECT_FALSE(trace_row_editable(store, 0));
    clear_trace(store, 3);
    EXPECT_FALSE(store.traces[3].data.has_value());
    EXPECT_FALSE(store.traces[3].visible);
    EXPECT_DEATH(trace_row_editable(store, 5), "Unexpected index");
}

TEST(ImportedTraceRules, ShowHideAllCountsLiveAndThePairOfFileRows) {
    struct Case {
        bool live, background_row, reference_row;
        bool show_live, has_background, has_reference;
        bool shown;
    };
    // The first three values say which data exists, the next three which flags are set. The two
    // file flags count only once both rows exist: with both rows, Background on and Reference off
    // give false, while with a single row two unset flags still give true.
    const Case cases[] = {
        // Without a live spectrum its flag does not count.
        {false, false, false, false, false, false, true},
        {true, false, false, false, false, false, false},
        // A Background row alone does not count in the displayed state.
        {false, true, false, false, false, false, true},
        {false, true, true, false, true, false, false},
        {true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        App app = testing::TestServices{}.app();
        if (c.live) {
            app.latest_spectrum = Spectrum(4, 1.0);
        }
        if (c.background_row) {
            app.imported.file.rows[static_cast<std::size_t>(RowIndex::Background)] =
                std::vector<double>{1.0};
        }
        if (c.reference_row) {
            app.imported.file.rows[static_cast<std::size_t>(RowIndex::Reference)] =
                std::vector<double>{2.0};
        }
        app.loaddata_show_live = c.show_live;
        app.imported.has_background = c.has_background;
        app.imported.has_reference = c.has_reference;
        EXPECT_EQ(imported_show_all_state(app), c.shown)
            << c.live << c.background_row << c.reference_row;
    }
}

TEST(ImportedTraceRules, AClickSetsEveryFlagThatApplies) {
    App app = testing::TestServices{}.app();
    app.imported.file.rows[static_cast<std::size_t>(RowIndex::Background)] =
        std::vector<double>{1.0};
    app.imported.traces.traces[2].data = Spectrum(4, 1.0);
    app.imported.traces.traces[2].visible = true;
    app.loaddata_show_live = true;
    // Shown: trace 3 visible, no live spectrum, only one of the two rows.
    ASSERT_TRUE(imported_show_all_state(app));
    // A click writes the opposite of the combined state to the flags; it does not flip each one.
    toggle_imported_show_all(app);
    EXPECT_FALSE(app.imported.traces.traces[2].visible);
    // Either row suffices for the click to set both flags.
    EXPECT_FALSE(app.imported.has_background);
    EXPECT_FALSE(app.imported.has_reference);
    EXPECT_TRUE(app.loaddata_show_live) << "no live spectrum: its flag keeps its value";

    toggle_imported_show_all(app);
    EXPECT_TRUE(app.imported.traces.traces[2].visible);
    EXPECT_TRUE(app.imported.has_background);
    EXPECT_TRUE(app.imported.has_reference);

    app.latest_spectrum = Spectrum(4, 1.0);
    app.loaddata_show_live = false;
    // The new live spectrum with its flag off makes the state false while all else is on, so this
    // click shows instead of hiding.
    toggle_imported_show_all(app);
    EXPECT_TRUE(app.loaddata_show_live);
}

}  // namespace
}  // namespace tarmel
