/*
 * Draws the widgets that edit SaveOptions and writes each change straight into the referenced
 * field in the frame it happens; no confirm step follows. save_location_rows picks the current
 * page's file name and then calls the folder, naming and format functions in order.
 * number_format_rows gives each separator's list the other's value, which is how a list refuses a
 * comma that the other already holds. save_status_line stands apart: it edits nothing and shows
 * the outcome of a save from the values it is given.
 */
#include "views/save_options_panel.h"

#include <array>
#include <utility>

#include "model/app.h"
#include "model/main_panel_saving.h"
#include "platform/desktop.h"
#include "platform/fatal.h"
#include "platform/text.h"
#include "ui/images.h"
#include "ui/widgets.h"

namespace tarmel {

namespace {

constexpr float kIndent = 20;
constexpr float kListWidth = 100;

constexpr std::array<std::pair<Delimiter, std::string_view>, 4> kDelimiters = {{
    {Delimiter::Tab, "tab"},
    {Delimiter::Space, "space"},
    {Delimiter::Comma, "comma"},
    {Delimiter::Semicolon, "semicolon"},
}};
constexpr std::array<std::pair<DecimalPoint, std::string_view>, 2> kDecimalPoints = {{
    {DecimalPoint::Dot, "dot"},
    {DecimalPoint::Comma, "comma"},
}};
constexpr std::array<std::pair<MetadataFormat, std::string_view>, 2> kMetadataFormats = {{
    {MetadataFormat::MultiLine, "multi-line"},
    {MetadataFormat::Json, "json"},
}};

// Searches the table in order. A value with no entry gives an empty view, so an enumerator missing
// from its table leaves the face of the list blank.
template <class E, std::size_t N>
std::string_view choice_text(const std::array<std::pair<E, std::string_view>, N>& choices,
                             E value) {
    for (const auto& [v, text] : choices) {
        if (v == value) {
            return text;
        }
    }
    return {};
}

// A drop-down list of `choices` whose face shows `value`; an entry `allowed` refuses is greyed out
// and says why.
template <class E, std::size_t N, class Allowed>
void choice_list(std::string_view id, const std::array<std::pair<E, std::string_view>, N>& choices,
                 E& value, Allowed allowed) {
    ui::Combo combo(id, choice_text(choices, value), {.width = kListWidth});
    if (!combo) {
        return;
    }
    for (const auto& [choice, text] : choices) {
        if (ui::combo_entry(text, value == choice, allowed(choice))) {
            value = choice;
        }
        // Refers to the entry just drawn, so it must stay directly behind it. The text is fixed to
        // the separator clash; a list that refuses entries for another reason would need its own.
        ui::hover_text(kSameSeparatorHover, ui::HoverWhen::WhileDisabled);
    }
}

// The page's own file name: the Main Panel and Band Monitoring each keep one.
std::string* page_file_name(App& app) {
    // Null tells save_location_rows to draw nothing. With no default case, compilers that warn
    // about unhandled enumerators point here when a page is added; a value outside the enumeration
    // ends in fatal.
    switch (app.tab) {
        case Tab::First:
            return &app.save_options.file_name;
        case Tab::Second:
            return &app.save_options.bm_file_name;
        case Tab::Third:
        case Tab::Fourth:
            return nullptr;
    }
    fatal("Unexpected index");
}

}  // namespace

void folder_label(const std::filesystem::path& folder) {
    // A folder named in another encoding still shows every character after a bad byte.
    ui::label(display_text(folder.native()), {.wrap = true});
}

void choose_folder_button(std::filesystem::path& folder, platform::DesktopServices* desktop) {
    // The button is tested first so that it is drawn even without a desktop service; a click then
    // does nothing.
    if (!ui::button("Choose Folder", {.min_size = {150, 22}}) || desktop == nullptr) {
        return;
    }
    // The picker blocks the frame until the user closes it.
    if (auto chosen = desktop->pick_folder()) {
        folder = std::move(*chosen);
    }
}

void auto_naming_checkbox(bool& auto_naming) {
    ui::checkbox("Auto naming", auto_naming);
}

void file_name_edit(std::string& file_name, bool enabled, bool& text_input_focused) {
    ui::DisabledScope disabled(!enabled);
    // With automatic naming the field is greyed out; its hint says how to get it back.
    const ui::Response r =
        ui::text_field("file_name", file_name,
                       {.hint = enabled ? "enter file name" : "uncheck auto naming", .width = 150});
    // Assigned on each call, not just on gaining focus, so that leaving the field clears the flag.
    text_input_focused = r.has_focus;
}

void file_name_and_format_row(FileFormat& format, bool auto_naming, std::string& file_name,
                              bool& text_input_focused) {
    auto row = ui::Layout::horizontal("file_name_row");
    ui::space(kIndent);
    file_name_edit(file_name, !auto_naming, text_input_focused);
    // Appended rather than `"." + std::string(...)`, which g++ 12 at -O3 takes for an overlapping
    // copy (-Wrestrict, a known false positive).
    std::string face = ".";
    face += extension(format);
    ui::Combo combo("file_format", face, {.width = kListWidth});
    // CSV is the one format on offer; another value in `format` stays in the face and in use until
    // this entry is chosen.
    if (combo && ui::combo_entry("CSV", format == FileFormat::Csv)) {
        format = FileFormat::Csv;
    }
}

void save_location_rows(App& app) {
    std::string* file_name = page_file_name(app);
    if (file_name == nullptr) {
        return;
    }
    SaveOptions& o = app.save_options;
    // Each page's field is a widget of its own: one still being typed into must not hand its
    // text to the other page's name when the page changes.
    ui::IdScope page(tab_debug_name(app.tab));
    ui::label("Selected folder:");
    {
        auto row = ui::Layout::horizontal("folder_row");
        ui::space(kIndent);
        folder_label(o.folder);
    }
    {
        auto row = ui::Layout::horizontal("choose_folder_row");
        ui::space(kIndent);
        choose_folder_button(o.folder, app.services.desktop.get());
    }
    ui::space(10);
    ui::label("File name:");
    {
        auto row = ui::Layout::horizontal("auto_naming_row");
        ui::space(kIndent);
        auto_naming_checkbox(o.auto_naming);
    }
    // Comes after the checkbox, so auto_naming already holds this frame's click and unticking it
    // enables the name field at once.
    file_name_and_format_row(o.file_format, o.auto_naming, *file_name, app.text_input_focused);
    ui::space(10);
}

void metadata_format_combo(MetadataFormat& format) {
    ui::label("Metadata:");
    ui::space(23);
    choice_list("metadata", kMetadataFormats, format, [](MetadataFormat) { return true; });
}

void delimiter_combo(Delimiter& delimiter, DecimalPoint decimal_point) {
    ui::label("Delimiter:");
    ui::space(27);
    // A decimal comma between comma-separated values could not be read back.
    choice_list("delimiter", kDelimiters, delimiter, [&](Delimiter d) {
        return d != Delimiter::Comma || decimal_point != DecimalPoint::Comma;
    });
}

void decimal_point_combo(DecimalPoint& decimal_point, Delimiter delimiter) {
    ui::label("Decimal point:");
    // The mirror of delimiter_combo's rule: with a semicolon delimiter both entries can be chosen,
    // with a comma delimiter just "dot".
    choice_list("decimal_point", kDecimalPoints, decimal_point, [&](DecimalPoint p) {
        return p != DecimalPoint::Comma || delimiter != Delimiter::Comma;
    });
}

// The delimiter row comes first, so a delimiter picked in this frame already counts for the
// decimal point's list. Going from comma and dot to semicolon and decimal comma takes that order
// too: while the delimiter is a comma, the decimal comma is greyed out.
void number_format_rows(SaveOptions& options) {
    if (options.file_format != FileFormat::Csv) {
        return;
    }
    {
        auto row = ui::Layout::horizontal("delimiter_row");
        delimiter_combo(options.delimiter, options.decimal_point);
    }
    {
        auto row = ui::Layout::horizontal("decimal_point_row");
        decimal_point_combo(options.decimal_point, options.delimiter);
    }
    ui::space(20);
}

void saved_data_options(App& app) {
    SaveOptions& o = app.save_options;
    // Transmission and absorbance need both spectra, raw needs neither. Greying out blocks clicks
    // but leaves the stored choice alone: with Absorbance chosen and the reference gone, data_mode
    // stays Absorbance.
    const bool both = app.background && app.reference;
    if (ui::radio("Raw data", o.data_mode == YMode::Raw)) {
        o.data_mode = YMode::Raw;
    }
    {
        ui::DisabledScope disabled(!both);
        for (const auto& [mode, text] : {std::pair{YMode::Transmission, "Transmission data"},
                                         std::pair{YMode::Absorbance, "Absorbance data"}}) {
            if (ui::radio(text, o.data_mode == mode)) {
                o.data_mode = mode;
            }
            ui::hover_text("Capture background & reference to enable",
                           ui::HoverWhen::WhileDisabled);
        }
    }
    ui::space(10);
    {
        ui::DisabledScope disabled(!app.background);
        ui::checkbox("Include Background data", o.include_background);
        ui::hover_text("Capture background to enable", ui::HoverWhen::WhileDisabled);
    }
    {
        ui::DisabledScope disabled(!app.reference);
        ui::checkbox("Include Reference data", o.include_reference);
        ui::hover_text("Capture reference to enable", ui::HoverWhen::WhileDisabled);
    }
    ui::checkbox("Include Wavelength data", o.include_wavelength);
}

bool save_status_line(double saved_at, bool failed, bool dismissed, double now) {
    // Decided before anything is drawn, so false means the caller's layout is untouched. No row is
    // opened here: picture and text stand side by side when the caller has a horizontal layout
    // open.
    if (!save_status_visible(saved_at, now, dismissed)) {
        return false;
    }
    if (failed) {
        ui::image("bytes://images/cross.png", {20, 20});
        ui::label("Failed to save file", {.color = ui::rgb(164, 29, 33)});
    } else {
        ui::image("bytes://images/tick.png", {20, 20});
        ui::label("File saved successfully!", {.color = ui::rgb(26, 147, 111)});
    }
    return true;
}

}  // namespace tarmel
