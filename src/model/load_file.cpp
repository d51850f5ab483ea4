/*
 * Reads a spectrum data file into a LoadedFile and installs it as the imported data. Lines come
 * from memory or from a file through LineSource; detect_layout judges the first of them, and
 * because that uses them up, the reader for the layout found starts again from a fresh source.
 * Both readers check the header line by line and pass the rows to RowReader. load_data_file runs
 * the whole chain for a chosen file and calls apply_loaded_file, which derives the x axes and
 * traces, only after reading has succeeded. Failures travel up as texts in std::expected.
 */
#include "model/load_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "model/app.h"
#include "model/data_text.h"
#include "model/imported_data.h"
#include "platform/files.h"
#include "textbase/utf8.h"

namespace tarmel {

namespace {

std::string unexpected_text(std::string_view message) {
    return std::string(message);
}

// No line the program writes comes near this (a row of 2048 values takes well under a megabyte);
// a longer one means the file is something else, and reading on would only exhaust memory.
constexpr std::size_t kMaxLineLength = 16 * 1024 * 1024;

std::string line_too_long() {
    return std::string(kUnrecognisedDataStructure);
}

// Lines of a text: split at each line feed, a carriage return right before it dropped; a last
// piece without a line feed is a line unless it is empty.
class LineSource {
  public:
    virtual ~LineSource() = default;
    // False at the end; an error text when the source cannot be read.
    virtual std::expected<bool, std::string> next(std::string& line) = 0;
};

class MemoryLines final : public LineSource {
  public:
    explicit MemoryLines(std::string_view text) : text_(text) {}
    std::expected<bool, std::string> next(std::string& line) override {
        // Text that ends in a line feed yields no empty line after it: "a\n" gives "a" and then
        // the end.
        if (pos_ >= text_.size()) {
            return false;
        }
        const auto feed = text_.find('\n', pos_);
        const auto length = (feed == std::string_view::npos ? text_.size() : feed) - pos_;
        // The length still counts a carriage return before the line feed, hence the one byte over
        // the limit.
        if (length > kMaxLineLength + 1) {
            return std::unexpected(line_too_long());
        }
        if (feed == std::string_view::npos) {
            line.assign(text_.substr(pos_));
            pos_ = text_.size();
            return true;
        }
        std::string_view piece = text_.substr(pos_, feed - pos_);
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        line.assign(piece);
        pos_ = feed + 1;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads a regular file through an 8192-byte buffer.
class FileLines final : public LineSource {
  public:
    static std::expected<FileLines, std::string> open(const std::filesystem::path& path) {
        auto file = platform::InputFile::open_regular(path, kNotRegularFile);
        if (!file) {
            return std::unexpected(std::move(file.error()));
        }
        return FileLines(std::move(*file));
    }

    std::expected<bool, std::string> next(std::string& line) override {
        line.clear();
        bool any = false;
        for (;;) {
            // The buffer is refilled only once it is used up. After a read of zero bytes eof_
            // stays set, so later calls end here without reading again.
            if (pos_ == len_) {
                if (eof_) {
                    break;
                }
                auto filled = fill();
                if (!filled) {
                    return std::unexpected(filled.error());
                }
                if (eof_) {
                    break;
                }
            }
            any = true;
            const char* start = buffer_.data() + pos_;
            const void* feed = std::memchr(start, '\n', len_ - pos_);
            if (feed == nullptr) {
                // The line goes on in the next buffer. Checking the size after each piece stops a
                // file without line feeds about one buffer past the limit instead of gathering it
                // whole.
                line.append(start, len_ - pos_);
                pos_ = len_;
                if (line.size() > kMaxLineLength + 1) {
                    return std::unexpected(line_too_long());
                }
                continue;
            }
            const auto count = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            line.append(start, count);
            pos_ += count + 1;
            if (line.size() > kMaxLineLength + 1) {
                return std::unexpected(line_too_long());
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
        // Reached only at the end of the file: a last piece without a line feed is still handed
        // out, and the next call returns false. Its carriage return, if it has one, stays, as in
        // MemoryLines.
        return any && !line.empty();
    }

  private:
    explicit FileLines(platform::InputFile file) : file_(std::move(file)) {}

    std::expected<void, std::string> fill() {
        auto got = file_.read(buffer_);
        if (!got) {
            return std::unexpected(std::move(got.error()));
        }
        pos_ = 0;
        len_ = *got;
        eof_ = *got == 0;
        return {};
    }

    platform::InputFile file_;
    std::vector<char> buffer_ = std::vector<char>(8192);
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
};

// Header lines that are not valid UTF-8 are skipped and not counted. (A row line counts where it
// stands whatever it holds; see RowReader.)
std::expected<bool, std::string> next_text_line(LineSource& source, std::string& line) {
    for (;;) {
        auto got = source.next(line);
        if (!got || !*got) {
            return got;
        }
        if (textbase::utf8::is_valid(line)) {
            return true;
        }
    }
}

using Layout = DataLayout;

// Judged on the third readable line: the first row of the JSON layout, or a header line of the
// other. A line that cannot be read there is skipped like any header line; were it the JSON
// layout's first row, the line after it is a row as well and decides the same.
std::expected<Layout, std::string> detect_layout(LineSource& source) {
    std::string line;
    // Passes over the first two readable lines. A text that ends here counts as the multi-line
    // layout, whose reader then turns it down for its short header.
    for (int number = 0; number < 2; ++number) {
        auto got = next_text_line(source, line);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (!*got) {
            return Layout::MultiLine;
        }
    }
    // An unreadable line that would be a row, with nothing readable after it: the JSON layout's
    // only row, absent, rather than a header cut short.
    bool unreadable_row = false;
    for (;;) {
        auto got = source.next(line);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (!*got) {
            return unreadable_row ? Layout::Json : Layout::MultiLine;
        }
        // An empty line counts as a row, since a header line starts with "#".
        const bool row = line.empty() || line.front() != '#';
        if (textbase::utf8::is_valid(line)) {
            return row ? Layout::Json : Layout::MultiLine;
        }
        unreadable_row = unreadable_row || row;
    }
}

// The metadata of a JSON-layout header line: every leading "# " and the white space around the
// object removed.
std::expected<Metadata, std::string> json_header_metadata(std::string_view line) {
    // "# # {}" is reduced to "{}"; a "#" without a blank after it is kept.
    while (line.starts_with("# ")) {
        line.remove_prefix(2);
    }
    return metadata_from_str(textbase::utf8::trim(line));
}

// Takes a whole number from 0 to 4294967295 with at most one leading plus. "+12" gives 12; "-1",
// "++1", "12a", "3.0" and "4294967296" give nothing.
std::optional<std::uint32_t> parse_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Accumulates the eight rows; the delimiter is fixed by the first of them. A row line that is not
// valid UTF-8 is an absent row in its own place, so that the rows after it keep their meaning.
// (Its delimiter is still seen: the candidates are single ASCII bytes.)
class RowReader {
  public:
    // Rows have to come in order from position 0, as the first sets the delimiter for the others,
    // even when it cannot be read as text.
    void take(std::size_t position, std::string_view line, LoadedFile& file) {
        if (position == 0) {
            delimiter_ = detect_delimiter(line);
        }
        if (textbase::utf8::is_valid(line)) {
            file.rows[position] = parse_row(line, delimiter_);
        } else {
            file.rows[position].reset();
        }
    }

  private:
    char delimiter_ = '\t';
};

std::expected<LoadedFile, std::string> read_json_layout(LineSource& source) {
    LoadedFile file;
    RowReader rows;
    std::string line;
    std::size_t number = 0;
    // number counts the accepted lines: 0 is the JSON object, 1 the lone "#", and 2 to 9 are rows
    // 0 to 7. Missing rows at the end are no error; their slots stay absent.
    for (;; ++number) {
        if (number >= 2 + kLoadedRowCount) {
            break;
        }
        // Unreadable header lines are skipped, but a row must keep its place, so it comes straight
        // from the source.
        auto got = number < 2 ? next_text_line(source, line) : source.next(line);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (!*got) {
            break;
        }
        if (number == 0) {
            auto metadata = json_header_metadata(line);
            if (!metadata) {
                return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
            }
            if (!metadata->Bands.empty()) {
                return std::unexpected(unexpected_text(kCantShowBandMonitoring));
            }
            // A unit in the brackets of Rows takes precedence over the Wavelength value of the
            // object.
            if (auto unit = bracket_text(metadata->Rows)) {
                metadata->Wavelength = std::move(*unit);
            }
            file.metadata = std::move(*metadata);
        } else if (number == 1) {
            if (line != "#") {
                return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
            }
        } else {
            rows.take(number - 2, line, file);
        }
    }
    if (number < 2) {
        return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
    }
    return file;
}

std::expected<LoadedFile, std::string> read_multi_line_layout(LineSource& source) {
    constexpr std::size_t kFirstRow = 9;
    LoadedFile file;
    RowReader rows;
    std::string line;
    std::size_t shift = 0;
    std::size_t position = 0;
    std::string first_line;
    for (std::size_t number = 0;; ++number) {
        position = number - shift;
        if (position >= kFirstRow + kLoadedRowCount) {
            break;
        }
        auto got = position < kFirstRow ? next_text_line(source, line) : source.next(line);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (!*got) {
            break;
        }
        Metadata& m = file.metadata;
        switch (position) {
            case 0:
                m.Software = header_value(line);
                first_line = line;
                break;
            case 1:
                m.DeviceSerialNumber = header_value(line);
                break;
            case 2:
                m.StartDateTime = header_value(line);
                break;
            case 3:
                // An unreadable exposure time or average count becomes 0 rather than failing the
                // import.
                m.ExposureTimeMs = parse_number(header_value(line)).value_or(0.0);
                break;
            case 4:
                m.NumberOfAverages = parse_count(header_value(line)).value_or(0);
                break;
            case 5:
                m.TraceMode = header_value(line);
                break;
            case 6:
                if (line.starts_with("# Bands:")) {
                    return std::unexpected(unexpected_text(kCantShowBandMonitoring));
                }
                if (line.starts_with("# Capture Mode:")) {
                    m.CaptureMode = header_value(line);
                    shift = 1;
                } else if (!line.starts_with("# Rows:")) {
                    return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
                }
                // Runs for a capture-mode line as well; a unit in the rows line that follows
                // replaces what was found there.
                if (auto unit = bracket_text(line)) {
                    m.Wavelength = std::move(*unit);
                }
                break;
            case 7:
                if (!line.starts_with("# Columns:")) {
                    return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
                }
                break;
            case 8:
                if (line != "#") {
                    return std::unexpected(unexpected_text(kUnrecognisedDataStructure));
                }
                break;
            default:
                rows.take(position - kFirstRow, line, file);
                break;
        }
    }
    // A file that ends inside its header is not a data file of ours, except a band-monitoring
    // file in the JSON layout stopped before its first sample: its two header lines are taken for
    // this layout, and it gets the answer its multi-line twin gets.
    if (position < kFirstRow) {
        const auto json = json_header_metadata(first_line);
        return std::unexpected(unexpected_text(
            json && !json->Bands.empty() ? kCantShowBandMonitoring : kUnrecognisedDataStructure));
    }
    return file;
}

std::expected<LoadedFile, std::string> read_layout(LineSource& source, Layout layout) {
    return layout == Layout::Json ? read_json_layout(source) : read_multi_line_layout(source);
}

}  // namespace

// Splits at the first colon, so later ones stay in the value: "# Time: 12:30" gives "12:30".
std::string header_value(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    return std::string(textbase::utf8::trim(line.substr(colon + 1)));
}

// "a [nm] [x]" gives "nm", and "[]" gives an empty text, which is not the same as none.
std::optional<std::string> bracket_text(std::string_view line) {
    const auto open = line.find('[');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const auto close = line.find(']', open + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(line.substr(open + 1, close - open - 1));
}

// The order of the candidates decides, not their place in the line. The comma comes last because
// it may be a decimal comma: "1,5;2,5" gives the semicolon.
char detect_delimiter(std::string_view first_row) {
    for (char candidate : {'\t', ' ', ';', ','}) {
        if (first_row.find(candidate) != std::string_view::npos) {
            return candidate;
        }
    }
    return '\t';
}

// With a semicolon as delimiter, "1,5;2,5" becomes "1.5;2.5" and yields 1.5 and 2.5.
std::optional<std::vector<double>> parse_row(std::string_view line, char delimiter) {
    std::string replaced;
    if (delimiter != ',' && line.find(',') != std::string_view::npos) {
        replaced.assign(line);
        for (char& c : replaced) {
            if (c == ',') {
                c = '.';
            }
        }
        // From here on line views replaced, which therefore has to live until the function
        // returns.
        line = replaced;
    }
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1);
    bool any_number = false;
    std::size_t start = 0;
    for (;;) {
        const auto end = line.find(delimiter, start);
        const auto piece = line.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A dropped piece leaves no gap: "1;x;3" yields 1 and 3, so the 3 moves up one position. A
        // NaN is stored and keeps the positions after it.
        if (auto value = parse_number(piece)) {
            values.push_back(*value);
            any_number = any_number || !std::isnan(*value);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (!any_number) {
        return std::nullopt;
    }
    return values;
}

// Case matters: "a.CSV" is refused, and so is a file named just ".csv", which has no extension for
// std::filesystem.
bool has_csv_extension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".csv";
}

std::expected<LoadedFile, std::string> parse_data_text(std::string_view content) {
    MemoryLines first(content);
    auto layout = detect_layout(first);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    // Detection has moved first past the opening lines, so the parse starts over from the
    // beginning.
    MemoryLines lines(content);
    return read_layout(lines, *layout);
}

std::expected<DataLayout, std::string> detect_file_layout(const std::filesystem::path& path) {
    auto source = FileLines::open(path);
    if (!source) {
        return std::unexpected(source.error());
    }
    return detect_layout(*source);
}

// Opens the file again from its start; the layout given should come from detect_file_layout for
// the same path.
std::expected<LoadedFile, std::string> read_data_file(const std::filesystem::path& path,
                                                      DataLayout layout) {
    auto source = FileLines::open(path);
    if (!source) {
        return std::unexpected(source.error());
    }
    return read_layout(*source, layout);
}

std::expected<LoadedFile, std::string> read_data_file(const std::filesystem::path& path) {
    auto layout = detect_file_layout(path);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    return read_data_file(path, *layout);
}

std::expected<void, std::string> load_data_file(App& app) {
    std::optional<std::filesystem::path> chosen;
    if (app.services.desktop) {
        chosen = app.services.desktop->pick_file();
    }
    if (!chosen) {
        return std::unexpected(std::string(kNoFileSelected));
    }
    if (!has_csv_extension(*chosen)) {
        return std::unexpected(std::string(kUnsupportedFileFormat));
    }
    const Spectrum device_um = app.x_axes[XAxisUnit::Micrometre].values;
    const bool sensor_class_100 = app.sensor_class_100;
    auto layout = detect_file_layout(*chosen);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    app.imported.has_wavelength = true;
    auto file = read_data_file(*chosen, *layout);
    if (!file) {
        return std::unexpected(file.error());
    }
    apply_loaded_file(app.imported, std::move(*file), *chosen, device_um, sensor_class_100);
    return {};
}

// device_um supplies the x values, in μm, when the file has no usable ones. This function only
// ever clears has_wavelength, so the caller sets it to true beforehand.
void apply_loaded_file(ImportedData& imported, LoadedFile file, const std::filesystem::path& path,
                       std::span<const double> device_um, bool sensor_class_100) {
    const double first = device_um.empty() ? 0.0 : device_um.front();
    const double last = device_um.empty() ? 0.0 : device_um.back();
    auto evenly_spaced = [&] {
        Spectrum x(kPixelCount);
        // kPixelCount points have kPixelCount - 1 gaps, so the final point falls on last, up to
        // rounding. With 2048 pixels from 1.0 to 3.047 the step is 2.047 / 2047 = 0.001.
        const double step = (last - first) / static_cast<double>(kPixelCount - 1);
        for (std::size_t i = 0; i < kPixelCount; ++i) {
            x[i] = first + static_cast<double>(i) * step;
        }
        return x;
    };
    auto& wavelength_row = file.rows[static_cast<std::size_t>(RowIndex::Wavelength)];
    Spectrum x;
    if (!wavelength_row) {
        // The file gets pixel numbers 0, 1, 2 and so on as its wavelength row, with the unit to
        // match, while the x values are spread between the ends of the device axis.
        Spectrum pixels(kPixelCount);
        for (std::size_t i = 0; i < kPixelCount; ++i) {
            pixels[i] = static_cast<double>(i);
        }
        wavelength_row = std::move(pixels);
        file.metadata.Wavelength = "pixels";
        imported.has_wavelength = false;
        x = evenly_spaced();
    } else if (file.metadata.Wavelength == "pixels") {
        // Pixel numbers are no wavelengths, so the row itself is not used for x. A device axis of
        // zeros only, or an empty one, has nothing to offer either, and evenly_spaced then returns
        // zeros.
        const bool uncalibrated =
            std::all_of(device_um.begin(), device_um.end(), [](double v) { return v == 0.0; });
        if (uncalibrated) {
            imported.has_wavelength = false;
            x = evenly_spaced();
        } else {
            x.assign(device_um.begin(), device_um.end());
        }
    } else if (file.metadata.Wavelength == "cm-1") {
        // Wave numbers turn into μm as 10000 / v: 2000 cm-1 gives 5 μm. The order of the values
        // stays, so a rising row of positive values gives falling x.
        x = *wavelength_row;
        for (double& v : x) {
            v = (1.0 / v) * 10000.0;
        }
    } else if (file.metadata.Wavelength == "nm") {
        x = *wavelength_row;
        for (double& v : x) {
            v = v / 1000.0;
        }
    } else {
        // Any other unit text, an empty one included, is taken to mean μm already.
        x = *wavelength_row;
    }
    imported.x_axes = build_x_axes(std::move(x), sensor_class_100);
    std::array<std::optional<Spectrum>, kTraceCount> traces;
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        // Copied rather than moved, because the file keeps its rows as stored next to the traces.
        traces[i] = file.rows[static_cast<std::size_t>(RowIndex::Trace1) + i];
    }
    set_imported_traces(imported.traces, std::move(traces));
    imported.file = std::move(file);
    imported.file_path = path;
    // Renewed once everything is in place. ImportedLines compares addresses and sizes, and a new
    // array may lie where an old one of the same length did; the new revision tells them apart.
    imported.revision = new_revision();
}

}  // namespace tarmel
