/*
 * Checks how a saved data file becomes shown data, from single text helpers up to a complete
 * import. The first tests parse strings in memory, most of them made by editing two shared header
 * constants, so a change to a header's wording or length reaches many cases. The next group writes
 * real files, pipes, sockets and links to a temporary folder and reads them by path. The last
 * group saves a file from the application, names it as the one picked in the dialog, calls
 * load_data_file and looks at what arrived in app().imported.
 */
#include "model/load_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;

// Tests cut this text by exact wording and length: the first line is 26 characters with its line
// feed, and the last two characters are the closing "#" line. An edit here has to be matched in
// the find, replace and substr calls below.
const std::string kMultiLineHeader =
    "# Software: Tarmel v1.0.2\n"
    "# Device Serial Number: A123\n"
    "# Start DateTime: 2026-03-14T10:00:00+01:00\n"
    "# Exposure Time [ms]: 12.5\n"
    "# Number of Averages: 4\n"
    "# Trace Mode: Transmission\n"
    "# Rows: Wavelength [nm], !Background, !Reference, Trace*\n"
    "# Columns: Pixel[0:2047]\n"
    "#\n";

// Two lines, the object and a bare "#", so the third line of a file built from it is the first
// data row. Its unit (cm-1) and trace mode (Raw) differ from those of the multi-line header, which
// shows which header a value came from.
const std::string kJsonHeader =
    R"(# {"Software":"Tarmel v1.0.2","DeviceSerialNumber":"A123","StartDateTime":"T",)"
    R"("ExposureTimeMs":12.5,"NumberOfAverages":4,"TraceMode":"Raw","CaptureMode":"",)"
    R"("Rows":"Wavelength [cm-1], !Background, !Reference, Trace*","Columns":"Pixel[0:2047]"})"
    "\n#\n";

// Lets a braced list stand inside the test macros: the parentheses of the call keep its commas
// from splitting the macro's arguments. Compared with an optional row, the result is equal just
// when that row is present and has the same values.
std::vector<double> row(std::initializer_list<double> values) {
    return values;
}

// Opening a FIFO for reading waits for a writer. Should the reader ever do that, writers come and
// go after a while, so that the test fails instead of hanging.
class FifoWatchdog {
  public:
    // Starts the thread at once. The destructor of the jthread requests a stop and joins, so a
    // test that finishes early does not sit out the 20 seconds.
    explicit FifoWatchdog(fs::path fifo)
        : thread_([this, fifo = std::move(fifo)](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              auto wait = std::chrono::seconds(20);
              // The predicate stays false, so wait_for returns false after a timeout and after a
              // stop request alike; the second condition tells the two apart and ends the loop on
              // a stop.
              while (!wake_.wait_for(lock, stop, wait, [] { return false; }) &&
                     !stop.stop_requested()) {
                  // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is
                  // reading, so the watchdog cannot hang itself. If a reader is stuck in open,
                  // this call succeeds and releases it, and the close that follows lets it see end
                  // of file.
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                  }
                  // After the first round the wait drops to a second, because a released reader
                  // may open the FIFO again, as when two functions are tried on the same path.
                  wait = std::chrono::seconds(1);
              }
          }) {}

  private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    // Has to stay the last member: the thread uses mutex_ and wake_ from its first step, so they
    // must be built before it starts and destroyed after it is joined.
    std::jthread thread_;
};

// The error text of a result, or empty text for a success.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
    // error() may be called just when the result holds no value, hence the test first. Comparing
    // with empty text then checks for success and prints the message when there is one.
    return result ? std::string() : result.error();
}

