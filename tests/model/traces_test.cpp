/*
 * Checks how a TraceStore takes in and hands out spectra. store_spectrum writes to the slot that
 * current names, clear_traces and set_imported_traces act on the whole store, and trace_data reads
 * one slot by index. The tests move current by plain assignment between calls, so the order of
 * assignments and stores decides which slot is filled.
 */
#include <gtest/gtest.h>

#include <optional>

#include "model/traces.h"

namespace {

using tarmel::kTraceCount;
using tarmel::Spectrum;
using tarmel::TraceStore;

// An empty store shows nothing; the first spectrum goes to trace 1, and later ones to whichever
// slot is current, leaving the others as they are.
TEST(TraceStore, StoreSpectrumFillsOnlyTheCurrentSlot) {
    TraceStore store = tarmel::empty_trace_store();
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        EXPECT_FALSE(store.traces[i].visible) << i;
        EXPECT_FALSE(tarmel::trace_data(store, i).has_value()) << i;
    }
    tarmel::store_spectrum(store, Spectrum{4.0});
    store.current = 2;
    tarmel::store_spectrum(store, Spectrum{1.0, 2.0, 3.0});
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        SCOPED_TRACE(i);
        // Storing also switches the slot on, so visibility and data go together here.
        EXPECT_EQ(store.traces[i].visible, i == 0 || i == 2);
        EXPECT_EQ(store.traces[i].data.has_value(), i == 0 || i == 2);
    }
    EXPECT_EQ(*store.traces[0].data, (Spectrum{4.0}));
    EXPECT_EQ(*store.traces[2].data, (Spectrum{1.0, 2.0, 3.0}));
}

TEST(TraceStore, StoringTwiceKeepsTheSecondAndMovingTheSlotFillsAnother) {
    TraceStore store = tarmel::empty_trace_store();
    tarmel::store_spectrum(store, Spectrum{1.0});
    tarmel::store_spectrum(store, Spectrum{2.0});
    EXPECT_EQ(*store.traces[0].data, Spectrum{2.0});
    store.current = 4;
    tarmel::store_spectrum(store, Spectrum{3.0});
    EXPECT_EQ(*store.traces[0].data, Spectrum{2.0});
    EXPECT_EQ(*store.traces[4].data, Spectrum{3.0});
}

TEST(TraceStore, AbsentSpectrumEmptiesTheSlotButShowsIt) {
    TraceStore store = tarmel::empty_trace_store();
    tarmel::store_spectrum(store, Spectrum{5.0});
    // An absent spectrum is still a store: it drops the 5.0 and leaves a visible slot without
    // data, a state that other code has to expect.
    tarmel::store_spectrum(store, std::nullopt);
    EXPECT_FALSE(store.traces[0].data.has_value());
    EXPECT_TRUE(store.traces[0].visible);
}

TEST(TraceStore, ClearKeepsTheCurrentSlot) {
    TraceStore store = tarmel::empty_trace_store();
    store.current = 3;
    tarmel::store_spectrum(store, Spectrum{1.0});
    // Two slots are filled so that clearing is seen to reach beyond the current one.
    store.current = 1;
    tarmel::store_spectrum(store, Spectrum{2.0});
    tarmel::clear_traces(store);
    EXPECT_EQ(store.current, 1);
    for (const auto& trace : store.traces) {
        EXPECT_FALSE(trace.data.has_value());
        EXPECT_FALSE(trace.visible);
    }
    // The spectrum lands in slot 1 without current being set again, which a reset to 0 would
    // break.
    tarmel::store_spectrum(store, Spectrum{9.0});
    EXPECT_EQ(*store.traces[1].data, Spectrum{9.0});
}

TEST(TraceStore, TraceDataIsACopy) {
    TraceStore store = tarmel::empty_trace_store();
    tarmel::store_spectrum(store, Spectrum{1.0, 2.0});
    auto copy = tarmel::trace_data(store, 0);
    ASSERT_TRUE(copy.has_value());
    (*copy)[0] = 100.0;
    EXPECT_EQ((*store.traces[0].data)[0], 1.0);
    // An empty slot within range gives no value, whereas an index past the slots ends the program.
    EXPECT_FALSE(tarmel::trace_data(store, 4).has_value());
}

TEST(TraceStore, ImportedRowsReplaceTracesAndKeepTheSelection) {
    TraceStore store = tarmel::empty_trace_store();
    store.current = 2;
    // Slot 2 is filled first so that the absent third row is seen to erase it.
    tarmel::store_spectrum(store, Spectrum{7.0});
    Spectrum long_row(100, 1.5);
    tarmel::set_imported_traces(
        store, {long_row, std::nullopt, std::nullopt, Spectrum{4.0}, std::nullopt});
    EXPECT_EQ(store.current, 2);
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        SCOPED_TRACE(i);
        const bool present = i == 0 || i == 3;
        EXPECT_EQ(store.traces[i].visible, present);
        EXPECT_EQ(store.traces[i].data.has_value(), present);
        EXPECT_EQ(store.traces[i].name, tarmel::kTraceNames[i]);
        EXPECT_EQ(store.traces[i].color, tarmel::kTraceColors[i]);
    }
    // Nothing pads a short row to the instrument's pixel count.
    EXPECT_EQ(store.traces[0].data->size(), 100u);
}

using TraceStoreDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, since threads started by
// earlier tests could disturb the child process.
TEST_F(TraceStoreDeathTest, IndexPastTheFiveSlotsStopsTheProgram) {
    TraceStore store = tarmel::empty_trace_store();
    EXPECT_DEATH(tarmel::trace_data(store, 5), "Unexpected index");
    // The assignment itself is not checked; the program stops when store_spectrum uses the slot.
    store.current = 7;
    EXPECT_DEATH(tarmel::store_spectrum(store, Spectrum{1.0}), "Unexpected index");
    EXPECT_DEATH(tarmel::trace_draw_color(5, true), "Unexpected index");
}

}  // namespace
