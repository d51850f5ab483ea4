/*
 * Keeps the lines of an imported file ready for drawing and redoes work only where its inputs
 * changed. ImportedLines::update compares where the x values, stored rows and traces lie with what
 * it saw last, converts or shifts what differs, and hands the results to place, which pairs them
 * with the x values and renews a line's revision. The accessors return what the last update left.
 * Many lines are views into the ImportedData given to update, so replacing its values calls for
 * another update before they are read.
 */
#include "model/imported_data.h"

#include "model/spectrum.h"
#include "platform/fatal.h"

namespace tarmel {

namespace {

std::optional<std::span<const double>> values_of(const std::optional<Spectrum>& values) {
    if (!values) {
        return std::nullopt;
    }
    return std::span<const double>(*values);
}

const std::optional<Spectrum>& row(const ImportedData& imported, RowIndex index) {
    return imported.file.rows[static_cast<std::size_t>(index)];
}

}  // namespace

ImportedData new_imported_data() {
    ImportedData data;
    data.traces = empty_trace_store();
    data.y_modes = default_y_modes();
    data.x_axes = build_x_axes(Spectrum(kPixelCount, 0.0), true);
    data.plot_x_axes = data.x_axes;
    return data;
}

const ShownLine& ImportedLines::trace(std::size_t index) const {
    if (index >= kTraceCount) {
        fatal("Unexpected index");
    }
    return traces_[index].line;
}

void ImportedLines::update(const ImportedData& imported) {
    const std::uint64_t import_revision = imported.revision;
    // An absent row compares equal to an absent row of the same import, so a missing Background
    // does not count as a change in each frame.
    auto source_of = [&](const std::optional<Spectrum>& values) {
        return values ? Source{import_revision, values->data(), values->size(), true}
                      : Source{import_revision, nullptr, 0, false};
    };

    const XAxisUnit unit = imported.x_axes.unit;
    const Spectrum& x = imported.x_axes[unit].values;
    // Revision 0 means that nothing has been taken up yet. This step comes before the calls of
    // place, which pairs with x_ and x_revision_; switching the unit changes the address and so
    // renews each line that has values.
    if (const Source s{import_revision, x.data(), x.size(), true};
        x_revision_ == 0 || s != x_source_) {
        x_source_ = s;
        x_ = x;
        x_revision_ = new_revision();
    }

    const auto& background = row(imported, RowIndex::Background);
    const auto& reference = row(imported, RowIndex::Reference);
    const Source background_source = source_of(background);
    const Source reference_source = source_of(reference);
    if (background_revision_ == 0 || background_source != background_source_) {
        background_source_ = background_source;
        background_revision_ = new_revision();
    }
    if (reference_revision_ == 0 || reference_source != reference_source_) {
        reference_source_ = reference_source;
        reference_revision_ = new_revision();
    }
    place(background_, values_of(background), background_revision_);
    place(reference_, values_of(reference), reference_revision_);

    // Nothing of the file converts when its trace mode is unknown. Otherwise a selection past the
    // five slots stops the program, even while the target-range lines are hidden.
    const std::optional<YMode> stored = y_mode_from_text(imported.file.metadata.TraceMode);
    const std::size_t selected = imported.traces.current;
    if (stored) {
        static_cast<void>(trace_at(imported.traces, selected));
    }
    const bool shifts = stored && imported.show_target_range;
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        const Trace& trace = trace_at(imported.traces, i);
        Converted& slot = converted_[i];
        // A hidden trace is still converted when it is the selected one, because the target-range
        // lines are computed from it. With trace 2 selected but hidden, slot 2 holds values while
        // its own line stays absent.
        if (!stored || !(trace.visible || (shifts && i == selected))) {
            // Dropped: a long row's conversion is worth its memory only while it is drawn.
            slot = Converted();
            place(traces_[i], std::nullopt, 0);
            continue;
        }
        const ConversionInputs inputs{source_of(trace.data), background_source, reference_source,
                                      stored, imported.y_modes.mode};
        if (slot.inputs != inputs) {
            convert(slot, inputs, imported, i);
        }
        place(traces_[i], trace.visible ? slot.values : std::nullopt, slot.revision);
    }

    if (!shifts || !converted_[selected].values) {
        shift_inputs_.reset();
        up_ = Spectrum();
        down_ = Spectrum();
        place(shifted_up_, std::nullopt, 0);
        place(shifted_down_, std::nullopt, 0);
        return;
    }
    const Converted& chosen = converted_[selected];
    // The revision of the converted values stands in for all their inputs: convert renews it each
    // time, so a new trace, mode or import leads to new shifts here.
    const ShiftInputs inputs{chosen.revision, imported.target_range_percent};
    if (shift_inputs_ != inputs) {
        // Both old arrays are released before the new ones are computed, which keeps the peak
        // memory down for long rows.
        up_ = Spectrum();
        down_ = Spectrum();
        up_ = shift_up(*chosen.values, inputs.percent);
        down_ = shift_down(*chosen.values, inputs.percent);
        computed_ += 2;
        shift_inputs_ = inputs;
        shift_revision_ = new_revision();
    }
    place(shifted_up_, std::span<const double>(up_), shift_revision_);
    place(shifted_down_, std::span<const double>(down_), shift_revision_);
}

void ImportedLines::convert(Converted& slot, const ConversionInputs& inputs,
                            const ImportedData& imported, std::size_t index) {
    // The old values go first: two conversions of a long row need not fit side by side.
    slot = Converted();
    // The inputs are recorded even when no values come out, so a trace without data or a
    // conversion lacking a row is not tried again in each frame.
    slot.inputs = inputs;
    slot.revision = new_revision();
    const Trace& trace = trace_at(imported.traces, index);
    if (!trace.data) {
        return;
    }
    // Equal modes need no arithmetic: the slot only views the trace's own array, owned stays empty
    // and computed_ does not count it.
    if (inputs.stored == inputs.shown) {
        slot.values = std::span<const double>(*trace.data);
        return;
    }
    slot.owned = convert_imported_trace(trace.data, imported.file.metadata.TraceMode, inputs.shown,
                                        row(imported, RowIndex::Background),
                                        row(imported, RowIndex::Reference));
    ++computed_;
    slot.values = values_of(slot.owned);
}

void ImportedLines::place(Placed& placed, std::optional<std::span<const double>> y,
                          std::uint64_t y_revision) {
    placed.line.x = x_;
    placed.line.y = y;
    // An absent line goes back to revision 0, so it takes a new one when its values return.
    if (!y) {
        placed.x_revision = placed.y_revision = placed.line.revision = 0;
        return;
    }
    if (placed.x_revision != x_revision_ || placed.y_revision != y_revision) {
        placed.x_revision = x_revision_;
        placed.y_revision = y_revision;
        placed.line.revision = new_revision();
    }
}

}  // namespace tarmel