TEST(HeaderValue, TextAfterFirstColonTrimmed) {
    EXPECT_EQ(header_value("# Exposure Time [ms]:  10 \t"), "10");
    // The value has colons of its own, so a cut at the last colon would leave just "00".
    EXPECT_EQ(header_value("# Start DateTime: 2026-03-14T10:00:00+01:00"),
              "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(header_value("# Device Serial Number: "), "");
    EXPECT_EQ(header_value("no colon here"), "");
    // Unicode white space goes too; other characters and inner blanks stay.
    EXPECT_EQ(header_value("# Device Serial Number:\u00A0SN 7\u3000\u2009"), "SN 7");
    // U+200B is invisible but does not count as white space in Unicode, so it survives the
    // trimming, as does the middle dot.
    EXPECT_EQ(header_value("# Trace Mode:\u200BRaw\u00B7"), "\u200BRaw\u00B7");
}

// The text runs from the first "[" to the nearest "]" after it, so a second "[" on the way belongs
// to the text: "a [b [c] d" gives "b [c". An empty pair gives empty text, which is a result, while
// a "]" that stands before the "[" closes nothing and gives no result.
TEST(BracketText, FirstShortestPair) {
    EXPECT_EQ(bracket_text("# Rows: Wavelength [cm-1], !Background [x]"), "cm-1");
    EXPECT_EQ(bracket_text("a [] b"), "");
    EXPECT_EQ(bracket_text("a [b [c] d"), "b [c");
    EXPECT_FALSE(bracket_text("a ] [b").has_value());
    EXPECT_FALSE(bracket_text("none").has_value());
}

// A comma is a decimal sign unless it is the delimiter: "1,5;2,5" split at ";" gives 1.5 and 2.5.
// Pieces that are empty or no number are dropped without leaving a gap, so "1;x;;3" gives two
// values and the 3 moves to index 1.
TEST(ParseRow, DelimitersDecimalCommaAndDroppedPieces) {
    struct Case {
        const char* line;
        char delimiter;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"1\t2.5\t-3", '\t', {1, 2.5, -3}},
        {"1,5;2,5", ';', {1.5, 2.5}},
        {"1,5 2,5", ' ', {1.5, 2.5}},
        {"1.5,2.5", ',', {1.5, 2.5}},
        {"1;x;;3", ';', {1, 3}},
        {"1\t\t2\t", '\t', {1, 2}},
        {"inf\t-inf\tNaN\t4", '\t', {INFINITY, -INFINITY, NAN, 4}},
    };
    for (const auto& c : cases) {
        auto values = parse_row(c.line, c.delimiter);
        ASSERT_TRUE(values.has_value()) << c.line;
        ASSERT_EQ(values->size(), c.values.size()) << c.line;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // NaN is unequal to itself, so it needs a check of its own.
            if (std::isnan(c.values[i])) {
                EXPECT_TRUE(std::isnan((*values)[i]));
            } else {
                EXPECT_EQ((*values)[i], c.values[i]) << c.line << " #" << i;
            }
        }
    }
    // A row with no number left, or with nothing but NaN, counts as absent. A single other value
    // is enough to keep the row along with its NaN entries, as the last case above shows.
    for (const char* absent : {"", "NaN\tNaN\tnan", "x\ty", "\t\t"}) {
        EXPECT_FALSE(parse_row(absent, '\t').has_value()) << absent;
    }
}

// The order is tab, space, semicolon, comma, and the first one found anywhere in the line wins,
// wherever it stands. Comma comes last because it may be a decimal sign: in "1;2,3" the semicolon
// separates and 2,3 is one number. A line with none of them falls back to tab.
TEST(ParseRow, DelimiterDetectedInFixedOrder) {
    EXPECT_EQ(detect_delimiter("1\t2 3;4,5"), '\t');
    EXPECT_EQ(detect_delimiter("1 2;3,4"), ' ');
    EXPECT_EQ(detect_delimiter("1;2,3"), ';');
    EXPECT_EQ(detect_delimiter("1,2"), ',');
    EXPECT_EQ(detect_delimiter("12"), '\t');
}

