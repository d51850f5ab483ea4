#include "model/load_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarmel {
namespace {

namespace fs = std::filesystem;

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

const std::string kJsonHeader =
    R"(# {"Software":"Tarmel v1.0.2","DeviceSerialNumber":"A123","StartDateTime":"T",)"
    R"("ExposureTimeMs":12.5,"NumberOfAverages":4,"TraceMode":"Raw","CaptureMode":"",)"
    R"("Rows":"Wavelength [cm-1], !Background, !Reference, Trace*","Columns":"Pixel[0:2047]"})"
    "\n#\n";

std::vector<double> row(std::initializer_list<double> values) {
    return values;
}

// The error text of a result, or empty text for a success.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
    return result ? std::string() : result.error();
}

TEST(HeaderValue, TextAfterFirstColonTrimmed) {
    EXPECT_EQ(header_value("# Exposure Time [ms]:  10 \t"), "10");
    EXPECT_EQ(header_value("# Start DateTime: 2026-03-14T10:00:00+01:00"),
              "2026-03-14T10:00:00+01:00");
    EXPECT_EQ(header_value("# Device Serial Number: "), "");
    EXPECT_EQ(header_value("no colon here"), "");
}

TEST(BracketText, FirstShortestPair) {
    EXPECT_EQ(bracket_text("# Rows: Wavelength [cm-1], !Background [x]"), "cm-1");
    EXPECT_EQ(bracket_text("a [] b"), "");
    EXPECT_EQ(bracket_text("a [b [c] d"), "b [c");
    EXPECT_FALSE(bracket_text("a ] [b").has_value());
    EXPECT_FALSE(bracket_text("none").has_value());
}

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
            if (std::isnan(c.values[i])) {
                EXPECT_TRUE(std::isnan((*values)[i]));
            } else {
                EXPECT_EQ((*values)[i], c.values[i]) << c.line << " #" << i;
            }
        }
    }
    for (const char* absent : {"", "NaN\tNaN\tnan", "x\ty", "\t\t"}) {
        EXPECT_FALSE(parse_row(absent, '\t').has_value()) << absent;
    }
}

TEST(ParseRow, DelimiterDetectedInFixedOrder) {
    EXPECT_EQ(detect_delimiter("1\t2 3;4,5"), '\t');
    EXPECT_EQ(detect_delimiter("1 2;3,4"), ' ');
    EXPECT_EQ(detect_delimiter("1;2,3"), ';');
    EXPECT_EQ(detect_delimiter("1,2"), ',');
    EXPECT_EQ(detect_delimiter("12"), '\t');
}

TEST(ParseDataText, MultiLineHeaderAndRows) {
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

    // Repeated "# " prefixes and blanks around the object are tolerated; no Rows keeps the default.
    auto bare = parse_data_text(
        "# #   {\"Software\":\"S\",\"DeviceSerialNumber\":\"\",\"StartDateTime\":\"\","
        "\"ExposureTimeMs\":1,\"NumberOfAverages\":1,\"TraceMode\":\"Raw\",\"CaptureMode\":\"\","
        "\"Columns\":\"\"}  \n#\n7\n");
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
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string rows_line = "# Rows: Wavelength [nm], !Background, !Reference, Trace*\n";
    const Case cases[] = {
        {replaced(kMultiLineHeader, rows_line, "# Bands: 1.980:3.087\n") + "1\t2\n",
         kCantShowBandMonitoring},
        {replaced(kJsonHeader, R"("Columns")", R"("Bands":"1.980:3.087","Columns")") + "1\n",
         kCantShowBandMonitoring},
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

TEST(ParseDataText, InvalidUtf8LinesAreSkippedAndCrLfAccepted) {
    std::string text = kMultiLineHeader + "1\t2\n";
    text.insert(text.find("# Trace Mode"), "\xff\xfe broken line\n");
    text.insert(text.size(), "\xc0\n3\t4\n");
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    for (const std::string& variant : {text, crlf}) {
        auto file = parse_data_text(variant);
        ASSERT_TRUE(file.has_value()) << file.error();
        EXPECT_EQ(file->metadata.TraceMode, "Transmission");
        EXPECT_EQ(file->rows[0], row({1, 2}));
        EXPECT_EQ(file->rows[1], row({3, 4}));
    }
}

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
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tarmel_load_file_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ReadDataFile, ReadsLongRowsAcrossTheBuffer) {
    std::string wavelengths;
    std::vector<double> expected;
    for (int i = 0; i < 2048; ++i) {
        wavelengths += (i ? "\t" : "") + std::to_string(1.5 + i * 0.0025);
        expected.push_back(std::stod(std::to_string(1.5 + i * 0.0025)));
    }
    const fs::path path = dir_ / "long.csv";
    std::ofstream(path) << kMultiLineHeader << wavelengths << "\n" << wavelengths << "\n";
    auto file = read_data_file(path);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->rows[0], expected);
    EXPECT_EQ(file->rows[1], expected);
    EXPECT_EQ(file->metadata.Wavelength, "nm");
}

TEST_F(ReadDataFile, OperatingSystemMessagesWhenItCannotBeRead) {
    EXPECT_EQ(error_of(read_data_file(dir_ / "missing.csv")), "No such file or directory");
    fs::create_directory(dir_ / "folder.csv");
    EXPECT_EQ(error_of(read_data_file(dir_ / "folder.csv")), "Is a directory");
}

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