TEST(ParseDataText, MultiLineHeaderAndRows) {
    // Four row lines: values, NaN alone, an empty line, values. The two without numbers still use
    // up their places, so "5\t6" lands in rows[3] and not in rows[1].
    const std::string text = kMultiLineHeader + "1000\t2000\nNaN\tNaN\n\n5\t6\n";
    auto file = parse_data_text(text);
    ASSERT_TRUE(file.has_value()) << file.error();
    const Metadata& m = file->metadata;
    EXPECT_EQ(m.Software, "Tarmel v1.0.2");
    EXPECT_EQ(m.DeviceSerialNumber, "A123");
    EXPECT_EQ(m.StartDateTime, "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(m.ExposureTimeMs, 12.5);
    EXPECT_EQ(m.NumberOfAverages, 4u);
    EXPECT_EQ(m.TraceMode, "Transmission");
    EXPECT_EQ(m.CaptureMode, "");
    EXPECT_EQ(m.Wavelength, "nm");
    // In this layout the Rows line yields just the unit in its first brackets; its text is not
    // kept, unlike in the JSON layout, where Rows and Columns are stored.
    EXPECT_EQ(m.Rows, "");
    EXPECT_EQ(m.Columns, "");
    EXPECT_EQ(file->rows[0], row({1000, 2000}));
    EXPECT_FALSE(file->rows[1].has_value());  // all NaN
    EXPECT_FALSE(file->rows[2].has_value());  // empty line
    EXPECT_EQ(file->rows[3], row({5, 6}));
    for (std::size_t i = 4; i < kLoadedRowCount; ++i) {
        EXPECT_FALSE(file->rows[i].has_value());
    }
}

// The Capture Mode line is optional and pushes the Rows line one further down; the unit must still
// be found there. The second row also shows a decimal comma beside a semicolon delimiter.
TEST(ParseDataText, CaptureModeLineShiftsTheHeader) {
    std::string text = kMultiLineHeader;
    text.insert(text.find("# Rows:"), "# Capture Mode: Periodic (1.5 s)\n");
    text += "1;2\n3,5;4\n";
    auto file = parse_data_text(text);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->metadata.CaptureMode, "Periodic (1.5 s)");
    EXPECT_EQ(file->metadata.Wavelength, "nm");
    EXPECT_EQ(file->rows[0], row({1, 2}));
    EXPECT_EQ(file->rows[1], row({3.5, 4}));
}

// The edits replace text within lines and leave the number of lines alone, so the header keeps its
// shape and the file is still accepted. The lengths 4, 23 and 26 are those of the replaced texts.
TEST(ParseDataText, HeaderValuesThatDoNotReadBecomeZeroOrEmpty) {
    std::string text = kMultiLineHeader;
    text.replace(text.find("12.5"), 4, "fast");
    text.replace(text.find("# Number of Averages: 4"), 23, "averages four");
    text.replace(text.find("# Trace Mode: Transmission"), 26, "no colon");
    auto file = parse_data_text(text);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->metadata.ExposureTimeMs, 0.0);
    EXPECT_EQ(file->metadata.NumberOfAverages, 0u);
    EXPECT_EQ(file->metadata.TraceMode, "");
}

TEST(ParseDataText, JsonLayoutTakesUnitFromRows) {
    const std::string text = kJsonHeader + "1 2 3\n4 5 6\n";
    auto file = parse_data_text(text);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->metadata.Wavelength, "cm-1");
    EXPECT_EQ(file->metadata.Rows, "Wavelength [cm-1], !Background, !Reference, Trace*");
    EXPECT_EQ(file->metadata.Columns, "Pixel[0:2047]");
    EXPECT_EQ(file->rows[0], row({1, 2, 3}));
    EXPECT_EQ(file->rows[1], row({4, 5, 6}));

    // Repeated "# " prefixes and white space around the object are tolerated; no Rows keeps the
    // default.
    auto bare = parse_data_text(
        "# #   {\"Software\":\"S\",\"DeviceSerialNumber\":\"\",\"StartDateTime\":\"\","
        "\"ExposureTimeMs\":1,\"NumberOfAverages\":1,\"TraceMode\":\"Raw\",\"CaptureMode\":\"\","
        "\"Columns\":\"\"} \u00A0\n#\n7\n");
    ASSERT_TRUE(bare.has_value()) << bare.error();
    EXPECT_EQ(bare->metadata.Wavelength, "Default");
    EXPECT_EQ(bare->rows[0], row({7}));
}

TEST(ParseDataText, LayoutDecidedByThirdLine) {
    // A data row in the third line means the JSON layout, even with an empty row.
    EXPECT_EQ(error_of(parse_data_text(kJsonHeader + "\n")), "");
    // Two lines are read as the multi-line layout, whose header is then incomplete.
    EXPECT_EQ(error_of(parse_data_text(kJsonHeader)), kUnrecognisedDataStructure);
}

TEST(ParseDataText, RejectsBandMonitoringAndBrokenHeaders) {
    struct Case {
        std::string text;
        std::string_view error;
    };
    // `from` must occur in the text: otherwise find gives npos and replace throws
    // std::out_of_range, so a case cannot quietly run on an unedited header.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string rows_line = "# Rows: Wavelength [nm], !Background, !Reference, Trace*\n";
    const std::string band_header = replaced(kMultiLineHeader, rows_line, "# Bands: 1.980:3.087\n");
    const std::string band_json_header =
        replaced(kJsonHeader, R"("Columns")", R"("Bands":"1.980:3.087","Columns")");
    // The cases fall into two groups: a Bands entry gives the band monitoring error, and other
    // damage to the structure gives the general one. The header's closing line has to be exactly
    // "#"; with the last two characters cut off and "# " or "##" put in their place, the file is
    // refused.
    const Case cases[] = {
        {band_header + "1\t2\n", kCantShowBandMonitoring},
        {band_json_header + "1\n", kCantShowBandMonitoring},
        // Band monitoring stopped before its first sample: the header alone, in either layout.
        {band_header, kCantShowBandMonitoring},
        {band_json_header, kCantShowBandMonitoring},
        {"\xff\n" + band_json_header, kCantShowBandMonitoring},
        {replaced(kMultiLineHeader, rows_line, "# Row: x\n"), kUnrecognisedDataStructure},
        {replaced(kMultiLineHeader, rows_line, "#\n"), kUnrecognisedDataStructure},
        {replaced(kMultiLineHeader, "# Columns:", "# Column:"), kUnrecognisedDataStructure},
        {kMultiLineHeader.substr(0, kMultiLineHeader.size() - 2) + "# \n1\n",
         kUnrecognisedDataStructure},
        {kMultiLineHeader.substr(0, kMultiLineHeader.size() - 2) + "##\n",
         kUnrecognisedDataStructure},
        {replaced(kJsonHeader, "\n#\n", "\n# x\n") + "1\n", kUnrecognisedDataStructure},
        {replaced(kJsonHeader, "}", "}x") + "1\n", kUnrecognisedDataStructure},
        {replaced(kJsonHeader, R"(,"Columns":"Pixel[0:2047]")", "") + "1\n",
         kUnrecognisedDataStructure},
        {"", kUnrecognisedDataStructure},
        {kMultiLineHeader.substr(0, kMultiLineHeader.find("# Columns")),
         kUnrecognisedDataStructure},
    };
    for (const auto& c : cases) {
        auto file = parse_data_text(c.text);
        ASSERT_FALSE(file.has_value()) << c.text;
        EXPECT_EQ(file.error(), c.error) << c.text;
    }
}

// A header line that is not valid UTF-8 is skipped; a row line that is not counts as an absent
// row in its own place, so that the rows after it keep their meaning (the reference is not read
// as the background). Line ends may be CR LF.
TEST(ParseDataText, InvalidUtf8HeaderLinesAreSkippedAndRowLinesAreAbsentRows) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::optional<std::vector<double>>> rows;  // the first ones; the rest absent
    };
    std::string broken_header = kMultiLineHeader;
    broken_header.insert(broken_header.find("# Trace Mode"), "\xff\xfe broken line\n");
    // The byte 0xC0 cannot occur in valid UTF-8. As a line of its own it moves the "#" line into
    // third place, so the JSON layout is recognised just when the broken line is left out of the
    // count.
    const std::string broken_json_header = "\xc0\n" + kJsonHeader;
    // The third line decides the layout; one that cannot be read is not counted there either.
    std::string broken_third_line = kMultiLineHeader;
    broken_third_line.insert(broken_third_line.find("# Start"), "caf\xe9 latin1\n");
    // The bad bytes differ on purpose: some can never occur in UTF-8, and "\xe2\x82" is a
    // three-byte character cut short. substr(26) drops the Software line so that it can be put
    // back with a broken line behind it. In the last case the broken line uses up the eighth
    // place, so the 8 after it is not read.
    const Case cases[] = {
        {"header line skipped", broken_header + "1\t2\n3\t4\n", {row({1, 2}), row({3, 4})}},
        {"third header line skipped",
         broken_third_line + "1\t2\n3\t4\n",
         {row({1, 2}), row({3, 4})}},
        {"a broken line on either side of the second header line",
         "# Software: Tarmel v1.0.2\n\xff\n" + broken_third_line.substr(26) + "1\t2\n",
         {row({1, 2})}},
        {"background line broken",
         kMultiLineHeader + "1\t2\n\xc0\n5\t6\n7\t8\n",
         {row({1, 2}), std::nullopt, row({5, 6}), row({7, 8})}},
        {"wavelength line broken; its delimiter still counts",
         kMultiLineHeader + "1;\xff;2\n3;4\n",
         {std::nullopt, row({3, 4})}},
        {"JSON layout",
         broken_json_header + "1\t2\n\xe2\x82\n5\t6\n",
         {row({1, 2}), std::nullopt, row({5, 6})}},
        {"JSON layout, first row broken",
         kJsonHeader + "\xff 1\n3 4\n",
         {std::nullopt, row({3, 4})}},
        {"JSON layout, the only row broken", kJsonHeader + "\xff\n", {std::nullopt}},
        {"eighth row broken, a ninth ignored",
         kMultiLineHeader + "0\n1\n2\n3\n4\n5\n6\n\xff\n8\n",
         {row({0}), row({1}), row({2}), row({3}), row({4}), row({5}), row({6}), std::nullopt}},
    };
    for (const auto& c : cases) {
        std::string crlf;
        for (char ch : c.text) {
            if (ch == '\n') {
                crlf += '\r';
            }
            crlf += ch;
        }
        for (const std::string& variant : {c.text, crlf}) {
            SCOPED_TRACE(std::string(c.what) + (variant == c.text ? "" : " (CR LF)"));
            auto file = parse_data_text(variant);
            ASSERT_TRUE(file.has_value()) << file.error();
            for (std::size_t i = 0; i < kLoadedRowCount; ++i) {
                // Rows beyond those listed in the case are expected to be absent, so a row read in
                // excess fails as well.
                const auto expected = i < c.rows.size() ? c.rows[i] : std::nullopt;
                EXPECT_EQ(file->rows[i], expected) << "row " << i;
            }
        }
    }
    // The broken line stands right before Trace Mode here, and right before Start DateTime in the
    // next text. Had it taken up a position in the header, these fields would not hold the values
    // of their own lines.
    EXPECT_EQ(parse_data_text(broken_header + "1\n")->metadata.TraceMode, "Transmission");
    const auto third = parse_data_text(broken_third_line + "1\n");
    ASSERT_TRUE(third.has_value()) << third.error();
    EXPECT_EQ(third->metadata.StartDateTime, "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(third->metadata.Wavelength, "nm");
}

// Twelve rows are offered and the first eight are kept; the surplus is no error. A last line
// without a line feed still counts as a row.
TEST(ParseDataText, ReadsAtMostEightRowsAndToleratesFewer) {
    std::string text = kMultiLineHeader;
    for (int i = 0; i < 12; ++i) {
        text += std::to_string(i) + "\n";
    }
    auto file = parse_data_text(text);
    ASSERT_TRUE(file.has_value());
    for (std::size_t i = 0; i < kLoadedRowCount; ++i) {
        EXPECT_EQ(file->rows[i], row({static_cast<double>(i)}));
    }

    auto header_only = parse_data_text(kMultiLineHeader + "1\t2");  // no final line feed
    ASSERT_TRUE(header_only.has_value());
    EXPECT_EQ(header_only->rows[0], row({1, 2}));
    for (std::size_t i = 1; i < kLoadedRowCount; ++i) {
        EXPECT_FALSE(header_only->rows[i].has_value());
    }
}

class ReadDataFile : public ::testing::Test {
  protected:
    testing::TempFolder folder_{"tarmel_load_file"};
    // Declared after folder_, since members are initialised in that order and this one takes its
    // path from it.
    const fs::path dir_ = folder_.path();
};

// At eight characters a number plus the tabs, each row is 18431 bytes long.
TEST_F(ReadDataFile, ReadsLongRowsAcrossTheBuffer) {
    std::string wavelengths;
    std::vector<double> expected;
    for (int i = 0; i < 2048; ++i) {
        // Appended piece by piece: g++ 12 at -O3 takes `"literal" + std::string` for an
        // overlapping copy (-Wrestrict, a known false positive).
        if (i != 0) {
            wavelengths += '\t';
        }
        wavelengths += std::to_string(1.5 + i * 0.0025);
        // to_string rounds to six decimals, so the expected value is read back from that text; the
        // unrounded sum could differ and the comparison is exact.
        expected.push_back(std::stod(std::to_string(1.5 + i * 0.0025)));
    }
    const fs::path path = dir_ / "long.csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << kMultiLineHeader << wavelengths << "\n" << wavelengths << "\n";
    auto file = read_data_file(path);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->rows[0], expected);
    EXPECT_EQ(file->rows[1], expected);
    EXPECT_EQ(file->metadata.Wavelength, "nm");
}

// Only a regular file (or a link to one) is read. A FIFO, a socket or a device is refused without
// waiting; what cannot be opened gives the operating system's message.
TEST_F(ReadDataFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    std::ofstream(dir_ / "data.csv") << kMultiLineHeader << "1\t2\n";
    ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.csv");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_ / "socket.csv").string();
    // sun_path is a short fixed array. The strict comparison leaves room for the closing zero that
    // the copy below takes along.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // bind alone creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(dir_ / "data.csv", dir_ / "link.csv");
    fs::create_symlink(dir_ / "pipe.csv", dir_ / "pipe-link.csv");
    fs::create_symlink("/dev/null", dir_ / "null.csv");
    // Reading this device would never reach an end, so it has to be refused by its kind and not
    // after an attempt to read it.
    fs::create_symlink("/dev/zero", dir_ / "zero.csv");

    struct Case {
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"data.csv", ""},
        {"link.csv", ""},
        {"missing.csv", "No such file or directory"},
        {"folder.csv", "Is a directory"},
        {"pipe.csv", std::string(kNotRegularFile)},
        {"pipe-link.csv", std::string(kNotRegularFile)},
        {"socket.csv", std::string(kNotRegularFile)},
        {"null.csv", std::string(kNotRegularFile)},
        {"zero.csv", std::string(kNotRegularFile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watchdog for each case, so the 20 seconds start afresh. It also serves
        // pipe-link.csv, which leads to the same FIFO.
        FifoWatchdog watchdog(dir_ / "pipe.csv");
        EXPECT_EQ(error_of(read_data_file(dir_ / c.name)), c.error);
        EXPECT_EQ(error_of(detect_file_layout(dir_ / c.name)), c.error);
    }
    ::close(listener);
}

TEST_F(ReadDataFile, RefusesLinesNoDataFileHas) {
    // 16 MiB without a line feed: no row of ours is anywhere near that long.
    const std::string endless(16 * 1024 * 1024 + 2, '7');
    EXPECT_EQ(error_of(parse_data_text(kMultiLineHeader + endless)), kUnrecognisedDataStructure);
    const fs::path path = dir_ / "endless.csv";
    std::ofstream(path) << kMultiLineHeader << endless << "\n";
    EXPECT_EQ(error_of(read_data_file(path)), kUnrecognisedDataStructure);
    // Opening the path again empties the file, so now the overlong line is the very first one and
    // no header comes before it.
    std::ofstream(path) << endless;
    EXPECT_EQ(error_of(read_data_file(path)), kUnrecognisedDataStructure);
}

// Just the last suffix counts, so "x.tar.csv" passes and "report.csv.bak" does not. A file named
// ".csv" has a name and no extension.
TEST(HasCsvExtension, ExactLowerCaseOnly) {
    EXPECT_TRUE(has_csv_extension("/data/report.csv"));
    EXPECT_TRUE(has_csv_extension("/data/x.tar.csv"));
    for (const char* path : {"/data/report.CSV", "/data/report", "/data/.csv", "/data/report.txt",
                             "/data/report.csv.bak", "/data/report.\xff"}) {
        EXPECT_FALSE(has_csv_extension(path)) << path;
    }
}

}  // namespace
}  // namespace tarmel

#include "files_fixture.h"
#include "model/imported_data.h"
#include "model/save_file.h"
#include "platform/fatal.h"

namespace tarmel {
namespace {

class LoadDataFile : public testing::FilesFixture {
  protected:
    // Saves a single spectrum with the current x unit and returns its path.
    fs::path saved_spectrum(XAxisUnit unit) {
        // Sets the unit in the application itself, and it stays set after the call.
        app().x_axes.unit = unit;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a path.
        EXPECT_TRUE(save_single_spectrum(app()).has_value());
        services_.clock->advance(std::chrono::seconds(1));
        return *app().save_options.single_path;
    }
    // Replaces the device's x axes as a whole. Until a test calls this, the micrometre axis is all
    // zeros, a state that the test of pixel files relies on for its first half.
    void calibrate() { app().x_axes = build_x_axes(testing::ramp(1.98, 0.0016187), true); }
};

TEST_F(LoadDataFile, DialogAndExtensionFailures) {
    const std::string_view none = kNoFileSelected;
    services_.desktop->file_to_pick.reset();
    EXPECT_EQ(error_of(load_data_file(app())), none);
    for (const char* name : {"report.CSV", "report", "report.txt"}) {
        // The file really exists, so the refusal below comes from its name and not from a failed
        // open.
        std::ofstream(dir_ / name) << kMultiLineHeader;
        services_.desktop->file_to_pick = dir_ / name;
        EXPECT_EQ(error_of(load_data_file(app())), kUnsupportedFileFormat) << name;
    }
    services_.desktop->file_to_pick = dir_ / "gone.csv";
    EXPECT_EQ(error_of(load_data_file(app())), "No such file or directory");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
    FifoWatchdog watchdog(dir_ / "pipe.csv");
    services_.desktop->file_to_pick = dir_ / "pipe.csv";
    EXPECT_EQ(error_of(load_data_file(app())), kNotRegularFile);
}

TEST_F(LoadDataFile, WavelengthUnitsBecomeMicrometres) {
    calibrate();
    app().traces.traces[0].data = testing::ramp(100.0, 1.0);
    app().traces.traces[0].visible = true;
    // A reference into the device's axes. It stays good through the loop because saving changes
    // the chosen unit there but calibrate is not called again.
    const Spectrum& um = app().x_axes[XAxisUnit::Micrometre].values;
    struct Case {
        XAxisUnit unit;
        const char* text;
    };
    for (const Case c : {Case{XAxisUnit::Nanometre, "nm"}, Case{XAxisUnit::Wavenumber, "cm-1"},
                         Case{XAxisUnit::Micrometre, "um"}, Case{XAxisUnit::Pixel, "pixels"}}) {
        const fs::path path = saved_spectrum(c.unit);
        services_.desktop->file_to_pick = path;
        ASSERT_TRUE(load_data_file(app()).has_value()) << c.text;
        const ImportedData& imported = app().imported;
        EXPECT_EQ(imported.file_path, path);
        EXPECT_EQ(imported.file.metadata.Wavelength, c.text);
        EXPECT_TRUE(imported.has_wavelength);
        const Spectrum& x = imported.x_axes[XAxisUnit::Micrometre].values;
        const Spectrum& written = *imported.file.rows[0];
        ASSERT_EQ(x.size(), 2048u);
        // The micrometres the file's i-th x value stands for.
        const auto micrometres = [&](std::size_t i) -> double {
            switch (c.unit) {
                case XAxisUnit::Nanometre:
                    return written[i] / 1000;
                case XAxisUnit::Wavenumber:
                    // For example, 4000 cm-1 gives 0.00025 * 10000 = 2.5 micrometres, the same as
                    // 2500 nm. The results are compared exactly, so the order of the operations
                    // matters: 10000 / x may round differently in the last digit.
                    return (1 / written[i]) * 10000;
                case XAxisUnit::Micrometre:
                    return written[i];
                case XAxisUnit::Pixel:
                    // Pixel numbers carry no wavelength, so the device's own calibrated axis is
                    // expected in their place.
                    return um[i];
            }
            // The switch returns for the four units, so this is reached just by a value outside
            // the enumeration.
            fatal("Unexpected index");
        };
        for (std::size_t i : {std::size_t{0}, std::size_t{1000}, std::size_t{2047}}) {
            EXPECT_EQ(x[i], micrometres(i));
        }
        EXPECT_TRUE(imported.traces.traces[0].visible);
        EXPECT_EQ(imported.traces.traces[0].data, testing::ramp(100.0, 1.0));
        EXPECT_FALSE(imported.traces.traces[1].visible);
    }
}

TEST_F(LoadDataFile, PixelFilesWithoutCalibrationAndExcludedWavelengths) {
    const fs::path pixels = saved_spectrum(XAxisUnit::Pixel);  // device axis still all zeros
    services_.desktop->file_to_pick = pixels;
    ASSERT_TRUE(load_data_file(app()).has_value());
    EXPECT_FALSE(app().imported.has_wavelength);
    EXPECT_EQ(app().imported.x_axes[XAxisUnit::Micrometre].values, Spectrum(2048, 0.0));

    // From here on the device is calibrated, but the file is saved without wavelengths. It then
    // says "pixels" although the unit chosen was micrometres, and has_wavelength is false even
    // though the x axis gets real values. The text "pixels" does not settle that flag: the
    // calibrated pixel file in the test above has it true.
    calibrate();
    app().save_options.include_wavelength = false;
    services_.desktop->file_to_pick = saved_spectrum(XAxisUnit::Micrometre);
    ASSERT_TRUE(load_data_file(app()).has_value());
    const ImportedData& imported = app().imported;
    EXPECT_FALSE(imported.has_wavelength);
    EXPECT_EQ(imported.file.metadata.Wavelength, "pixels");
    EXPECT_EQ(imported.file.rows[0], testing::ramp(0.0, 1.0));
    const Spectrum& x = imported.x_axes[XAxisUnit::Micrometre].values;
    const Spectrum& um = app().x_axes[XAxisUnit::Micrometre].values;
    EXPECT_EQ(x.front(), um.front());
    EXPECT_DOUBLE_EQ(x.back(), um.back());
    // The axis is spread evenly between the device's first and last wavelength: 2048 points make
    // 2047 steps. The tolerance allows for rounding in the subtraction.
    EXPECT_NEAR(x[1] - x[0], (um.back() - um.front()) / 2047, 1e-12);
}

TEST_F(LoadDataFile, MultiSpectraShowsItsFirstFiveFrames) {
    app().capture_mode = CaptureMode::Burst;
    for (std::uint16_t frame = 0; frame < 7; ++frame) {
        // The frames lie end to end in one buffer, 2048 values each, and frame k is filled with k
        // + 1. Trace i must therefore hold i + 1 throughout, and frames 5 and 6 must not show up.
        app().multi_raw.insert(app().multi_raw.end(), 2048, static_cast<std::uint16_t>(frame + 1));
    }
    start_multispectra_file(app(), 1.0);
    services_.desktop->file_to_pick = *app().save_options.multi_path;
    ASSERT_TRUE(load_data_file(app()).has_value());
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        EXPECT_TRUE(app().imported.traces.traces[i].visible);
        EXPECT_EQ(app().imported.traces.traces[i].data, Spectrum(2048, static_cast<double>(i + 1)));
    }
}

TEST_F(LoadDataFile, FailedImportKeepsThePreviousFile) {
    services_.desktop->file_to_pick = saved_spectrum(XAxisUnit::Micrometre);
    ASSERT_TRUE(load_data_file(app()).has_value());
    // A copy, since app().imported is the very object that the next import could change.
    const ImportedData before = app().imported;

    // Makes the call below write a second file with raw values. The two differ on import: the band
    // file is refused and leaves the previous import in place, while the raw one replaces it.
    app().save_options.bm_save_raw = true;
    start_band_monitoring_files(app(), 1.0);
    services_.desktop->file_to_pick = *app().save_options.bm_path;
    EXPECT_EQ(error_of(load_data_file(app())), kCantShowBandMonitoring);
    EXPECT_EQ(app().imported.file_path, before.file_path);
    EXPECT_EQ(app().imported.file, before.file);

    // The raw band file reads like a spectrum file.
    services_.desktop->file_to_pick = *app().save_options.bm_raw_path;
    EXPECT_TRUE(load_data_file(app()).has_value());
    EXPECT_EQ(app().imported.file_path, *app().save_options.bm_raw_path);
}

// A file cut off after its x values is still a valid import. The absent background, reference and
// trace rows stay empty, and traces without a row are not shown.
TEST_F(LoadDataFile, HeaderAndOneRowLeavesEverythingElseAbsent) {
    std::ofstream(dir_ / "short.csv") << kMultiLineHeader << "1\t2\t3\n";
    services_.desktop->file_to_pick = dir_ / "short.csv";
    ASSERT_TRUE(load_data_file(app()).has_value());
    const ImportedData& imported = app().imported;
    EXPECT_EQ(imported.file.rows[0], row({1, 2, 3}));
    for (std::size_t i = 1; i < kLoadedRowCount; ++i) {
        EXPECT_FALSE(imported.file.rows[i].has_value());
    }
    for (const auto& trace : imported.traces.traces) {
        EXPECT_FALSE(trace.visible);
    }
}

}  // namespace
}  // namespace tarmel
